// The camera screen's picture work, kept off the screen's state: turning a captured picture
// upright, and the date stamp a photo carries in its lower-left corner. Pure functions of
// their input; main queue or any thread.
#pragma once

#include <QString>

#include "platform/ui/Image.h"

namespace ovra {

class KoxFekCameraPictures {
 public:
  // The picture turned for orientation; quarter turns swap width and height.
  static platform::Image rotated(const platform::Image& image,
                                 platform::ImageOrientation orientation);
  // The picture at the screen's scale with text in a grey box a third of its width wide.
  static platform::Image dateStamped(const platform::Image& image, const QString& text);
};

}  // namespace ovra
