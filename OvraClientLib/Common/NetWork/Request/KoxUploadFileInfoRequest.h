// Commit of a media send's file records ("file/commit" + signed query, JSON array body).
// Made by KoxClient's media road.
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class KoxUploadFileInfoRequest : public KoxBaseRequest {
 public:
  // The query text after "?" (name=value pairs joined by "&"; the caller percent-encodes
  // the values, e.g. with platform::encodeQuery).
  std::string parameter;
  std::string userId;  // kept, not sent

  // initWithArray: the file entries.
  explicit KoxUploadFileInfoRequest(platform::Json entries) : entries_(std::move(entries)) {}

  std::string requestUrl() const override { return "file/commit?" + parameter; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Post; }
  double requestTimeoutInterval() const override { return 60; }
  platform::Json requestArgument() const override { return entries_; }
  KoxRequestSerializer requestSerializerType() const override { return KoxRequestSerializer::Json; }

 private:
  platform::Json entries_;
};

}  // namespace ovra
