// Service media message on the development service endpoint (no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class sendKoxServiceMediaMsgRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "visitor/appVisitorReady"; }
  std::string baseUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 5; }
};

}  // namespace ovra
