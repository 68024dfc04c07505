// libFuzzer target: agent and robot HTML (bare or inside an online payload) through the
// rich-text parser.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RichTextMessage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto message = ovra::RichTextMessage::initMessageWithContent(text);
  (void)message;
  return 0;
}
