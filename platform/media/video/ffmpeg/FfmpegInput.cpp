/*
 * Opens a media container with FFmpeg, from a file descriptor or from bytes in memory, and checks
 * it in stages before handing it out. FFmpeg reads the source through the callbacks of Io, while
 * requests to open anything else are refused. The stages run from cheap to costly: the first
 * bytes, the container format, the declared picture sizes, the stream details, and last the sample
 * index; the first failure ends the open. Afterwards the read position and the discard marks on
 * the streams are shared by everyone using the same input, so selecting a track or reading packets
 * affects them all.
 */
#include "platform/media/video/ffmpeg/FfmpegInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/foundation/Log.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
}

namespace ovra::platform::media::ffmpeg {
namespace {

constexpr int kIoBufferSize = 32 * 1024;
// Bytes at the start of the source that are searched for playlist signatures.
constexpr std::size_t kSniffBytes = 4096;

// Demuxers that read other files or URLs named inside the data: never run, and named as
// refusals rather than as unknown formats.
constexpr std::string_view kRefusedDemuxers[] = {
    "hls", "applehttp",  "concat", "image2", "image2pipe", "dash", "webm_dash_manifest",
    "imf", "ffmetadata", "sdp",    "rtsp",   "rtp",        "hds",  "smoothstreaming",
    "tee"};

// A demuxer's name can be a comma-separated list of aliases, such as "hls,applehttp", so each
// refused name is matched against the whole list and one hit is enough.
bool isRefusedDemuxer(const char* name) {
  for (std::string_view refused : kRefusedDemuxers) {
    if (av_match_list(name, std::string(refused).c_str(), ',') > 0) return true;
  }
  return false;
}

// Installed as the context's io_open callback, which demuxers call to open a further resource; the
// error makes that attempt fail.
int refuseNestedOpen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
  Log::warning("FFmpeg", "a container asked to open another file or URL: refused");
  return AVERROR(EPERM);
}

bool startsWith(const unsigned char* data, std::size_t size, std::string_view prefix) {
  return size >= prefix.size() && std::memcmp(data, prefix.data(), prefix.size()) == 0;
}

}  // namespace

// Reads the source for FFmpeg: a regular file through its descriptor, or bytes in memory.
struct FfmpegInput::Io {
  // Stays -1 for a source in memory, as data stays null for a file; readAt() chooses by data.
  int fd = -1;
  // Shared ownership keeps the bytes alive as long as FFmpeg can read them.
  std::shared_ptr<const std::string> data;
  // The read position lives here and not in the descriptor, since pread() does not move the file
  // offset.
  std::int64_t position = 0;
  std::int64_t size = 0;
  AVIOContext* avio = nullptr;

  ~Io() {
    if (avio) {
      // avio_context_free() does not free the buffer. It is released through the context because
      // FFmpeg may have replaced the one first allocated.
      av_freep(&avio->buffer);
      avio_context_free(&avio);
    }
    if (fd >= 0) ::close(fd);
  }

