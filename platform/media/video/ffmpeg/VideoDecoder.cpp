/*
 * Reads packets of one video track, decodes them with FFmpeg and converts the resulting frames to
 * QImage. Packets go from the input into the decoder in decodeNext(), and receive() takes frames
 * out into codec_->frame and describes them in meta_; the two belong together and must be moved
 * together. decodeAt() builds on seek() and decodeNext(), and may leave one frame in spare for the
 * following call. The other methods use codec_ unchecked, so an object is only usable once
 * openCodec() has succeeded, which open() ensures.
 */
#include "platform/media/video/ffmpeg/VideoDecoder.h"

#include <algorithm>
#include <cmath>

#include "platform/media/MediaLimits.h"
#include "platform/media/video/ffmpeg/FfmpegInput.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace ovra::platform::media::ffmpeg {
namespace {

// Packets the decoder may reject in a row before the stream counts as corrupt.
constexpr int kMaxBadPackets = 16;

}  // namespace

// frame is the current picture, best the candidate decodeAt() keeps while it decodes on, and spare
// a frame decoded too far. sws is a raw owning pointer, null until the first conversion.
struct VideoDecoder::Codec {
  CodecContextPtr context;
  FramePtr frame = makeFrame();
  FramePtr spare = makeFrame();
  FramePtr best = makeFrame();
  PacketPtr packet = makePacket();
  mutable SwsContext* sws = nullptr;
  double startTime = 0;  // container start, subtracted so that times begin at 0
  ~Codec() { sws_freeContext(sws); }
};

MediaExpected<std::unique_ptr<VideoDecoder>> VideoDecoder::open(const MediaSource& source) {
  auto input = FfmpegInput::open(source);
  if (!input) return input.error();
  std::unique_ptr<VideoDecoder> decoder(new VideoDecoder());
  decoder->input_ = std::move(*input);
  if (auto s = decoder->openCodec(); !s) return s.error();
  return decoder;
}

// Defined here because FfmpegInput and Codec are incomplete types in the header, where unique_ptr
// could not delete them.
VideoDecoder::~VideoDecoder() = default;

MediaStatus VideoDecoder::openCodec() {
  streamIndex_ = input_->bestStream(AVMEDIA_TYPE_VIDEO);
  if (streamIndex_ < 0) return mediaError(MediaErrorKind::Unsupported, "no video track");
  input_->keepOnly(streamIndex_);
  auto context = input_->openDecoder(streamIndex_);
  if (!context) return context.error();
  codec_ = std::make_unique<Codec>();
  codec_->context = std::move(*context);
  codec_->startTime = input_->startTime();
  track_ = input_->track(streamIndex_);
  return {};
}

double VideoDecoder::duration() const { return input_->duration(); }

MediaStatus VideoDecoder::seek(double time) {
  AVStream* st = input_->stream(streamIndex_);
  // Callers count from 0, the stream from startTime: with a start of 1.4, time 2 seeks to 3.4
  // seconds, in time_base units.
  const std::int64_t target = fromSeconds(std::max(0.0, time) + codec_->startTime, st->time_base);
  int r = av_seek_frame(input_->context(), streamIndex_, target, AVSEEK_FLAG_BACKWARD);
  if (r < 0) r = av_seek_frame(input_->context(), streamIndex_, target, AVSEEK_FLAG_ANY);
  if (r < 0) return errorFromCode(r, "cannot seek in the video");
  // Drops frames still queued from the old position and ends draining, so a decoder that reached
  // the end accepts packets again.
  avcodec_flush_buffers(codec_->context.get());
  hasSpare_ = false;
  av_frame_unref(codec_->spare.get());
  flushing_ = false;
  ended_ = false;
  badPackets_ = 0;
  return {};
}

MediaExpected<bool> VideoDecoder::receive() {
  AVCodecContext* c = codec_->context.get();
  AVFrame* f = codec_->frame.get();
  // FFmpeg unreferences f before anything else, so the previous picture is gone even when no new
  // one comes.
  const int r = avcodec_receive_frame(c, f);
  // False means either "needs more input" or "at the end"; ended_ tells the caller which.
  if (r == AVERROR(EAGAIN)) return false;
  if (r == AVERROR_EOF) {
    ended_ = true;
    return false;
  }
  if (r < 0) return errorFromCode(r, "cannot decode the video");
  if (f->width > MediaLimits::kMaxVideoSide || f->height > MediaLimits::kMaxVideoSide ||
      static_cast<std::int64_t>(f->width) * f->height > MediaLimits::kMaxVideoPixels) {
    return mediaError(MediaErrorKind::TooLarge, "video frame larger than allowed");
  }
  AVStream* st = input_->stream(streamIndex_);
  const std::int64_t ts =
      f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
  const double t = toSeconds(ts, st->time_base);
  // Without a timestamp the frame follows the previous one: 2.00 plus a duration of 0.04 gives
  // 2.04. This must run before meta_.duration is overwritten below.
  meta_.time = std::isnan(t) ? meta_.time + meta_.duration : t - codec_->startTime;
  const double d = toSeconds(f->pkt_duration, st->time_base);
  meta_.duration = !std::isnan(d) && d > 0 ? d : track_.minFrameDuration;
  // Rounding absorbs coarse timestamps: 0.033 s at 30 fps is 0.99, so frame 1.
  meta_.number = track_.nominalFrameRate > 0 ? std::llround(meta_.time * track_.nominalFrameRate)
                                             : meta_.number + 1;
  return true;
}

