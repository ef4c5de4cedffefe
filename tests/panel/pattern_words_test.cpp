// The README's table of patterns says what the radio buttons' tooltips say.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <sstream>
#include <string>

#include "panel/button_tips.h"

namespace qv {
namespace {

TEST(PatternWords, TheReadmeTableMatchesTheTooltips) {
    std::ifstream file(QV_README);
    ASSERT_TRUE(file) << QV_README;
    std::stringstream text;
    text << file.rdbuf();
    const std::string readme = text.str();
    for (const auto& tips : {kLightPatternTips, kBuzzerPatternTips}) {
        for (std::string_view tip : tips) {
            // The table's cells start in lower case.
            std::string cell(tip);
            cell[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(cell[0])));
            if (cell.starts_with("the unit ")) {
                cell.erase(0, 9);
            }
            EXPECT_NE(readme.find("| " + cell + " |"), std::string::npos) << cell;
        }
    }
}

}  // namespace
}  // namespace qv