  MediaStatus openFile(const std::string& path) {
    // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, before its type
    // can be checked; O_NOCTTY keeps a terminal from becoming the controlling one.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
      if (errno == ENOENT || errno == ENOTDIR) {
        return mediaError(MediaErrorKind::NotFound, "no such media file");
      }
      return mediaError(MediaErrorKind::Io,
                        std::string("cannot open media file: ") + std::strerror(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      return mediaError(MediaErrorKind::Io, "cannot stat media file");
    }
    // A FIFO or device would block or never end: only regular files are media.
    if (!S_ISREG(st.st_mode)) {
      return mediaError(MediaErrorKind::Refused, "not a regular file");
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // The file is known to be regular now, so reads go back to normal blocking mode.
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // The size is taken once: data added to the file later is not read.
    size = st.st_size;
    return {};
  }

  // Returns the bytes read, 0 at the end or -1 on failure, without touching position. Reads are
  // clipped to the size: with size 100, offset 90 and n 32, only 10 bytes are wanted.
  int readAt(std::int64_t offset, unsigned char* buf, int n) const {
    if (offset >= size || n <= 0) return 0;
    const std::int64_t want = std::min<std::int64_t>(n, size - offset);
    if (data) {
      std::memcpy(buf, data->data() + offset, static_cast<std::size_t>(want));
      return static_cast<int>(want);
    }
    for (;;) {
      const ssize_t got = ::pread(fd, buf, static_cast<std::size_t>(want), offset);
      if (got >= 0) return static_cast<int>(got);
      // A read interrupted by a signal is repeated; other errors end it.
      if (errno != EINTR) return -1;
    }
  }

  static int read(void* opaque, std::uint8_t* buf, int n) {
    auto* io = static_cast<Io*>(opaque);
    const int got = io->readAt(io->position, buf, n);
    if (got < 0) return AVERROR(EIO);
    // FFmpeg expects the end as AVERROR_EOF, not as a count of 0.
    if (got == 0) return AVERROR_EOF;
    io->position += got;
    return got;
  }

  static std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    auto* io = static_cast<Io*>(opaque);
    // AVSEEK_SIZE is a question about the length, so the position must not move.
    if (whence & AVSEEK_SIZE) return io->size;
    // The force flag can be combined with whence and would keep the switch from matching.
    whence &= ~AVSEEK_FORCE;
    std::int64_t target = 0;
    switch (whence) {
      case SEEK_SET:
        target = offset;
        break;
      case SEEK_CUR:
        target = io->position + offset;
        break;
      case SEEK_END:
        target = io->size + offset;
        break;
      default:
        return AVERROR(EINVAL);
    }
    // A target past the end is accepted, and the next read then reports the end.
    if (target < 0) return AVERROR(EINVAL);
    io->position = target;
    return target;
  }
};

// Used twice in openContext(): as FFmpeg's own format whitelist and for the check on the probed
// format.
const char* FfmpegInput::demuxerWhitelist() {
  return "mov,mp4,m4a,3gp,3g2,mj2,matroska,webm,avi,mpegts,flv,wav,w64,mp3,aac,amr,amrnb,"
         "amrwb,ogg,flac";
}

// Recognises text playlists by their first bytes, before a demuxer sees them. The data may be just
// the head of the source, so signatures further in are not found.
MediaStatus refusePlaylist(const unsigned char* data, std::size_t size) {
  std::size_t skip = 0;
  // A byte order mark or blanks would hide the signature: with a mark and one newline before
  // "#EXTM3U", skip becomes 4 and the comparison starts at the '#'.
  if (startsWith(data, size, "\xEF\xBB\xBF")) skip = 3;  // UTF-8 byte order mark
  while (skip < size &&
         (data[skip] == ' ' || data[skip] == '\t' || data[skip] == '\r' || data[skip] == '\n'))
    ++skip;
  const unsigned char* p = data + skip;
  const std::size_t n = size - skip;
  if (startsWith(p, n, "#EXTM3U") || startsWith(p, n, "#EXTINF") || startsWith(p, n, "ffconcat") ||
      startsWith(p, n, "[playlist]")) {
    return mediaError(MediaErrorKind::Refused, "playlists and concat lists are not opened");
  }
  // XML alone is no reason to refuse; one of the two manifest tags must appear in the given bytes.
  if (startsWith(p, n, "<?xml") || startsWith(p, n, "<MPD")) {
    const std::string_view text(reinterpret_cast<const char*>(p), n);
    if (text.find("<MPD") != std::string_view::npos ||
        text.find("<SmoothStreamingMedia") != std::string_view::npos) {
      return mediaError(MediaErrorKind::Refused, "playlists and concat lists are not opened");
    }
  }
  return {};
}

MediaExpected<std::unique_ptr<FfmpegInput>> FfmpegInput::open(const MediaSource& source) {
  ensureInitialised();
  std::unique_ptr<FfmpegInput> input(new FfmpegInput());
  input->source_ = source;
  input->io_ = std::make_unique<Io>();
  if (source.isFile()) {
    if (source.path().empty()) return mediaError(MediaErrorKind::NotFound, "no media path");
    if (auto s = input->io_->openFile(source.path()); !s) return s.error();
  } else {
    input->io_->data = source.data();
    input->io_->size = static_cast<std::int64_t>(source.data()->size());
  }
  if (auto s = input->openContext(); !s) return s.error();
  return input;
}

// Runs before the members are destroyed, so io_ is still there while FFmpeg closes the demuxer.
// The custom I/O context is left for Io to free.
FfmpegInput::~FfmpegInput() { avformat_close_input(&context_); }

MediaStatus FfmpegInput::openContext() {
  // Nothing can be probed in an empty source, so it is reported as corrupt, not as an unknown
  // format.
  if (io_->size == 0) return mediaError(MediaErrorKind::Corrupt, "empty media");
  unsigned char head[kSniffBytes];
  const int got = io_->readAt(0, head, static_cast<int>(sizeof(head)));
  if (got < 0) return mediaError(MediaErrorKind::Io, "cannot read media file");
  if (auto s = refusePlaylist(head, static_cast<std::size_t>(got)); !s) return s;

  auto* buffer = static_cast<unsigned char*>(av_malloc(kIoBufferSize));
  // The callbacks get the raw Io pointer, so io_ must stay in place as long as this context. No
  // write callback: the source is read-only.
  io_->avio =
      avio_alloc_context(buffer, kIoBufferSize, 0, io_.get(), &Io::read, nullptr, &Io::seek);
  if (!io_->avio) {
    // The buffer belongs to the I/O context only once that exists.
    av_free(buffer);
    return mediaError(MediaErrorKind::TooLarge, "out of memory");
  }
  context_ = avformat_alloc_context();
  if (!context_) return mediaError(MediaErrorKind::TooLarge, "out of memory");
  context_->pb = io_->avio;
  // Tells FFmpeg that pb belongs to the caller and must not be closed with the container.
  context_->flags |= AVFMT_FLAG_CUSTOM_IO;
  context_->io_open = refuseNestedOpen;
  // The whitelists are copied because the format context frees its option strings.
  context_->protocol_whitelist = av_strdup("file");
  context_->format_whitelist = av_strdup(demuxerWhitelist());
  context_->probesize = MediaLimits::kMaxProbeBytes;

  // Probing here, not inside avformat_open_input, so that what was found tells a refusal from
  // an unknown format. The empty name keeps extensions out of the guess.
  const AVInputFormat* format = nullptr;
  const int probed = av_probe_input_buffer2(context_->pb, &format, "", context_, 0,
                                            static_cast<unsigned>(MediaLimits::kMaxProbeBytes));
  if (probed < 0 || !format) {
    return mediaError(MediaErrorKind::Unsupported, "not a known media container");
  }
  // Tested before the whitelist, which would also reject these formats but report them as
  // Unsupported.
  if (isRefusedDemuxer(format->name)) {
    return mediaError(MediaErrorKind::Refused, "playlists and concat lists are not opened");
  }
  if (av_match_list(format->name, demuxerWhitelist(), ',') <= 0) {
    return mediaError(MediaErrorKind::Unsupported,
                      std::string("unsupported media container ") + format->name);
  }
  // On failure FFmpeg frees the context and sets context_ to null, so the destructor has nothing
  // left to close.
  const int opened = avformat_open_input(&context_, "", format, nullptr);
  if (opened < 0) return errorFromCode(opened, "cannot read media container");
  // Sizes declared in the header are checked before the stream probe, which may decode pictures.
  // The second check covers streams and sizes found only by that probe.
  if (auto s = checkStreams(false); !s) return s;

  // One dictionary per stream known now. The probe can add streams, so the release below goes by
  // the vector and not by nb_streams.
  std::vector<AVDictionary*> options(context_->nb_streams, nullptr);
  for (auto*& o : options) {
    av_dict_set_int(&o, "max_pixels", MediaLimits::kMaxVideoPixels, 0);
    av_dict_set(&o, "threads", "1", 0);
  }
  const int info = avformat_find_stream_info(context_, options.empty() ? nullptr : options.data());
  for (auto*& o : options) av_dict_free(&o);
  if (info < 0) return errorFromCode(info, "cannot read media streams");
  if (auto s = checkStreams(true); !s) return s;
  if (auto s = checkIndexInsideFile(); !s) return s;
  // Comes last because it may read the whole file and then has to seek back.
  measureEstimatedDuration();
  return {};
}

// Adds up the packet durations of the audio track. For example, 500 packets of 160 ticks in a
// 1/8000 time base make 80000 ticks, or 10 seconds.
void FfmpegInput::measureEstimatedDuration() {
  // Headerless sound (AMR, plain MP3) has its length guessed from the bit rate, which the
  // file's header bytes and silence frames throw off: count the packets instead.
  if (context_->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE) return;
  if (bestStream(AVMEDIA_TYPE_VIDEO) >= 0) return;
  const int audio = bestStream(AVMEDIA_TYPE_AUDIO);
  if (audio < 0) return;
  AVStream* st = context_->streams[audio];
  auto packet = makePacket();
  std::int64_t total = 0;
  bool known = true;
  while (av_read_frame(context_, packet.get()) >= 0) {
    if (packet->stream_index == audio) {
      // One packet without a duration makes the sum too short, so the total is then not used and
      // the estimate stays.
      if (packet->duration <= 0) known = false;
      total += packet->duration;
    }
    av_packet_unref(packet.get());
  }
  // The count has consumed the packets; without this seek the first reader would start at the end
  // of the file.
  av_seek_frame(context_, audio, st->start_time != AV_NOPTS_VALUE ? st->start_time : 0,
                AVSEEK_FLAG_BACKWARD);
  if (known && total > 0) measuredDuration_ = toSeconds(total, st->time_base);
}

// Runs before and after the stream probe. It also sets the discard mark on cover art, which
// bestStream() and checkIndexInsideFile() rely on.
MediaStatus FfmpegInput::checkStreams(bool afterProbe) const {
  if (context_->nb_streams > static_cast<unsigned>(MediaLimits::kMaxMediaStreams)) {
    return mediaError(MediaErrorKind::TooLarge, "too many media streams");
  }
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    AVStream* st = context_->streams[i];
    if (st->disposition & AV_DISPOSITION_ATTACHED_PIC) {
      // Cover art of an audio file: not part of the media, never decoded here.
      st->discard = AVDISCARD_ALL;
      continue;
    }
    if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) continue;
    const std::int64_t w = st->codecpar->width;
    const std::int64_t h = st->codecpar->height;
    // The side limit and the pixel limit are separate: a picture can pass on both sides and still
    // have too many pixels. The 64-bit operands keep the product from overflowing.
    if (w > MediaLimits::kMaxVideoSide || h > MediaLimits::kMaxVideoSide ||
        w * h > MediaLimits::kMaxVideoPixels) {
      return mediaError(
          MediaErrorKind::TooLarge,
          "video of " + std::to_string(w) + "x" + std::to_string(h) + " px is larger than allowed");
    }
    if (afterProbe && (w < 0 || h < 0)) {
      return mediaError(MediaErrorKind::Corrupt, "video stream without a size");
    }
  }
  return {};
}

