// Opens a conversation and yields its session id. Made and started by OnlineRequestManager;
// POST with the signed query and every parameter again in the JSON body.
#pragma once

#include <string>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineVisitorReadyRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return signedPath("/api/app/visitor/visitor_ready"); }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }
};

}  // namespace ovra
