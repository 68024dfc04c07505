// Login of the messaging client (signed form body). Made and started by KoxClient's login attempt.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class UserLoginRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit UserLoginRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "user/login"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 5; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