MediaStatus FfmpegInput::checkIndexInsideFile() const {
  // An indexed container (MP4, MKV cues, AVI) whose samples lie past the end was cut short:
  // its header still promises the whole duration.
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    AVStream* st = context_->streams[i];
    if (st->discard == AVDISCARD_ALL) continue;
    const int n = avformat_index_get_entries_count(st);
    if (n <= 0) continue;
    const AVIndexEntry* last = avformat_index_get_entry(st, n - 1);
    // Only the last index entry is tested. If it starts at byte 9000 and is 500 long, the file
    // needs 9500 bytes, and one of 8000 is refused. Streams without an index are skipped.
    if (last && last->pos >= 0 && last->pos + last->size > io_->size) {
      return mediaError(MediaErrorKind::Corrupt, "media file is cut short");
    }
  }
  return {};
}

// Returns null for an index out of range, including the -1 that bestStream() gives when it finds
// nothing.
AVStream* FfmpegInput::stream(int index) const {
  if (index < 0 || index >= static_cast<int>(context_->nb_streams)) return nullptr;
  return context_->streams[index];
}

int FfmpegInput::bestStream(int mediaType) const {
  const int best =
      av_find_best_stream(context_, static_cast<AVMediaType>(mediaType), -1, -1, nullptr, 0);
  if (best < 0) return -1;
  // A discarded stream counts as absent, whether it is cover art or was dropped by keepOnly().
  if (context_->streams[best]->discard == AVDISCARD_ALL) return -1;
  return best;
}

