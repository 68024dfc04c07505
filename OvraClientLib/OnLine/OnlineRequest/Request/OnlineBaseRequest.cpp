/*
 * Turns the request's parameter dictionary into text values and the signed query, while the base
 * URL is looked up in the saved online data at every call.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/Loose.h"
#include "platform/net/Http.h"

namespace ovra {

std::string OnlineBaseRequest::baseUrl() const {
  return OnlineDataSave::shareOnlineDataSave().getOnlineUrl();
}

std::string OnlineBaseRequest::member(std::string_view key) const {
  if (!dict_.is_object()) return {};
  auto it = dict_.find(std::string(key));
  // JSON null counts as absent, so signedPath still writes the key with nothing after it, as in
  // "&sign=".
  if (it == dict_.end() || it->is_null()) return {};
  return platform::loose::textOf(*it);
}

std::string OnlineBaseRequest::signedPath(std::string_view path) const {
  return std::string(path) + "?accessId=" + platform::percentEncode(member("accessId")) +
         "&timestamp=" + platform::percentEncode(member("timestamp")) +
         "&enterpriseId=" + platform::percentEncode(member("enterpriseId")) +
         "&sign=" + platform::percentEncode(member("sign"));
}

}  // namespace ovra
