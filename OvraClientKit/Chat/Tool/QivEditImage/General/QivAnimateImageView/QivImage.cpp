/*
 * Finds, reads and wraps image data so that one image object can answer for all of its frames. The
 * loading functions lead to imageWithDecoder, which needs a first frame and then builds the State
 * that copies of the image share. That State also travels as the frame source of the platform
 * image, where fromImage picks it up again. Frame queries look in the preloaded frames first,
 * under the lock, and otherwise ask the decoder.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"

#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <utility>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageDecoder.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageFrame.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/MediaLimits.h"
#include "platform/ui/ImageFrameSource.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra {
namespace {

double screenScale() { return platform::ScreenProfile::main().scale(); }

// A frame that failed to decode is kept as null.
using Frames = std::vector<std::shared_ptr<const QivImageFrame>>;

// The part of a file name that tells its scale: 1 gives nothing, 2 gives "@2x" and 1.5 gives
// "@1.5x".
std::string scaleSuffix(double scale) {
  if (std::abs(scale - 1) < std::numeric_limits<float>::epsilon()) return {};
  const double whole = std::round(scale);
  return "@" +
         (whole == scale ? std::to_string(static_cast<long long>(whole))
                         : QString::number(scale).toStdString()) +
         "x";
}

}  // namespace

// Shared by all copies of an image, so preloading through one copy shows in the others. It is a
// frame source so that a plain platform image can carry it.
struct QivImage::State : platform::ImageFrameSource {
  std::size_t frameSourceCount() const override {
    return frameCount > 0 ? static_cast<std::size_t>(frameCount) : 0;
  }

  std::shared_ptr<QivImageDecoder> decoder;
  QivImageType imageType = QivImageTypeUnknown;
  std::int64_t frameCount = 0;
  std::uint64_t bytesPerFrame = 0;
  // Guards preloadedFrames alone; decoding is done outside it.
  mutable std::mutex preloadedLock;
  // Empty while nothing is preloaded. Once set, it has one entry per frame, at the frame's own
  // index.
  std::optional<Frames> preloadedFrames;
  bool preloadAll = false;
};

std::vector<double> QivImage::preferredScales() {
  const double s = screenScale();
  if (s <= 1) return {1, 2, 3};
  if (s <= 2) return {2, 3, 1};
  return {3, 2, 1};
}

QivImage QivImage::imageNamed(const QString& name) {
  if (name.isEmpty() || name.endsWith(u'/')) return QivImage();
  const std::string full = name.toStdString();
  const std::size_t slash = full.rfind('/');
  const std::size_t dot = full.rfind('.');
  // The extension is the last part's own; a dot in a folder name ("x.bundle/") is not one.
  const bool hasExtension =
      dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
  const std::string base = hasExtension ? full.substr(0, dot) : full;
  const std::vector<std::string> types =
      hasExtension ? std::vector<std::string>{full.substr(dot + 1)}
                   : std::vector<std::string>{"", "png", "jpeg", "jpg", "gif", "webp", "apng"};
  const platform::ResourceBundle bundle = platform::ResourceBundle::main();
  // Scale is the outer loop, so a file of the preferred scale wins over one of another scale,
  // whatever their types.
  for (double scale : preferredScales()) {
    const std::string scaled = base + scaleSuffix(scale);
    for (const std::string& type : types) {
      auto path = bundle.pathForResource(scaled, type);
      if (!path || !platform::isRegularFile(*path)) continue;
      auto bytes = platform::readFile(*path, platform::media::MediaLimits::kMaxImageFileBytes);
      // The first file found decides: if it can't be read or is empty, the search ends with no
      // image rather than trying the next name.
      if (!bytes || bytes->empty()) return QivImage();
      return imageWithData(std::move(*bytes), scale);
    }
  }
  return QivImage();
}

// A scale suffix in the file name is not looked at here; the image takes the screen's scale.
QivImage QivImage::imageWithContentsOfFile(const std::filesystem::path& path) {
  auto bytes = platform::readFile(path, platform::media::MediaLimits::kMaxImageFileBytes);
  if (!bytes) return QivImage();
  return imageWithData(std::move(*bytes), screenScale());
}

QivImage QivImage::imageWithData(std::string data) {
  return imageWithData(std::move(data), screenScale());
}

QivImage QivImage::imageWithData(std::string data, double scale) {
  if (data.empty()) return QivImage();
  auto decoder = std::make_shared<QivImageDecoder>();
  // The decoder works at the screen's scale whatever scale the image takes.
  decoder->decoderWithData(std::move(data), screenScale());
  return imageWithDecoder(std::move(decoder), scale);
}

QivImage QivImage::imageWithDecoder(std::shared_ptr<QivImageDecoder> decoder, double scale) {
  if (!decoder) return QivImage();
  if (scale <= 0) scale = screenScale();
  const platform::Image first = decoder->imageAtIndex(0);
  // Frame 0 is what the image shows, so without it there is no image, even if later frames could
  // be decoded.
  if (first.isNull()) return QivImage();
  auto state = std::make_shared<State>();
  state->imageType = decoder->imageType();
  state->frameCount = decoder->frameCount();
  // Row stride times height, padding included: a stride of 400 bytes and 50 rows give 20000.
  state->bytesPerFrame =
      static_cast<std::uint64_t>(first.pixels().bytesPerLine()) * first.pixels().height();
  // Moved last, because the lines above still read from the decoder.
  state->decoder = std::move(decoder);
  QivImage image;
  static_cast<platform::Image&>(image) =
      platform::Image(first.pixels(), scale).withFrameSource(state);
  image.state_ = std::move(state);
  return image;
}

// The result shares its State with the image passed in, so the two count as the same image in
// isSameImage.
QivImage QivImage::fromImage(const platform::Image& image) {
  auto state = std::dynamic_pointer_cast<const State>(image.frameSource());
  if (!state || image.isNull()) return QivImage();
  QivImage out;
  static_cast<platform::Image&>(out) = image;
  // The frame source is handed out as const, but the State was created non-const in
  // imageWithDecoder, so casting that away is allowed.
  out.state_ = std::const_pointer_cast<State>(state);
  return out;
}

QivImageType QivImage::imageType() const {
  return state_ ? state_->imageType : QivImageTypeUnknown;
}

std::int64_t QivImage::frameCount() const { return state_ ? state_->frameCount : 0; }

// A State is only built around a decoder that isn't null, so checking state_ is enough here and in
// the methods below.
std::int64_t QivImage::loopCount() const { return state_ ? state_->decoder->loopCount() : 0; }

double QivImage::totalTime() const { return state_ ? state_->decoder->totalTime() : 0; }

std::uint64_t QivImage::imageFrameBytes() const { return state_ ? state_->bytesPerFrame : 0; }

// Takes every frame to be as large as frame 0: 10 frames of 20000 bytes give 200000.
std::uint64_t QivImage::animatedImageMemorySize() const {
  return state_ ? state_->bytesPerFrame * static_cast<std::uint64_t>(state_->frameCount) : 0;
}

// A preloaded frame that failed comes back as null; the decoder is not asked again. The returned
// pointer keeps its frame alive even if preloading is switched off meanwhile.
std::shared_ptr<const QivImageFrame> QivImage::imageFrameAtIndex(std::uint64_t index) const {
  if (!state_ || index >= static_cast<std::uint64_t>(state_->frameCount)) return nullptr;
  {
    std::lock_guard lock(state_->preloadedLock);
    if (state_->preloadedFrames && index < state_->preloadedFrames->size())
      return (*state_->preloadedFrames)[index];
  }
  // The lock is released by now, so a slow decode doesn't hold up other readers.
  return state_->decoder->imageFrameAtIndex(index);
}

platform::Image QivImage::imageAtIndex(std::uint64_t index) const {
  if (!state_ || index >= static_cast<std::uint64_t>(state_->frameCount)) return platform::Image();
  {
    std::lock_guard lock(state_->preloadedLock);
    if (state_->preloadedFrames && index < state_->preloadedFrames->size()) {
      const auto& frame = (*state_->preloadedFrames)[index];
      return frame ? frame->image : platform::Image();
    }
  }
  return state_->decoder->imageAtIndex(index);
}

double QivImage::imageDurationAtIndex(std::uint64_t index) const {
  if (!state_ || index >= static_cast<std::uint64_t>(state_->frameCount)) return 0;
  {
    std::lock_guard lock(state_->preloadedLock);
    if (state_->preloadedFrames && index < state_->preloadedFrames->size()) {
      const auto& frame = (*state_->preloadedFrames)[index];
      // Unlike the frame and image queries, a failed frame or a duration of 0 falls through to the
      // decoder's own figure.
      if (frame && frame->duration != 0) return frame->duration;
    }
  }
  return state_->decoder->imageDurationAtIndex(index);
}

bool QivImage::preloadAllAnimatedImageFrames() const { return state_ && state_->preloadAll; }

// Switching on decodes all frames before it returns, on the calling thread, and does so again if
// it was already on.
void QivImage::setPreloadAllAnimatedImageFrames(bool preload) {
  if (!state_) return;
  state_->preloadAll = preload;
  if (!preload) {
    std::lock_guard lock(state_->preloadedLock);
    state_->preloadedFrames.reset();
    return;
  }
  if (state_->frameCount <= 0) return;
  Frames frames;
  frames.reserve(static_cast<std::size_t>(state_->frameCount));
  for (std::int64_t i = 0; i < state_->frameCount; ++i) {
    // Failed frames are pushed as null too; skipping them would shift the later frames to wrong
    // indexes.
    frames.push_back(state_->decoder->imageFrameAtIndex(static_cast<std::uint64_t>(i)));
  }
  // Locked only for the swap, so readers go on using the decoder or the earlier frames while the
  // new ones are made.
  std::lock_guard lock(state_->preloadedLock);
  state_->preloadedFrames = std::move(frames);
}

}  // namespace ovra
