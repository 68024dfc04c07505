// The app settings of the customer-service API (upload limit and more).
// Made and started by OnlineRequestManager; GET, parameters in the query.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineBaseRequest.h"

namespace ovra {

class OnlineGetAppSettingRequest : public OnlineBaseRequest {
 public:
  using OnlineBaseRequest::OnlineBaseRequest;
  std::string requestUrl() const override { return "/api/app/setting"; }
};

}  // namespace ovra
