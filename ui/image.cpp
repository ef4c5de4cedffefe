/*
 * Constructs an image, moving the pixel pointer in to spare a reference-count change.
 */
#include "ui/image.h"

#include <utility>

namespace qv::ui {

Image::Image(int resource, int width, int height, std::shared_ptr<const Pixels> pixels)
    : resource_(resource), width_(width), height_(height), pixels_(std::move(pixels)) {}

}  // namespace qv::ui
