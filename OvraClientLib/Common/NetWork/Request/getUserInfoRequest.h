// Profile of another user (signed query). Made by KoxClient's getUserInfo.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class getUserInfoRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "user/get"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Get; }
  double requestTimeoutInterval() const override { return 5; }
};

}  // namespace ovra
