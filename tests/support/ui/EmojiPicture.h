// An emoji picture for text tests: a one-character attributed string holding a 16-point
// attachment whose payload is the emoji's code (e.g. "[微笑]").
#pragma once

#include <string>

#include "platform/ui/AttributedString.h"

namespace ovra::test {

inline platform::AttributedString emojiPicture(const std::string& code) {
  platform::TextAttachment a;
  a.image = platform::Image::filled(Qt::yellow, {16, 16}, 2);
  a.bounds = QRectF(0, -4, 16, 16);
  a.payload = code;
  return platform::AttributedString::withAttachment(a);
}

}  // namespace ovra::test
