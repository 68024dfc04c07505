// The satisfaction survey's configuration.
// Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetInvestigationInfoRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/chat_record/investigation"; }
};

}  // namespace ovra
