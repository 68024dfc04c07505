// Uploads a video message (part "file", MP4).
// Made and started by OnlineRequestManager (initWithDict:videoData:).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

namespace ovra {

class OnlineSendVideoRequest : public OnlineUploadRequest {
 public:
  using OnlineUploadRequest::OnlineUploadRequest;

 protected:
  std::string path() const override { return "/api/app/message/video"; }
  std::string partName() const override { return "file"; }
  std::string fileExtension() const override { return ".mp4"; }
  std::string contentType() const override { return "mp4"; }
  std::string fileType() const override { return "mp4"; }
};

}  // namespace ovra
