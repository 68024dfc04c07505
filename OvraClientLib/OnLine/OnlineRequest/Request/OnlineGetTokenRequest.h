// The visitor's messaging credentials and the service's endpoint id (first call of the
// connect flow). Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetTokenRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/visitor/access_token"; }
  // The reply must hold result, status and a message that is text or null.
  bool validateResponse(const platform::Json& reply) const override {
    if (!reply.is_object() || !reply.contains("result") || !reply.contains("status")) {
      return false;
    }
    auto message = reply.find("message");
    return message != reply.end() && (message->is_string() || message->is_null());
  }
};

}  // namespace ovra
