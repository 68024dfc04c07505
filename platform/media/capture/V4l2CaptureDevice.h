// A real camera through Video4Linux2: memory-mapped capture on the adapter's own thread in
// YUYV or MJPEG, converted to BGRA at the session's size and handed to the main queue (a
// frame still waiting there is replaced, never queued up). The first camera found reports as
// the back one, the others as front.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/media/capture/CaptureDevice.h"

namespace ovra::platform::media {

class V4l2CaptureDevice : public CaptureDevice {
 public:
  V4l2CaptureDevice(std::string path, std::string name, CaptureDevicePosition position);
  ~V4l2CaptureDevice() override;

  // The capture devices under /dev (video0 … video63) that can stream.
  static std::vector<std::shared_ptr<CaptureDevice>> discover();

  std::string uniqueId() const override { return path_; }
  std::string localizedName() const override { return name_; }
  MediaType mediaType() const override { return MediaType::Video; }
  CaptureDevicePosition position() const override { return position_; }

  MediaStatus startStreaming(const CaptureFormat& format, Sink sink) override;
  void stopStreaming() override;
  bool isStreaming() const override;

 private:
  struct Stream;
  std::string path_;
  std::string name_;
  CaptureDevicePosition position_;
  std::shared_ptr<Stream> stream_;
};

}  // namespace ovra::platform::media