MediaExpected<bool> VideoDecoder::decodeNext() {
  if (hasSpare_) {
    std::swap(codec_->frame, codec_->spare);
    av_frame_unref(codec_->spare.get());
    std::swap(meta_, spareMeta_);
    hasSpare_ = false;
    return true;
  }
  if (ended_) return false;
  AVCodecContext* c = codec_->context.get();
  AVPacket* p = codec_->packet.get();
  for (;;) {
    // Frames are taken out before another packet is read, since one packet may yield none or
    // several.
    auto got = receive();
    if (!got) return got.error();
    if (*got) return true;
    if (ended_) return false;
    if (flushing_) continue;
    const int r = av_read_frame(input_->context(), p);
    if (r == AVERROR_EOF) {
      flushing_ = true;
      // A null packet starts draining: frames held back for reordering still come out before
      // AVERROR_EOF.
      avcodec_send_packet(c, nullptr);
      continue;
    }
    if (r < 0) return errorFromCode(r, "cannot read the video");
    if (p->stream_index != streamIndex_) {
      av_packet_unref(p);
      continue;
    }
    const int sent = avcodec_send_packet(c, p);
    av_packet_unref(p);
    if (sent == AVERROR_INVALIDDATA) {
      // Sixteen rejected packets in a row are skipped, the next one fails; an accepted packet
      // restarts the count.
      if (++badPackets_ > kMaxBadPackets) {
        return mediaError(MediaErrorKind::Corrupt, "the video data is damaged");
      }
      continue;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) return errorFromCode(sent, "cannot decode the video");
    badPackets_ = 0;
  }
}

MediaExpected<bool> VideoDecoder::decodeAt(double time) {
  if (auto s = seek(time); !s) return s.error();
  constexpr double kEpsilon = 1e-6;
  AVFrame* best = codec_->best.get();
  av_frame_unref(best);
  Meta bestMeta;
  bool have = false;
  for (;;) {
    auto got = decodeNext();
    if (!got) return got.error();
    if (!*got) break;
    // With frames at 0.00, 0.04 and 0.08 and time 0.05, best becomes 0.00, then 0.04; 0.08 goes to
    // spare and 0.04 is returned.
    if (!have || meta_.time <= time + kEpsilon) {
      av_frame_unref(best);
      av_frame_move_ref(best, codec_->frame.get());
      bestMeta = meta_;
      have = true;
      // The first frame is already later than time, so no earlier one can follow.
      if (bestMeta.time > time + kEpsilon) break;
      continue;
    }
    av_frame_unref(codec_->spare.get());
    av_frame_move_ref(codec_->spare.get(), codec_->frame.get());
    spareMeta_ = meta_;
    hasSpare_ = true;
    break;
  }
  if (!have) return false;
  av_frame_unref(codec_->frame.get());
  av_frame_move_ref(codec_->frame.get(), best);
  meta_ = bestMeta;
  return true;
}

const AVFrame* VideoDecoder::current() const { return codec_->frame.get(); }

MediaExpected<QImage> VideoDecoder::currentPicture(QSize maxSize) const {
  const AVFrame* f = codec_->frame.get();
  if (!f->data[0] || f->width <= 0 || f->height <= 0) {
    return mediaError(MediaErrorKind::Corrupt, "no decoded frame");
  }
  int w = f->width, h = f->height;
  if (maxSize.isValid() && !maxSize.isEmpty() && (w > maxSize.width() || h > maxSize.height())) {
    // The smaller ratio fits both sides: 1920x1080 into 640x640 gives 640x360. The floor of 1
    // keeps very thin pictures from rounding to zero.
    const double s = std::min(static_cast<double>(maxSize.width()) / w,
                              static_cast<double>(maxSize.height()) / h);
    w = std::max(1, static_cast<int>(std::lround(w * s)));
    h = std::max(1, static_cast<int>(std::lround(h * s)));
  }
  // swscale's vector code writes whole blocks past the end of a row that is not a multiple of
  // its block: scale into rows padded to 16 pixels plus a spare row, then cut the picture out.
  const int padded = (w + 15) & ~15;
  QImage out(padded, h + 1, QImage::Format_ARGB32_Premultiplied);
  if (out.isNull()) return mediaError(MediaErrorKind::TooLarge, "out of memory");
  // Reuses the context while sizes and format stay the same, otherwise frees it and makes another,
  // so the result must replace the old pointer.
  codec_->sws =
      sws_getCachedContext(codec_->sws, f->width, f->height, static_cast<AVPixelFormat>(f->format),
                           w, h, AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!codec_->sws) return mediaError(MediaErrorKind::Unsupported, "cannot convert the frame");
  std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
  const int stride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
  sws_scale(codec_->sws, f->data, f->linesize, 0, f->height, dst, stride);
  return out.copy(0, 0, w, h);
}

}  // namespace ovra::platform::media::ffmpeg
