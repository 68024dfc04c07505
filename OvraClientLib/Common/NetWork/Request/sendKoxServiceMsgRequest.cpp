/*
 * Assembles the HTTP request itself, past the base's routing: own base URL, slash, path, and the
 * dictionary as indented JSON.
 */
#include "OvraClientLib/Common/NetWork/Request/sendKoxServiceMsgRequest.h"

#include <chrono>

#include "OvraClientLib/Common/NetWork/Request/KoxRequestConfig.h"

namespace ovra {

std::string sendKoxServiceMsgRequest::baseUrl() const { return KoxRequestConfig::devServiceUrl(); }

platform::Expected<platform::HttpRequest> sendKoxServiceMsgRequest::buildHttpRequest() const {
  const std::string base = ownBaseUrl();
  // Without an own base URL the build fails here; there is no fallback to the shared one.
  if (base.empty()) return platform::makeError("服务地址未配置");
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Post;
  request.url = base + "/" + requestUrl();
  request.bodyKind = platform::HttpBodyKind::Json;
  request.json = platform::dumpJson(dict(), 2);
  request.headers = requestHeaderFieldValueDictionary();
  request.timeout = std::chrono::seconds(30);
  return request;
}

}  // namespace ovra
