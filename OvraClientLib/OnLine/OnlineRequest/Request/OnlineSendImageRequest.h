// Uploads an image message (part "image", JPEG).
// Made and started by OnlineRequestManager (initWithDict:imageData:).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

namespace ovra {

class OnlineSendImageRequest : public OnlineUploadRequest {
 public:
  using OnlineUploadRequest::OnlineUploadRequest;

 protected:
  std::string path() const override { return "/api/app/message/image"; }
  std::string partName() const override { return "image"; }
  std::string fileExtension() const override { return ".jpg"; }
  std::string contentType() const override { return "image/jpg"; }
  std::string fileType() const override { return {}; }
};

}  // namespace ovra
