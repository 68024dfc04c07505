// Logout of the messaging client (signed form body). Made by KoxClient's logout.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class UserLogoutRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit UserLogoutRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "user/logout"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
