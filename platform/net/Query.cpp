/*
 * Extracts one value from a URL by cutting out the query, splitting it at '&' and only then
 * decoding names and values, so an escaped "%26" or "%3D" stays data instead of acting as a
 * separator.
 */
#include "platform/net/Query.h"

#include "platform/foundation/Digest.h"
#include "platform/foundation/Text.h"

namespace ovra::platform {

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Needs two characters after the '%': a trailing "%4" is copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      if (auto byte = hexDecode(text.substr(i + 1, 2))) {
        out += *byte;
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

std::string queryItem(std::string_view url, std::string_view name) {
  const auto question = url.find('?');
  if (question == std::string_view::npos) return {};
  std::string_view query = url.substr(question + 1);
  query = query.substr(0, query.find('#'));
  std::string found;
  for (const std::string_view item : split(query, '&')) {
    if (item.empty()) continue;
    const auto equals = item.find('=');
    if (percentDecode(item.substr(0, equals)) == name) {
      // No early return, so later duplicates win: "?a=1&a=2" gives "2", and "?a=1&a" gives "".
      found = equals == std::string_view::npos ? "" : percentDecode(item.substr(equals + 1));
    }
  }
  return found;
}

}  // namespace ovra::platform
