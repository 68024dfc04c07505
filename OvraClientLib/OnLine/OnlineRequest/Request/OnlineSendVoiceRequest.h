// Uploads a voice message (part "voice", WAV).
// Made and started by OnlineRequestManager (initWithDict:voiceData:).
#pragma once

#include <string>
#include <utility>

#include "OvraClientLib/OnLine/OnlineRequest/Request/OnlineUploadRequest.h"

namespace ovra {

class OnlineSendVoiceRequest : public OnlineUploadRequest {
 public:
  using OnlineUploadRequest::OnlineUploadRequest;

 protected:
  std::string path() const override { return "/api/app/message/voice"; }
  std::string partName() const override { return "voice"; }
  std::string fileExtension() const override { return ".wav"; }
  std::string contentType() const override { return "wav/pcm"; }
  std::string fileType() const override { return "wav"; }
};

}  // namespace ovra
