// A device as a session input. Making one checks that the
// user lets the app use that kind of device.
#pragma once

#include <memory>

#include "platform/media/MediaError.h"
#include "platform/media/capture/CaptureDevice.h"

namespace ovra::platform::media {

class CaptureDeviceInput {
 public:
  // Errors: NotFound for no device, Denied when the camera or microphone is not authorised.
  static MediaExpected<std::shared_ptr<CaptureDeviceInput>> make(
      std::shared_ptr<CaptureDevice> device);

  const std::shared_ptr<CaptureDevice>& device() const { return device_; }
  MediaType mediaType() const { return device_->mediaType(); }

 private:
  explicit CaptureDeviceInput(std::shared_ptr<CaptureDevice> device) : device_(std::move(device)) {}
  std::shared_ptr<CaptureDevice> device_;
};

}  // namespace ovra::platform::media