// An unknown index gives a default-constructed track, not an error.
MediaTrack FfmpegInput::track(int index) const {
  const AVStream* st = stream(index);
  MediaTrack t;
  if (!st) return t;
  // An unset or invalid rate becomes 0, which also avoids a division by zero.
  auto rate = [](AVRational r) { return r.num > 0 && r.den > 0 ? av_q2d(r) : 0.0; };
  t.trackIndex = st->index;
  const AVCodecParameters* par = st->codecpar;
  t.codec = avcodec_get_name(par->codec_id);
  // The stream's own duration counts only while nothing was measured; a measured length replaces
  // it because the stream's value may be the same bit rate guess.
  t.duration = st->duration != AV_NOPTS_VALUE && st->duration > 0 && measuredDuration_ < 0
                   ? toSeconds(st->duration, st->time_base)
                   : duration();
  if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
    t.kind = MediaTrackKind::Video;
    t.naturalSize = QSize(par->width, par->height);
    t.preferredTransform = streamTransform(st);
    t.nominalFrameRate = rate(st->avg_frame_rate);
    if (t.nominalFrameRate <= 0) t.nominalFrameRate = rate(st->r_frame_rate);
    // r_frame_rate is the base rate every timestamp fits; taken as the fastest frame rate
    // only when it is plausibly that and not a time base in disguise.
    const double base = rate(st->r_frame_rate);
    // With an average of 30, a base of 60 is within 4 x 30 and gives 1/60 s per frame; a base of
    // 90000 is not, so the average is used and gives 1/30 s.
    const double fastest =
        base >= t.nominalFrameRate && base <= 4 * t.nominalFrameRate ? base : t.nominalFrameRate;
    t.minFrameDuration = fastest > 0 ? 1.0 / fastest : 0;
  } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
    t.kind = MediaTrackKind::Audio;
    t.sampleRate = par->sample_rate;
    t.channels = par->ch_layout.nb_channels;
  }
  return t;
}

