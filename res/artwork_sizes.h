// Native pixel size of each picture of the program; the backdrop (168) has
// rounded corners.
#pragma once

#include <array>

#include "ui/dialog_template.h"

namespace qv::res {

using ui::ArtworkSize;

inline constexpr std::array kArtworkSizes{
    ArtworkSize{129, 64, 64},       ArtworkSize{130, 64, 64},   ArtworkSize{131, 64, 64},
    ArtworkSize{133, 64, 64},       ArtworkSize{134, 12, 12},   ArtworkSize{139, 43, 23},
    ArtworkSize{141, 43, 42},       ArtworkSize{143, 158, 116}, ArtworkSize{144, 158, 116},
    ArtworkSize{146, 158, 116},     ArtworkSize{147, 158, 116}, ArtworkSize{148, 158, 116},
    ArtworkSize{149, 158, 116},     ArtworkSize{150, 158, 116}, ArtworkSize{151, 158, 158},
    ArtworkSize{153, 24, 72},       ArtworkSize{155, 64, 64},   ArtworkSize{156, 64, 64},
    ArtworkSize{161, 158, 116},     ArtworkSize{162, 158, 116}, ArtworkSize{163, 158, 116},
    ArtworkSize{164, 158, 116},     ArtworkSize{165, 180, 36},  ArtworkSize{167, 508, 110},
    ArtworkSize{168, 180, 270, 20}, ArtworkSize{170, 358, 89},
};

}  // namespace qv::res
