// Download of a file by its signed query ("file/download", GET, raw bytes). No caller in the
// libraries; its time-out is the default 60 s (never "no time-out").
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/Common/NetWork/Request/TimeOutRequest.h"

namespace ovra {

class FileDownloadRequest : public TimeOutRequest {
 public:
  // initWithDict:
  explicit FileDownloadRequest(platform::Json dict) : dict_(std::move(dict)) {}

  std::string requestUrl() const override { return "file/download"; }
  platform::Json requestArgument() const override { return dict_; }
  KoxResponseSerializer responseSerializerType() const override {
    return KoxResponseSerializer::Raw;
  }

 private:
  platform::Json dict_;
};

}  // namespace ovra
