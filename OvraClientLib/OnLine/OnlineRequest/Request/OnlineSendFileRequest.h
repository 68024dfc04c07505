// Uploads a file message (part "file", the caller's fileType as content type).
// Made and started by OnlineRequestManager (initWithDict:fileData:).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

namespace ovra {

class OnlineSendFileRequest : public OnlineUploadRequest {
 public:
  using OnlineUploadRequest::OnlineUploadRequest;

 protected:
  std::string path() const override { return "/api/app/message/file"; }
  std::string partName() const override { return "file"; }
  std::string fileExtension() const override { return ""; }
  std::string contentType() const override { return member("fileType"); }
  std::string fileType() const override { return member("fileType"); }
};

}  // namespace ovra
