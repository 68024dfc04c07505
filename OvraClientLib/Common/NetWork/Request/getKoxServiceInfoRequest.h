// Service info on the development service endpoint (no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class getKoxServiceInfoRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit getKoxServiceInfoRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "visitor/appVisitorReady"; }
  std::string baseUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Get; }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
