// Base of the requests made with a parameter dictionary (initWithDict:): the dictionary is
// the request's argument, as it was given. Subclasses name their path, method and time-out.
//
//   class UserLogoutRequest : public KoxDictRequest {
//    public:
//     using KoxDictRequest::KoxDictRequest;
//     std::string requestUrl() const override { return "user/logout"; }
//   };
#pragma once

#include <utility>

#include "OvraClientLib/Common/NetWork/Request/KoxBaseRequest.h"

namespace ovra {

class KoxDictRequest : public KoxBaseRequest {
 public:
  // initWithDict:
  explicit KoxDictRequest(platform::Json dict) : dict_(std::move(dict)) {}

  platform::Json requestArgument() const override { return dict_; }

 protected:
  const platform::Json& dict() const { return dict_; }

 private:
  platform::Json dict_;
};

}  // namespace ovra
