// The survey state of one chat record (mainUniqueId, uniqueId).
// Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetInvestigationStateRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/chat_record/getChatInfo"; }
};

}  // namespace ovra
