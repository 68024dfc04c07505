// WebP through libwebp: stills with scaling while decoding, animations through the
// demuxer (per-frame durations without decoding) and the animation decoder (compositing).
#include <webp/decode.h>
#include <webp/demux.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/image/ExifReader.h"
#include "platform/media/image/ImageDecoder.h"

namespace ovra::platform::media {
namespace {

// QImage's Format_ARGB32 is a 32-bit word in host byte order, so in memory it reads B, G, R, A on
// a little-endian machine and A, R, G, B on a big-endian one. Stills and animations both ask
// libwebp for this layout, so no channel swap follows.
constexpr WEBP_CSP_MODE kMode = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? MODE_BGRA : MODE_ARGB;

struct DemuxCloser {
  void operator()(WebPDemuxer* d) const { WebPDemuxDelete(d); }
};
struct AnimCloser {
  void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};

// Only a view: the demuxer and the animation decoder keep reading through this pointer, so the
// string must outlive whatever is built on it.
WebPData dataOf(const std::string& bytes) {
  return WebPData{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
}

class WebpDecoder : public ImageDecoder {
 public:
  WebpDecoder(SharedBytes bytes, std::unique_ptr<WebPDemuxer, DemuxCloser> demux, ImageInfo info,
              std::vector<int> durationsMs)
      : bytes_(std::move(bytes)),
        demux_(std::move(demux)),
        info_(info),
        durationsMs_(std::move(durationsMs)) {}

  const ImageInfo& info() const override { return info_; }

  // A still has no durations, so it gets the base class's answer, as does an index out of range.
  ImageFrameInfo frameInfo(int index) const override {
    ImageFrameInfo frame = ImageDecoder::frameInfo(index);
    if (index < 0 || index >= int(durationsMs_.size())) return frame;
    frame.delay = durationsMs_[index] / 1000.0;
    // A delay of 10 ms or less, zero included, plays as 100 ms: 10 gives 0.01 and is raised to
    // 0.1, while 20 stays 0.02. The stored delay keeps the file's own value.
    frame.clampedDelay = frame.delay <= 0.01 ? 0.1 : frame.delay;
    return frame;
  }

  MediaExpected<QImage> decodeFrame(int index, int minLongSide) override {
    if (index < 0 || index >= info_.frameCount) {
      return mediaError(MediaErrorKind::NotFound, "no such frame");
    }
    // Durations are filled exactly when the file carries the animation flag, so an animation of
    // one frame still goes through the compositor. Animated frames come out at full canvas size
    // whatever minLongSide says.
    return durationsMs_.empty() ? decodeStill(minLongSide) : decodeAnimated(index);
  }

 private:
  MediaExpected<QImage> decodeStill(int minLongSide) {
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config)) return mediaError(MediaErrorKind::Io, "libwebp mismatch");
    int width = info_.pixelWidth, height = info_.pixelHeight;
    const int longSide = std::max(width, height);
    // Only ever shrinks: zero, or a request at or above the long side, decodes at full size.
    // Rounding up keeps the result from falling short: 4000x3001 with minLongSide 1000 gives k =
    // 0.25 and 1000x751.
    if (minLongSide > 0 && minLongSide < longSide) {
      const double k = double(minLongSide) / longSide;
      width = std::max(1, int(std::ceil(width * k)));
      height = std::max(1, int(std::ceil(height * k)));
      config.options.use_scaling = 1;
      config.options.scaled_width = width;
      config.options.scaled_height = height;
    }
    QImage out(width, height, QImage::Format_ARGB32);
    if (out.isNull()) return mediaError(MediaErrorKind::TooLarge, "out of memory for WebP");
    config.output.colorspace = kMode;
    // libwebp writes straight into the QImage's own buffer. The stride must be Qt's and the size
    // must cover the scaled image, which is why out is created after the dimensions are settled.
    config.output.is_external_memory = 1;
    config.output.u.RGBA.rgba = out.bits();
    config.output.u.RGBA.stride = static_cast<int>(out.bytesPerLine());
    config.output.u.RGBA.size = static_cast<size_t>(out.sizeInBytes());
    const VP8StatusCode status =
        WebPDecode(reinterpret_cast<const uint8_t*>(bytes_->data()), bytes_->size(), &config);
    // Runs before the status check so that failure passes through it too. Memory marked external
    // is left alone, so the pixels in out survive.
    WebPFreeDecBuffer(&config.output);
    if (status != VP8_STATUS_OK) {
      return mediaError(MediaErrorKind::Corrupt,
                        "WebP: decoding failed (" + std::to_string(int(status)) + ")");
    }
    return out;
  }

