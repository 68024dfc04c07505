/*
 * Wraps a device as a session input through make(), the one way to build it as the constructor is
 * private, so an input holds a device that is not null.
 */
#include "platform/media/capture/CaptureDeviceInput.h"

namespace ovra::platform::media {

MediaExpected<std::shared_ptr<CaptureDeviceInput>> CaptureDeviceInput::make(
    std::shared_ptr<CaptureDevice> device) {
  if (!device) return mediaError(MediaErrorKind::NotFound, "no capture device");
  const AuthorizationStatus status = MediaAuthorization::shared().status(device->mediaType());
  // Only these two statuses refuse; any other, including a user not yet asked, gets an input.
  if (status == AuthorizationStatus::Denied || status == AuthorizationStatus::Restricted) {
    return mediaError(MediaErrorKind::Denied, device->mediaType() == MediaType::Video
                                                  ? "the camera is not authorised"
                                                  : "the microphone is not authorised");
  }
  return std::shared_ptr<CaptureDeviceInput>(new CaptureDeviceInput(std::move(device)));
}

}  // namespace ovra::platform::media
