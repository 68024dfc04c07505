// Base of what a capture session feeds: data outputs, the still-picture output and the movie
// file output. Each has a connection per media type it takes; the session hands it media on
// the main queue after the connection's mirroring and orientation.
#pragma once

#include <memory>

#include "platform/media/audio/AudioFormat.h"
#include "platform/media/capture/CaptureConnection.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media {

class CaptureSession;

class CaptureOutput {
 public:
  virtual ~CaptureOutput();

  virtual bool acceptsMediaType(MediaType type) const = 0;
  // The connection for type while the output is in a session that has an input of that
  // type; nullptr otherwise.
  CaptureConnection* connection(MediaType type);
  CaptureSession* session() const { return session_; }

 protected:
  friend class CaptureSession;
  // Main queue; frame and chunk already went through the connection.
  virtual void handleVideo(const VideoFrame& frame) {}
  virtual void handleAudio(const AudioChunk& chunk) {}
  // The session stopped running or dropped this output.
  virtual void sessionStopped() {}

  CaptureSession* session_ = nullptr;

 private:
  std::unique_ptr<CaptureConnection> video_;
  std::unique_ptr<CaptureConnection> audio_;
};

}  // namespace ovra::platform::media
