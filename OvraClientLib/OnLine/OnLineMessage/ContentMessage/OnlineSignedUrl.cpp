/*
 * Assembles file addresses from the server address and credentials held in the shared
 * OnlineDataSave. Each URL is the server address, a path, the key and name that open the query,
 * and, for the signed kinds, a tail with the credentials and sign. Those values are read at each
 * call, so they must be saved before a URL is built, and a URL already built does not follow later
 * changes.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Digest.h"
#include "platform/net/Http.h"

namespace ovra {

namespace {

// "&accessId=…&timestamp=…&enterpriseId=…&sign=…" with the saved credentials.
std::string signedTail(std::string_view timestamp) {
  // Starts with "&", so it must follow a query already opened by keyAndName. The timestamp sent
  // here and the one hashed by sign must be the same text, hence the single parameter.
  auto& save = OnlineDataSave::shareOnlineDataSave();
  std::string tail;
  tail += "&accessId=" + OnlineSignedUrl::escape(save.getAccessId());
  tail += "&timestamp=" + OnlineSignedUrl::escape(timestamp);
  tail += "&enterpriseId=" + OnlineSignedUrl::escape(save.getEnterpriseId());
  tail += "&sign=" + OnlineSignedUrl::sign(timestamp);
  return tail;
}

// The one rule of every stored file's address: escaped, a blank key or name as "null".
std::string keyAndName(std::string_view fileKey, std::string_view fileName) {
  return "?fileKey=" + OnlineSignedUrl::escapeOrNull(fileKey) +
         "&fileName=" + OnlineSignedUrl::escapeOrNull(fileName);
}

}  // namespace

std::string OnlineSignedUrl::escape(std::string_view value) {
  return platform::percentEncode(value);
}

std::string OnlineSignedUrl::escapeOrNull(std::string_view value) {
  return KoxLibUtils::isBlankString(value) ? std::string("null") : escape(value);
}

std::string OnlineSignedUrl::nowSeconds() { return KoxLibUtils::getNowTimestampWithSec(); }

std::string OnlineSignedUrl::sign(std::string_view timestamp) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // The parts are joined raw, without separators or escaping, although the URL carries them
  // escaped. Enterprise "e1", access id "a1", timestamp "100" and secret "s" hash "e1a1100s";
  // another order gives another sign.
  std::string input = save.getEnterpriseId();
  input += save.getAccessId();
  input.append(timestamp);
  input += save.getAccessSecret();
  return platform::md5Hex(input);
}

std::string OnlineSignedUrl::signedFileUrl(std::string_view fileKey, std::string_view fileName,
                                           std::string_view timestamp) {
  return OnlineDataSave::shareOnlineDataSave().getOnlineUrl() + "/api/app/message/file" +
         keyAndName(fileKey, fileName) + signedTail(timestamp);
}

std::string OnlineSignedUrl::thumbnailUrl(std::string_view fileKey, std::string_view fileName) {
  return OnlineDataSave::shareOnlineDataSave().getOnlineUrl() + "/image/thumb" +
         keyAndName(fileKey, fileName);
}

std::string OnlineSignedUrl::signedRobotMediaUrl(std::string_view fileKey,
                                                 std::string_view fileName,
                                                 std::string_view provider,
                                                 std::string_view timestamp) {
  std::string url = OnlineDataSave::shareOnlineDataSave().getOnlineUrl() + "/bot_media" +
                    keyAndName(fileKey, fileName);
  // Uses escape and not escapeOrNull, so an empty provider gives "&provider=" where an empty key
  // would give "null".
  url += "&provider=" + escape(provider);
  url += "&isDownload=false";
  return url + signedTail(timestamp);
}

}  // namespace ovra
