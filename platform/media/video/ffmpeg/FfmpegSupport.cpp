/*
 * Holds the shared ground between FFmpeg and the rest of the media code: log forwarding, error
 * translation, allocation of owned frames and packets, and conversion of times and display
 * matrices. The log hook is installed once per process through a once_flag, and the other
 * functions keep no state, so they can be called in any order.
 */
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/log.h>
}

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "platform/foundation/Log.h"

namespace ovra::platform::media::ffmpeg {
namespace {

constexpr const char* kLogPrefix = "FFmpeg";

// FFmpeg hands a custom callback lines of every level, whatever av_log_set_level says, so the
// level test here is the real filter. Only local buffers are used, because FFmpeg may log from
// several threads. Text beyond 1023 characters is cut.
void logCallback(void* avcl, int level, const char* fmt, va_list args) {
  if (level > AV_LOG_VERBOSE) return;
  const bool warn = level <= AV_LOG_WARNING;
  if (!warn && !Log::isWanted(kLogPrefix)) return;
  char line[1024];
  int printPrefix = 1;
  av_log_format_line2(avcl, level, fmt, args, line, sizeof(line), &printPrefix);
  std::string text(line);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  if (text.empty()) return;
  if (warn) {
    Log::warning(kLogPrefix, text);
  } else {
    Log::debug(kLogPrefix, "av_log", level, text);
  }
}

}  // namespace

void ensureInitialised() {
  static std::once_flag once;
  std::call_once(once, [] {
    av_log_set_level(AV_LOG_VERBOSE);
    av_log_set_callback(logCallback);
  });
}

std::string errorText(int code) {
  char buf[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, buf, sizeof(buf));
  return buf;
}

// A code found in this table overrides the caller's fallback: ENOMEM becomes TooLarge even if the
// caller passed Unsupported. Only an unlisted code, such as EINVAL, keeps the fallback.
MediaError errorFromCode(int code, const std::string& what, MediaErrorKind fallback) {
  MediaErrorKind kind = fallback;
  if (code == AVERROR(ENOENT)) {
    kind = MediaErrorKind::NotFound;
  } else if (code == AVERROR(EPERM) || code == AVERROR(EACCES)) {
    kind = MediaErrorKind::Refused;
  } else if (code == AVERROR(ENOMEM)) {
    kind = MediaErrorKind::TooLarge;
  } else if (code == AVERROR(EIO) || code == AVERROR(ENOSPC)) {
    kind = MediaErrorKind::Io;
  } else if (code == AVERROR_DECODER_NOT_FOUND || code == AVERROR_DEMUXER_NOT_FOUND ||
             code == AVERROR_ENCODER_NOT_FOUND || code == AVERROR_PATCHWELCOME) {
    kind = MediaErrorKind::Unsupported;
  } else if (code == AVERROR_INVALIDDATA || code == AVERROR_EOF) {
    kind = MediaErrorKind::Corrupt;
  }
  return mediaError(kind, what + ": " + errorText(code));
}

FramePtr makeFrame() { return FramePtr(av_frame_alloc()); }
PacketPtr makePacket() { return PacketPtr(av_packet_alloc()); }

// For example, 4500 ticks in a 1/3000 time base give 1.5 seconds. A zero denominator also gives
// NaN, so callers must test for it before doing arithmetic.
double toSeconds(std::int64_t ts, AVRational tb) {
  if (ts == AV_NOPTS_VALUE || tb.den == 0) return std::numeric_limits<double>::quiet_NaN();
  return static_cast<double>(ts) * tb.num / tb.den;
}

std::int64_t fromSeconds(double seconds, AVRational tb) {
  if (tb.num == 0) return 0;
  return std::llround(seconds * tb.den / tb.num);
}

// The entries skipped, m[2], m[5] and m[8], are the perspective column, which an affine transform
// cannot hold; the inverse writes them as 0, 0 and 1.0, the last in 2.30 form (1 << 30).
AffineTransform transformFromDisplayMatrix(const std::int32_t m[9]) {
  constexpr double k = 65536.0;
  return AffineTransform{m[0] / k, m[1] / k, m[3] / k, m[4] / k, m[6] / k, m[7] / k};
}

void displayMatrixFromTransform(const AffineTransform& t, std::int32_t m[9]) {
  auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 65536.0)); };
  m[0] = fixed(t.a);
  m[1] = fixed(t.b);
  m[2] = 0;
  m[3] = fixed(t.c);
  m[4] = fixed(t.d);
  m[5] = 0;
  m[6] = fixed(t.tx);
  m[7] = fixed(t.ty);
  m[8] = 1 << 30;
}

AffineTransform streamTransform(const AVStream* stream) {
  std::size_t size = 0;
  const std::uint8_t* data = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
  // Side data shorter than nine 32-bit values (36 bytes) counts as no matrix, which keeps the copy
  // below within its bounds.
  if (!data || size < 9 * sizeof(std::int32_t)) return {};
  std::int32_t m[9];
  std::memcpy(m, data, sizeof(m));
  return transformFromDisplayMatrix(m);
}

}  // namespace ovra::platform::media::ffmpeg
