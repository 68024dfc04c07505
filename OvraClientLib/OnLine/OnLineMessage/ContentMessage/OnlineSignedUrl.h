// Download URLs of files stored by the customer service, signed with the saved credentials
// (sign = md5 hex of enterpriseId + accessId + timestamp + accessSecret). Used by the content
// and robot models when they are built; the kit builds its media URLs through it as well, so
// every such address follows one rule: a file's key and name enter it escaped, a blank one
// (isBlankString) as "null".
//
//   std::string url = OnlineSignedUrl::signedFileUrl(payloadFileKey, payloadFileName,
//                                                    OnlineSignedUrl::nowSeconds());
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

  // Key and name below are as the service gave them; each enters as escapeOrNull makes it.
  // onlineUrl + "/api/app/message/file?fileKey=…&fileName=…&accessId=…&timestamp=…
  // &enterpriseId=…&sign=…".
  static std::string signedFileUrl(std::string_view fileKey, std::string_view fileName,
                                   std::string_view timestamp);
  // onlineUrl + "/image/thumb?fileKey=…&fileName=…" (not signed).
  static std::string thumbnailUrl(std::string_view fileKey, std::string_view fileName);
  // onlineUrl + "/bot_media?fileKey=…&fileName=…&provider=…&isDownload=false&accessId=…
  // &timestamp=…&enterpriseId=…&sign=…"; the provider escaped ("" when empty).
  static std::string signedRobotMediaUrl(std::string_view fileKey, std::string_view fileName,
                                         std::string_view provider, std::string_view timestamp);
};

}  // namespace ovra
