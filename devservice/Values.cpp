/*
 * Turns clock readings, JSON values and raw bytes into the plain forms the service uses, leaning
 * on the JSON library for UTF-8 checks.
 */
#include "devservice/Values.h"

#include <chrono>

namespace devservice {

std::int64_t nowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

std::string textOf(const nlohmann::json& value) {
  if (value.is_string()) return value.get<std::string>();
  return value.is_null() ? std::string() : value.dump();
}

bool isUtf8(const std::string& text) {
  // dump() is strict by default and throws type_error on invalid UTF-8.
  try {
    (void)nlohmann::json(text).dump();
    return true;
  } catch (const nlohmann::json::type_error&) {
    return false;
  }
}

std::string utf8Replaced(const std::string& text) {
  const std::string quoted =
      nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // Parsing back removes the quotes and escapes dump() added.
  return nlohmann::json::parse(quoted).get<std::string>();
}

std::string hexOf(const std::string& bytes) {
  static const char* const kDigits = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  // Unsigned, so the shift yields 0 to 15: 0xAF becomes "af".
  for (const unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0x0f];
  }
  return out;
}

}  // namespace devservice