  MediaExpected<QImage> decodeAnimated(int index) {
    // Frames are composited on those before them, so the decoder only moves forward. After frame
    // 5, asking for 7 decodes 6 and 7, while asking for 5 or 3 starts again from frame 0.
    if (!anim_ || index <= current_) {
      WebPAnimDecoderOptions options;
      if (!WebPAnimDecoderOptionsInit(&options)) {
        return mediaError(MediaErrorKind::Io, "libwebp mismatch");
      }
      options.color_mode = kMode;
      options.use_threads = 0;
      const WebPData data = dataOf(*bytes_);
      anim_.reset(WebPAnimDecoderNew(&data, &options));
      if (!anim_) return mediaError(MediaErrorKind::Corrupt, "WebP: animation unreadable");
      current_ = -1;
    }
    uint8_t* pixels = nullptr;
    while (current_ < index) {
      int timestamp = 0;
      if (!WebPAnimDecoderGetNext(anim_.get(), &pixels, &timestamp)) {
        // Dropping the decoder makes the next request rebuild it from the start instead of
        // continuing from a failed position.
        anim_.reset();
        return mediaError(MediaErrorKind::Corrupt, "WebP: animation frame unreadable");
      }
      ++current_;
    }
    if (!pixels) return mediaError(MediaErrorKind::Corrupt, "WebP: no frame");
    QImage view(pixels, info_.pixelWidth, info_.pixelHeight, info_.pixelWidth * 4,
                QImage::Format_ARGB32);
    // The view wraps the decoder's canvas, which the next frame overwrites and a reset frees, so
    // the caller gets a deep copy.
    return view.copy();
  }

  // Declared before demux_ and anim_ so that it is destroyed after them; both point into these
  // bytes.
  SharedBytes bytes_;
  std::unique_ptr<WebPDemuxer, DemuxCloser> demux_;
  ImageInfo info_;
  std::vector<int> durationsMs_;  // empty for a still
  std::unique_ptr<WebPAnimDecoder, AnimCloser> anim_;
  // Index of the frame last composited by anim_, or -1 before the first.
  int current_ = -1;
};

}  // namespace

// Reads the container only: sizes, frame count, durations and orientation are settled and checked
// here, and no pixels are decoded until decodeFrame.
MediaExpected<std::unique_ptr<ImageDecoder>> openWebpDecoder(SharedBytes bytes) {
  const WebPData data = dataOf(*bytes);
  std::unique_ptr<WebPDemuxer, DemuxCloser> demux(WebPDemux(&data));
  if (!demux) return mediaError(MediaErrorKind::Corrupt, "WebP: container unreadable");
  const auto width = static_cast<long long>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_WIDTH));
  const auto height = static_cast<long long>(WebPDemuxGetI(demux.get(), WEBP_FF_CANVAS_HEIGHT));
  if (auto size = checkImageSize(width, height); !size) return size.error();
  const uint32_t flags = WebPDemuxGetI(demux.get(), WEBP_FF_FORMAT_FLAGS);
  const int frames = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_FRAME_COUNT));
  if (frames <= 0) return mediaError(MediaErrorKind::Corrupt, "WebP has no frames");
  ImageInfo info;
  info.format = ImageFormat::WebP;
  info.pixelWidth = static_cast<int>(width);
  info.pixelHeight = static_cast<int>(height);
  info.frameCount = (flags & ANIMATION_FLAG) ? frames : 1;
  std::vector<int> durations;
  if (flags & ANIMATION_FLAG) {
    // Width and height are 64-bit here, so their product does not overflow an int.
    if (auto size = checkAnimationSize(frames, width * height); !size) return size.error();
    info.loopCount = static_cast<int>(WebPDemuxGetI(demux.get(), WEBP_FF_LOOP_COUNT));
    WebPIterator iter;
    // libwebp numbers frames from 1. The loop stops at the first frame it cannot get, and the
    // count check below then refuses the file, so each valid frame index has a duration.
    for (int i = 1; i <= frames && WebPDemuxGetFrame(demux.get(), i, &iter); ++i) {
      durations.push_back(iter.duration);
      WebPDemuxReleaseIterator(&iter);
    }
    if (int(durations.size()) != frames) return mediaError(MediaErrorKind::Corrupt, "WebP frames");
  }
  if (flags & EXIF_FLAG) {
    WebPChunkIterator chunk;
    // EXIF is optional: without a readable orientation the default in info stays. The block points
    // into the chunk, so it is parsed before the iterator is released.
    if (WebPDemuxGetChunk(demux.get(), "EXIF", 1, &chunk)) {
      std::string_view block(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size);
      if (auto tag = exifOrientationFromTiff(block)) info.orientation = orientationFromExif(*tag);
      WebPDemuxReleaseChunkIterator(&chunk);
    }
  }
  return std::unique_ptr<ImageDecoder>(std::make_unique<WebpDecoder>(
      std::move(bytes), std::move(demux), info, std::move(durations)));
}

}  // namespace ovra::platform::media
