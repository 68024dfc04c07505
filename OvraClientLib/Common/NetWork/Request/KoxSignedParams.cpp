/*
 * Signs messaging calls: each call draws one nonce and one timestamp, signs them with the ids and
 * the access token, and sends both beside the signature. body() takes its signed items from
 * query(), so URL and body calls carry the same five names.
 */
#include "OvraClientLib/Common/NetWork/Request/KoxSignedParams.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Loose.h"

namespace ovra {

platform::HttpParams KoxSignedParams::query(const std::string& appId, const std::string& userId,
                                            const std::string& accessToken) {
  // Held in locals because the signature must cover the very nonce and timestamp that are sent; a
  // second draw could differ.
  const std::string nonce = KoxLibUtils::RandomString();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  return {
      {"appId", appId},
      {"userId", userId},
      {"timestamp", timestamp},
      {"nonce", nonce},
      {"signature", KoxLibUtils::requestSignature(appId, userId, timestamp, nonce, accessToken)}};
}

platform::HttpParams KoxSignedParams::fileCommitQuery(const std::string& appId,
                                                      const std::string& userId,
                                                      const std::string& accessToken,
                                                      const std::string& deviceId) {
  const std::string nonce = KoxLibUtils::RandomString();
  const std::string timestamp = KoxLibUtils::getNowTimestampWithSec();
  return {
      {"appId", appId},
      {"userId", userId},
      {"timestamp", timestamp},
      {"signature", KoxLibUtils::requestSignature(appId, userId, timestamp, nonce, accessToken)},
      {"nonce", nonce},
      {"deviceId", deviceId}};
}

platform::Json KoxSignedParams::body(const std::string& appId, const std::string& userId,
                                     const std::string& accessToken, platform::Json members) {
  // Signed values win over a member of the same name, such as a "nonce" already in members.
  for (auto& [key, value] : query(appId, userId, accessToken)) members[key] = value;
  return members;
}

bool KoxSignedParams::replySucceeded(const platform::Json& reply) {
  const platform::Json* result = platform::jsonMember(reply, "result");
  // A missing result or the text "0" counts as failure; only a number reaches integerOf.
  return result && result->is_number() && platform::loose::integerOf(*result) == 0;
}

}  // namespace ovra
