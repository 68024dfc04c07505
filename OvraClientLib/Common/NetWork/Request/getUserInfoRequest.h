// Profile of another user (signed query). Made by KoxClient's getUserInfo.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class getUserInfoRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit getUserInfoRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "user/get"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Get; }
  double requestTimeoutInterval() const override { return 5; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
