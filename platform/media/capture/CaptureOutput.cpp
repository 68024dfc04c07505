/*
 * Creates each of an output's connections on first request and then keeps it, so its settings are
 * still there after an input is swapped.
 */
#include "platform/media/capture/CaptureOutput.h"

#include "platform/media/capture/CaptureSession.h"

namespace ovra::platform::media {

CaptureOutput::~CaptureOutput() = default;

CaptureConnection* CaptureOutput::connection(MediaType type) {
  if (!acceptsMediaType(type) || !session_ || !session_->hasInput(type)) return nullptr;
  auto& slot = type == MediaType::Video ? video_ : audio_;
  if (!slot) slot = std::make_unique<CaptureConnection>(type);
  return slot.get();
}

}  // namespace ovra::platform::media
