// A GET of a given path with a given time-out (base of FileDownloadRequest; no other caller).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class TimeOutRequest : public KoxBaseRequest {
 public:
  double timeout = 0;  // seconds; 0 means the default of 60 s
  std::string url;     // the path

  TimeOutRequest() = default;
  // initWithTimeout:requestUrl:
  TimeOutRequest(double timeout, std::string url) : timeout(timeout), url(std::move(url)) {}

  std::string requestUrl() const override { return url; }
  platform::HttpMethod requestMethod() const override { return platform::HttpMethod::Get; }
  double requestTimeoutInterval() const override { return timeout; }
};

}  // namespace ovra
