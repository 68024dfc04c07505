// Reading query strings of URLs the service hands out (signed download URLs and the like).
// The writing side (percentEncode, encodeQuery) is in Http.h.
//
//   std::string id = platform::queryItem("https://h/file?fileId=a%20b", "fileId");  // "a b"
#pragma once

#include <string>
#include <string_view>

namespace ovra::platform {

// Decodes %XX escapes; a '%' not followed by two hex digits stays as it is. '+' stays '+'.
std::string percentDecode(std::string_view text);
// The decoded value of the last query item called name (matched after decoding); "" when
// there is none or it has no '='. The fragment is not part of the query.
std::string queryItem(std::string_view url, std::string_view name);

}  // namespace ovra::platform
