// Service message on the development service endpoint ("api/chat/send", POST, pretty JSON
// body, 30 s, its own URL without routing). No caller in the libraries.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class sendKoxServiceMsgRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "api/chat/send"; }
  std::string baseUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 30; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }
  // "<own base URL>/api/chat/send" as it is, no routing.
  platform::Expected<platform::HttpRequest> buildHttpRequest() const override;
};

}  // namespace ovra
