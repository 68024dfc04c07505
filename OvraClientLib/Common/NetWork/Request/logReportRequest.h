// Diagnostic log report ("sdk/log/report?reportTime=..&signature=..", JSON body). Made by
// KoxClient's logReport; the body must already be free of credentials.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxDictRequest.h"

namespace ovra {

class logReportRequest : public KoxDictRequest {
 public:
  std::string reportTime;
  std::string signature;

  using KoxDictRequest::KoxDictRequest;

  // Query values percent-encoded (digits and hex stay as they are).
  std::string requestUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 5; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }
};

}  // namespace ovra
