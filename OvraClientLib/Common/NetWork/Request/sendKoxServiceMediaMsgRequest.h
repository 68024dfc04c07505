// Service media message on the development service endpoint (no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class sendKoxServiceMediaMsgRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit sendKoxServiceMediaMsgRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "visitor/appVisitorReady"; }
  std::string baseUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 5; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
