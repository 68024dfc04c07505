// What every signed messaging call carries: appId, userId, timestamp (seconds), nonce and the
// signature over them and the access token. Used by the client's calls and the media commit.
//
//   auto query = KoxSignedParams::query(appId, userId, token);    // for a URL
//   auto body = KoxSignedParams::body(appId, userId, token, {{"deviceId", id}});
#pragma once

#include <string>

#include "platform/foundation/Json.h"
#include "platform/net/Http.h"

namespace ovra {

class KoxSignedParams {
 public:
  // The five signed items, in the order appId, userId, timestamp, nonce, signature.
  static platform::HttpParams query(const std::string& appId, const std::string& userId,
                                    const std::string& accessToken);
  // The file commit's query: appId, userId, timestamp, signature, nonce, deviceId (its own
  // order, which the service's commit endpoint reads).
  static platform::HttpParams fileCommitQuery(const std::string& appId, const std::string& userId,
                                              const std::string& accessToken,
                                              const std::string& deviceId);
  // The signed members merged into a request body of the call's own members.
  static platform::Json body(const std::string& appId, const std::string& userId,
                             const std::string& accessToken, platform::Json members);
  // A messaging reply succeeded: its "result" is the number 0.
  static bool replySucceeded(const platform::Json& reply);
};

}  // namespace ovra