// Only adds discard marks and clears none, so a stream dropped by an earlier call stays dropped.
void FfmpegInput::keepOnly(int index) {
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    if (static_cast<int>(i) != index) context_->streams[i]->discard = AVDISCARD_ALL;
  }
}

MediaExpected<CodecContextPtr> FfmpegInput::openDecoder(int index) const {
  AVStream* st = stream(index);
  if (!st) return mediaError(MediaErrorKind::Unsupported, "no such track");
  const AVCodec* codec = avcodec_find_decoder(st->codecpar->codec_id);
  if (!codec) return mediaError(MediaErrorKind::Unsupported, "no decoder for the codec");
  CodecContextPtr c(avcodec_alloc_context3(codec));
  if (!c) return mediaError(MediaErrorKind::TooLarge, "out of memory");
  if (avcodec_parameters_to_context(c.get(), st->codecpar) < 0) {
    return mediaError(MediaErrorKind::Corrupt, "bad stream parameters");
  }
  // Lets the decoder interpret packet timestamps, which are in the stream's time base.
  c->pkt_timebase = st->time_base;
  c->thread_count = 2;
  // The limit is set on the decoder too, because the coded data can declare another picture size
  // than the container did.
  av_opt_set_int(c.get(), "max_pixels", MediaLimits::kMaxVideoPixels, 0);
  if (int r = avcodec_open2(c.get(), codec, nullptr); r < 0) {
    return errorFromCode(r, "cannot start a decoder", MediaErrorKind::Unsupported);
  }
  return c;
}

// In seconds, from FFmpeg's microsecond units: 1400000 gives 1.4. An unknown start counts as 0.
double FfmpegInput::startTime() const {
  return context_->start_time != AV_NOPTS_VALUE
             ? static_cast<double>(context_->start_time) / AV_TIME_BASE
             : 0;
}

std::string FfmpegInput::formatName() const {
  return context_ && context_->iformat ? context_->iformat->name : "";
}

// Takes the first length available: the one measured from packets, then the container's, then the
// longest stream's. The result is 0 when none is known.
double FfmpegInput::duration() const {
  if (measuredDuration_ >= 0) return measuredDuration_;
  if (context_->duration != AV_NOPTS_VALUE && context_->duration > 0) {
    return static_cast<double>(context_->duration) / AV_TIME_BASE;
  }
  double longest = 0;
  for (unsigned i = 0; i < context_->nb_streams; ++i) {
    const AVStream* st = context_->streams[i];
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) {
      longest = std::max(longest, toSeconds(st->duration, st->time_base));
    }
  }
  return longest;
}

std::int64_t FfmpegInput::sourceSize() const { return io_->size; }

}  // namespace ovra::platform::media::ffmpeg
