// Submits the satisfaction survey. Made and started by OnlineRequestManager; POST with a
// query signed afresh when sent, and the operation's own signed values in the JSON body.
#pragma once

#include <string>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineSubmitInvestigationRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override;
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }
};

}  // namespace ovra
