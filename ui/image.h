// A picture prepared at its final size by a window backend. Cheap to pass
// around: the pixels are shared and immutable; Reset() drops this holder's share.
#pragma once

#include <memory>

namespace qv::ui {

class Image {
  public:
    // Backend-specific pixels (a QPixmap, for the Qt backend).
    class Pixels {
      public:
        virtual ~Pixels() = default;
    };

    Image() = default;
    Image(int resource, int width, int height, std::shared_ptr<const Pixels> pixels = {});

    bool IsNull() const { return resource_ == 0; }
    int Resource() const { return resource_; }
    int Width() const { return width_; }
    int Height() const { return height_; }

    template <typename T>
    const T* PixelsAs() const {
        return dynamic_cast<const T*>(pixels_.get());
    }

    // Empties this holder, as a smart pointer's reset() does.
    void Reset() { *this = Image{}; }

  private:
    int resource_ = 0;
    int width_ = 0;
    int height_ = 0;
    std::shared_ptr<const Pixels> pixels_;
};

}  // namespace qv::ui
