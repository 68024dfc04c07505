/*
 * Makes random UUID text through libuuid and checks such text by position alone, without looking
 * at the version or variant digits.
 */
#include "platform/foundation/Uuid.h"

#include <uuid/uuid.h>

namespace ovra::platform {

std::string makeUuid() {
  uuid_t id;
  uuid_generate_random(id);
  // Room for 36 characters and the terminating zero, which the returned string leaves out.
  char text[37];
  uuid_unparse_upper(id, text);
  return std::string(text, 36);
}

bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
      continue;
    }
    bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

}  // namespace ovra::platform
