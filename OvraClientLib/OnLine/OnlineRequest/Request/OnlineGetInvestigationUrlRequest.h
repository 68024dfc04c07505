// The satisfaction-survey page address of the current session.
// Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetInvestigationUrlRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/chat_interact/getInvestigationUrl"; }
};

}  // namespace ovra
