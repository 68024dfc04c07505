// Internal to platform/media: the process-wide FFmpeg set-up (its log routed into ours, once),
// owning pointers for its objects and the translation of its error codes into MediaErrors.
// Include only from .cpp files; FFmpeg's headers stay out of the public ones.
#pragma once

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <memory>
#include <string>

#include "platform/media/MediaError.h"
#include "platform/media/video/VideoTypes.h"

namespace ovra::platform::media::ffmpeg {

// Routes FFmpeg's log lines to platform Log (prefix "FFmpeg"): errors and warnings as
// warnings, the rest as debug lines. Idempotent and thread-safe; every entry point calls it.
void ensureInitialised();

// "what: FFmpeg's text" as a MediaError of a kind guessed from the code.
MediaError errorFromCode(int code, const std::string& what,
                         MediaErrorKind fallback = MediaErrorKind::Corrupt);
std::string errorText(int code);

struct CodecContextDeleter {
  void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameDeleter {
  void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketDeleter {
  void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct SwsDeleter {
  void operator()(SwsContext* s) const { sws_freeContext(s); }
};
struct SwrDeleter {
  void operator()(SwrContext* s) const { swr_free(&s); }
};

using CodecContextPtr = std::unique_ptr<AVCodecContext, CodecContextDeleter>;
using FramePtr = std::unique_ptr<AVFrame, FrameDeleter>;
using PacketPtr = std::unique_ptr<AVPacket, PacketDeleter>;
using SwsPtr = std::unique_ptr<SwsContext, SwsDeleter>;
using SwrPtr = std::unique_ptr<SwrContext, SwrDeleter>;

FramePtr makeFrame();
PacketPtr makePacket();

// Seconds of a timestamp in time base tb (NaN for AV_NOPTS_VALUE).
double toSeconds(std::int64_t ts, AVRational tb);
std::int64_t fromSeconds(double seconds, AVRational tb);

// A stream's display matrix (FFmpeg side data, 16.16 and 2.30 fixed point) as our transform,
// and back. One place, so what the writer stores is what the probe reads.
AffineTransform transformFromDisplayMatrix(const std::int32_t matrix[9]);
void displayMatrixFromTransform(const AffineTransform& t, std::int32_t matrix[9]);
// The stream's transform (identity when it carries no matrix).
AffineTransform streamTransform(const AVStream* stream);

}  // namespace ovra::platform::media::ffmpeg
