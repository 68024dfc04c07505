// Download URLs of files stored by the customer service, signed with the saved credentials
// (sign = md5 hex of enterpriseId + accessId + timestamp + accessSecret). Used by the content
// and robot models when they are built; the kit builds its media URLs through it as well.
//
//   std::string key = OnlineSignedUrl::escape(payloadFileKey);
//   std::string url = OnlineSignedUrl::fileUrl(key, OnlineSignedUrl::escape(name),
//                                              OnlineSignedUrl::nowSeconds());
#pragma once

#include <string>
#include <string_view>

namespace ovra {

class OnlineSignedUrl {
 public:
  // A value from the service made safe as a query value (RFC 3986 unreserved kept), so a
  // name like "a&sign=x" cannot add or replace parameters.
  static std::string escape(std::string_view value);
  // A stored file's key or name as it enters its address: "null" when blank (isBlankString),
  // else escaped.
  static std::string escapeOrNull(std::string_view value);
  // The current time in whole seconds, as decimal text.
  static std::string nowSeconds();
  // md5 hex of the saved enterprise id, access id, timestamp and access secret.
  static std::string sign(std::string_view timestamp);

  // onlineUrl + "/api/app/message/file?fileKey=…&fileName=…&accessId=…&timestamp=…
  // &enterpriseId=…&sign=…". Key and name must already be escaped.
  static std::string fileUrl(std::string_view escapedKey, std::string_view escapedName,
                             std::string_view timestamp);
  // onlineUrl + "/image/thumb?fileKey=…&fileName=…" (not signed). Escaped key and name.
  static std::string thumbUrl(std::string_view escapedKey, std::string_view escapedName);
  // onlineUrl + "/bot_media?fileKey=…&fileName=…&provider=…&isDownload=false&accessId=…
  // &timestamp=…&enterpriseId=…&sign=…". Key, name and provider must already be escaped.
  static std::string robotMediaUrl(std::string_view escapedKey, std::string_view escapedName,
                                   std::string_view escapedProvider, std::string_view timestamp);
};

}  // namespace ovra
