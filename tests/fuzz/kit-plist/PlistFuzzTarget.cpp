#include "PlistFuzzTarget.h"

#include <algorithm>
#include <cstdlib>
#include <string_view>

#include "platform/foundation/Json.h"
#include "platform/foundation/PropertyList.h"

namespace ovra::fuzz {

void runPropertyList(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  auto value = platform::parsePropertyList(bytes);
  if (!value) {
    if (value.error().message.empty()) std::abort();
    return;
  }
  // Every text is UTF-8, so the value survives a round trip through JSON text (read back as
  // deep as a property list may nest).
  const std::string text = platform::dumpJson(*value);
  platform::JsonLimits limits;
  limits.maxDepth = platform::kMaxPropertyListDepth + 1;
  limits.maxBytes = std::max(limits.maxBytes, text.size());
  auto back = platform::parseJson(text, limits);
  if (!back || *back != *value) std::abort();
}

}  // namespace ovra::fuzz
