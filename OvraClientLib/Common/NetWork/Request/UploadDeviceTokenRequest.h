// Upload of the push device token (signed form body). Made by KoxClient.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class UploadDeviceTokenRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit UploadDeviceTokenRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "device/update"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
