// Unread count (type 1, GET "api/app/chat_record/session_info") and read receipt (any other
// type, POST form "api/app/chat_record/visitor_read_receipt") of the customer-service layer.
// Resolves against the shared configuration unless given a per-request base URL.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class KoxSessionInfoReadRequest : public KoxBaseRequest {
 public:
  platform::Json dict;
  std::uint64_t type = 0;

  // initWithDict:withType:
  KoxSessionInfoReadRequest(platform::Json dict, std::uint64_t type)
      : dict(std::move(dict)), type(type) {}

  std::string requestUrl() const override {
    return type == 1 ? "api/app/chat_record/session_info"
                     : "api/app/chat_record/visitor_read_receipt";
  }
  platform::HttpMethod requestMethod() const override {
    return type == 1 ? platform::HttpMethod::Get : platform::HttpMethod::Post;
  }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return dict; }
  // Their base URL is onlineUrl only so they reach the right host; like every request that
  // resolves against the shared configuration, they never carry the test header.
  bool allowsTestEnvironmentHeader() const override { return false; }
};

}  // namespace ovra
