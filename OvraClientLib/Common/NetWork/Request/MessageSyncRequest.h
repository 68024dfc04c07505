// Message sync query (public surface; no caller in the libraries).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class MessageSyncRequest : public KoxBaseRequest {
 public:
  platform::Json sessionList = platform::Json::array();  // held, never sent

  // initWithDict:
  explicit MessageSyncRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "message/sync"; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
