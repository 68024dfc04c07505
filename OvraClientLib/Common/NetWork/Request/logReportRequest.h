// Diagnostic log report ("sdk/log/report?reportTime=..&signature=..", JSON body). Made by
// KoxClient's logReport; the body must already be free of credentials.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class logReportRequest : public KoxBaseRequest {
 public:
  std::string reportTime;
  std::string signature;

  // initWithDict:
  explicit logReportRequest(platform::Json dict) : dict_(std::move(dict)) {}

  // Query values percent-encoded (digits and hex stay as they are).
  std::string requestUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 5; }
  platform::Json requestArgument() const override { return dict_; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
