// Upload token query (public surface; no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class KoxGetOssTokenRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "auth/getOssToken"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Get; }
  double requestTimeoutInterval() const override { return 60; }
};

}  // namespace ovra
