// Message history query (public surface; no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class MessageHistoryRequest : public KoxDictRequest {
 public:
  using KoxDictRequest::KoxDictRequest;

  std::string requestUrl() const override { return "message/history"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
};

}  // namespace ovra
