// Upload of the push device token (signed form body). Made by KoxClient.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class UploadDeviceTokenRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "device/update"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
};

}  // namespace ovra
