// Hands every block of microphone PCM to a delegate on the caller's queue, in order.
#pragma once

#include <functional>
#include <memory>

#include "platform/foundation/WorkerPool.h"
#include "platform/media/capture/CaptureOutput.h"

namespace ovra::platform::media {

class CaptureAudioDataOutput : public CaptureOutput {
 public:
  using Delegate = std::function<void(const AudioChunk&)>;

  bool acceptsMediaType(MediaType type) const override { return type == MediaType::Audio; }
  // queue: where delegate runs (a serial queue keeps order); nullptr = the main queue.
  void setSampleBufferDelegate(Delegate delegate, std::shared_ptr<DispatchQueue> queue);

 protected:
  void handleAudio(const AudioChunk& chunk) override;

 private:
  std::shared_ptr<Delegate> delegate_;
  std::shared_ptr<DispatchQueue> queue_;
};

}  // namespace ovra::platform::media
