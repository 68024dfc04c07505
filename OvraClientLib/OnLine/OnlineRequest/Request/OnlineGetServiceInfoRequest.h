// An agent's name and avatar (sender, senderType).
// Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetServiceInfoRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/client_info"; }
};

}  // namespace ovra
