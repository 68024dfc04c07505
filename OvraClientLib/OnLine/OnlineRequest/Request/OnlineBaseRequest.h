// What every customer-service request shares: the parameter dictionary it was made with,
// the persisted onlineUrl as its own base URL (read when sent), a 5 s time-out and the
// signed query that uploads and visitor-ready append to their path. Made and started by
// OnlineRequestManager; each request lives until its completion has run.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class OnlineBaseRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit OnlineBaseRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string baseUrl() const override;
  double requestTimeoutInterval() const override { return 5; }
  platform::Json requestArgument() const override { return dict_; }
  const platform::Json& dict() const { return dict_; }

  // path + "?accessId=…&timestamp=…&enterpriseId=…&sign=…" from the dictionary's own
  // values, percent-encoded, so the query's timestamp is the one that entered its sign.
  std::string signedPath(std::string_view path) const;
  // The dictionary member as text ("" when absent).
  std::string member(std::string_view key) const;

 private:
  platform::Json dict_;
};

}  // namespace ovra
