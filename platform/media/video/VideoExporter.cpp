/*
 * Exports a source to an MP4 file in the background, either by copying its packets or by decoding
 * and encoding them again. An ExportRun checks the output path and preset, opens the input and
 * settles on a Plan, then writes to a temporary file beside the output and renames it once
 * complete. The exporter and the run share a Job of atomics: the run writes progress and polls for
 * cancellation, while the exporter reads status and progress and sets the cancel flag. One
 * exporter starts one export only.
 */
#include "platform/media/video/VideoExporter.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/foundation/MainQueue.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/MediaLimits.h"
#include "platform/media/video/ffmpeg/FfmpegInput.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"
#include "platform/media/video/ffmpeg/Mp4Encoder.h"

extern "C" {
#include <libavutil/opt.h>
}

namespace ovra::platform::media {
namespace {

using ffmpeg::FfmpegInput;

// What MP4 carries as is.
bool mp4VideoCodec(AVCodecID id) {
  return id == AV_CODEC_ID_H264 || id == AV_CODEC_ID_HEVC || id == AV_CODEC_ID_MPEG4;
}
bool mp4AudioCodec(AVCodecID id) { return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_MP3; }

// Asks the FFmpeg build in use, so the answer depends on which decoders it was built with. An
// unknown codec name counts as not decodable.
bool decodable(const std::string& codecName) {
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(codecName.c_str());
  return d && avcodec_find_decoder(d->id) != nullptr;
}

AVCodecID codecId(const std::string& codecName) {
  const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(codecName.c_str());
  return d ? d->id : AV_CODEC_ID_NONE;
}

// Longest side a preset keeps (0: the source's size).
QSize presetBox(const std::string& preset) {
  // The 480 and 192 boxes are square, so they bound the longer side whatever the picture's
  // orientation.
  if (preset == kExportPresetMediumQuality) return QSize(480, 480);
  if (preset == kExportPresetLowQuality) return QSize(192, 192);
  if (preset == kExportPreset640x480) return QSize(640, 480);
  if (preset == kExportPreset1280x720) return QSize(1280, 720);
  return QSize();
}

// The highest quality and passthrough presets have no box, so they are named here; without that
// they would look the same as an unknown name.
bool knownPreset(const std::string& preset) {
  return preset == kExportPresetHighestQuality || preset == kExportPresetPassthrough ||
         presetBox(preset).isValid();
}

// w × h fitted into box (either orientation), even sides.
QSize fitted(QSize size, QSize box) {
  // Never enlarges, as the scale is capped at 1. The box is turned to match the picture: 1280x720
  // in a 640x480 box scales by 0.5 to 640x360, and 720x1280 in the turned 480x640 box gives
  // 360x640. Clearing the low bit rounds odd sides down, since 4:2:0 video needs even ones.
  if (!box.isValid()) return QSize(size.width() & ~1, size.height() & ~1);
  if (size.width() < size.height()) box.transpose();
  const double s = std::min({1.0, static_cast<double>(box.width()) / size.width(),
                             static_cast<double>(box.height()) / size.height()});
  return QSize(std::max(2, static_cast<int>(size.width() * s) & ~1),
               std::max(2, static_cast<int>(size.height() * s) & ~1));
}

// Creates an empty file beside target under a hidden temporary name.
MediaExpected<std::string> makeTemporaryBeside(const std::string& target) {
  const std::size_t slash = target.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : target.substr(0, slash);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  // The file sits in the output's own directory because a rename cannot cross file systems.
  // "/v/a.mp4" gives "/v/.a.mp4.XXXXXX.part", where mkstemps replaces the six X in place.
  std::string pattern = dir + "/." + name + ".XXXXXX.part";
  // 5 is the length of ".part", the suffix that mkstemps must leave alone; the two have to change
  // together.
  const int fd = ::mkstemps(pattern.data(), 5);
  if (fd < 0) {
    return mediaError(MediaErrorKind::Io,
                      std::string("cannot write beside the output: ") + std::strerror(errno));
  }
  ::close(fd);
  return pattern;
}

// Moves the finished file into place, never over an existing one.
MediaStatus moveIntoPlace(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return {};
  if (errno == EINVAL || errno == ENOSYS) {
    // File systems without the flag: a hard link fails on an existing name as well.
    if (::link(from.c_str(), to.c_str()) == 0) {
      ::unlink(from.c_str());
      return {};
    }
  }
  // Holds the error of the last call that failed, which is link's when the fallback was tried.
  // Saved before the strings below are built, as an allocation may change errno.
  const int err = errno;
  if (err == EEXIST) return mediaError(MediaErrorKind::Refused, "the output file exists already");
  return mediaError(MediaErrorKind::Io,
                    std::string("cannot place the output: ") + std::strerror(err));
}

// What prepare() decided and the two writers follow. A stream index of -1 means the source has no
// such stream. The times count from the start of the media, with the container's own start time
// already taken off.
struct Plan {
  int video = -1;
  int audio = -1;
  double start = 0;
  double end = 0;  // exclusive, seconds of the source's timeline
  bool remux = false;
};

}  // namespace

// Shared by the exporter and the running export, so it lives as long as either needs it. The
// members are atomic because they are written and read on different threads.
struct VideoExporter::Job {
  std::atomic<ExportStatus> status{ExportStatus::Unknown};
  std::atomic<double> progress{0};
  std::atomic<bool> cancelled{false};
};

// Every audio and video track has to be decodable, or no preset is offered at all. Passthrough
// also needs each of them to be in a codec that MP4 carries. The two fixed-size presets are left
// out for sound only.
std::vector<std::string> VideoExporter::exportPresetsCompatibleWith(const MediaAsset& asset) {
  bool video = false, audio = false, copyable = true;
  for (const MediaTrack& t : asset.tracks()) {
    if (!t.isVideo() && !t.isAudio()) continue;
    if (!decodable(t.codec)) return {};
    (t.isVideo() ? video : audio) = true;
    const AVCodecID id = codecId(t.codec);
    if (t.isVideo() ? !mp4VideoCodec(id) : !mp4AudioCodec(id)) copyable = false;
  }
  if (!video && !audio) return {};
  std::vector<std::string> presets = {kExportPresetHighestQuality, kExportPresetMediumQuality,
                                      kExportPresetLowQuality};
  if (video) {
    presets.push_back(kExportPreset640x480);
    presets.push_back(kExportPreset1280x720);
  }
  if (copyable) presets.push_back(kExportPresetPassthrough);
  return presets;
}

VideoExporter::VideoExporter(MediaSource source, std::string preset)
    : source_(std::move(source)), preset_(std::move(preset)) {}

// Does not cancel: a running export holds its own reference to the Job and its own copies of the
// settings.
VideoExporter::~VideoExporter() = default;

ExportStatus VideoExporter::status() const {
  return job_ ? job_->status.load() : ExportStatus::Unknown;
}

double VideoExporter::progress() const { return job_ ? job_->progress.load() : 0; }

// Only raises a flag, which the run checks before each packet it reads and once more before the
// file is moved into place. Until then status() still says Exporting. Before the export has
// started there is no Job, and the call does nothing.
void VideoExporter::cancelExport() {
  if (job_) job_->cancelled = true;
}

namespace {

class ExportRun {
 public:
  ExportRun(const MediaSource& source, std::string preset, std::string output, TimeRange range,
            bool faststart, std::shared_ptr<VideoExporter::Job> job)
      : source_(source),
        preset_(std::move(preset)),
        output_(std::move(output)),
        range_(range),
        faststart_(faststart),
        job_(std::move(job)) {}

  // Each step runs only if the ones before it succeeded, so s carries the first error to the end.
  // The output name appears only with the last step, so a failed or cancelled export leaves
  // nothing under it.
  ExportResult run() {
    ExportResult result;
    MediaStatus s = prepare();
    std::string temporary;
    if (s) {
      auto t = makeTemporaryBeside(output_);
      if (t) {
        temporary = *t;
        s = plan_.remux ? remux(temporary) : transcode(temporary);
      } else {
        s = t.error();
      }
    }
    // Catches a cancel that came after the last packet was read, while the file was being
    // finished.
    if (s && job_->cancelled) s = mediaError(MediaErrorKind::Cancelled, "export cancelled");
    if (s) s = moveIntoPlace(temporary, output_);
    // The name is empty when no temporary file was made, and then there is nothing to remove.
    if (!temporary.empty() && !s) ::unlink(temporary.c_str());
    if (s) {
      result.status = ExportStatus::Completed;
      result.outputPath = output_;
      result.duration = plan_.end - plan_.start;
      result.remuxed = plan_.remux;
    } else {
      result.status = s.error().kind == MediaErrorKind::Cancelled ? ExportStatus::Cancelled
                                                                  : ExportStatus::Failed;
      result.error = s.error();
    }
    return result;
  }

 private:
  MediaStatus prepare() {
    if (output_.empty()) return mediaError(MediaErrorKind::NotFound, "no output path");
    struct stat st {};
    // lstat does not follow links, so a dangling symbolic link counts as existing too. This check
    // only saves the work of a doomed export; a file that appears later is caught by
    // moveIntoPlace.
    if (::lstat(output_.c_str(), &st) == 0) {
      return mediaError(MediaErrorKind::Refused, "the output file exists already");
    }
    if (!knownPreset(preset_)) return mediaError(MediaErrorKind::Unsupported, "unknown preset");
    auto input = FfmpegInput::open(source_);
    if (!input) return input.error();
    input_ = std::move(*input);
    return makePlan();
  }

  // Picks the streams, the time range and the way of writing. Unlike exportPresetsCompatibleWith,
  // it judges only the best video and the best audio stream, the ones that are written.
  MediaStatus makePlan() {
    plan_.video = input_->bestStream(AVMEDIA_TYPE_VIDEO);
    plan_.audio = input_->bestStream(AVMEDIA_TYPE_AUDIO);
    bool copyable = true, decodableAll = true;
    for (int index : {plan_.video, plan_.audio}) {
      if (index < 0) continue;
      const AVCodecID id = input_->stream(index)->codecpar->codec_id;
      if (!avcodec_find_decoder(id)) decodableAll = false;
      if (index == plan_.video ? !mp4VideoCodec(id) : !mp4AudioCodec(id)) copyable = false;
    }
    if ((plan_.video < 0 && plan_.audio < 0) || !decodableAll) {
      return mediaError(MediaErrorKind::Unsupported, "no export preset fits this media");
    }
    if (preset_ == kExportPresetPassthrough && !copyable) {
      return mediaError(MediaErrorKind::Unsupported, "no export preset fits this media");
    }
    if (plan_.video < 0 && (preset_ == kExportPreset640x480 || preset_ == kExportPreset1280x720)) {
      return mediaError(MediaErrorKind::Unsupported, "no export preset fits this media");
    }
    const double total = input_->duration();
    // A negative range duration means up to the end. With a 10 s source, a start of 8 and a
    // duration of 5 give 8 to 10. A start at or past the end leaves an empty range, which is
    // refused below, as is a source of zero length.
    plan_.start = std::clamp(range_.start, 0.0, total);
    plan_.end = range_.duration < 0 ? total : std::min(total, plan_.start + range_.duration);
    if (plan_.end <= plan_.start) {
      return mediaError(MediaErrorKind::Corrupt, "the time range holds no media");
    }
    bool fits = true;
    if (plan_.video >= 0) {
      const AVCodecParameters* par = input_->stream(plan_.video)->codecpar;
      const QSize size(par->width, par->height);
      // True when the preset's box would not shrink the picture. A 640x360 source fits the
      // 1280x720 preset and may be copied, but the 480 box would make it 480x270, which needs
      // encoding.
      fits = fitted(size, presetBox(preset_)) == QSize(size.width() & ~1, size.height() & ~1);
    }
    // Copied streams can only start at a key frame: from the beginning.
    plan_.remux = copyable && fits && plan_.start == 0;
    if (preset_ == kExportPresetPassthrough) plan_.remux = true;
    return {};
  }

  // Maps a source time to a share of the range: with a range of 2 to 6 s, t = 3 gives 0.25.
  void reportProgress(double t) {
    const double span = plan_.end - plan_.start;
    if (span > 0) job_->progress = std::clamp((t - plan_.start) / span, 0.0, 1.0);
  }

  // Copies the compressed packets into a new MP4 without decoding them, so quality is kept and
  // little work is done.
  MediaStatus remux(const std::string& temporary) {
    AVFormatContext* out = nullptr;
    if (int r = avformat_alloc_output_context2(&out, nullptr, "mp4", nullptr); r < 0) {
      return ffmpeg::errorFromCode(r, "cannot make the movie file", MediaErrorKind::Unsupported);
    }
    // Closes the file and frees the context on every return below, whether it failed or not.
    struct Closer {
      AVFormatContext* c;
      ~Closer() {
        if (c->pb) avio_closep(&c->pb);
        avformat_free_context(c);
      }
    } closer{out};
    // The explicit "file:" keeps FFmpeg from reading a path that has a colon in it as some other
    // protocol. The context gets the URL as well, because with faststart the muxer opens the file
    // again by that name to move the index to the front.
    const std::string url = "file:" + temporary;
    out->url = av_strdup(url.c_str());
    int map[2] = {-1, -1};
    const int sources[2] = {plan_.video, plan_.audio};
    for (int i = 0; i < 2; ++i) {
      if (sources[i] < 0) continue;
      AVStream* in = input_->stream(sources[i]);
      AVStream* st = avformat_new_stream(out, nullptr);
      if (!st || avcodec_parameters_copy(st->codecpar, in->codecpar) < 0) {
        return mediaError(MediaErrorKind::TooLarge, "out of memory");
      }
      // The tag belongs to the source's container and may mean nothing in MP4; 0 lets the muxer
      // choose its own.
      st->codecpar->codec_tag = 0;
      st->time_base = in->time_base;
      std::size_t size = 0;
      // The display matrix holds the picture's rotation. It is not part of the copied codec
      // parameters, so without this step a clip filmed upright could play on its side.
      if (const std::uint8_t* m = av_stream_get_side_data(in, AV_PKT_DATA_DISPLAYMATRIX, &size)) {
        std::uint8_t* copy = av_stream_new_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, size);
        if (copy) std::memcpy(copy, m, size);
      }
      map[i] = st->index;
    }
    AVDictionary* io = nullptr;
    av_dict_set(&io, "protocol_whitelist", "file", 0);
    const int opened = avio_open2(&out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &io);
    av_dict_free(&io);
    if (opened < 0) return ffmpeg::errorFromCode(opened, "cannot write", MediaErrorKind::Io);
    AVDictionary* mux = nullptr;
    if (faststart_) av_dict_set(&mux, "movflags", "+faststart", 0);
    const int header = avformat_write_header(out, &mux);
    av_dict_free(&mux);
    if (header < 0) return ffmpeg::errorFromCode(header, "cannot write", MediaErrorKind::Io);

    auto packet = ffmpeg::makePacket();
    // The container's clock may not begin at 0, while the plan's times do. With a start time of
    // 1.5 s, a packet stamped 4.0 s lies at 2.5 s.
    const double offset = input_->startTime();
    std::int64_t written = 0;
    for (;;) {
      if (job_->cancelled) return mediaError(MediaErrorKind::Cancelled, "export cancelled");
      const int r = av_read_frame(input_->context(), packet.get());
      if (r == AVERROR_EOF) break;
      if (r < 0) return ffmpeg::errorFromCode(r, "cannot read the media");
      const int slot = packet->stream_index == plan_.video   ? 0
                       : packet->stream_index == plan_.audio ? 1
                                                             : -1;
      if (slot < 0) {
        av_packet_unref(packet.get());
        continue;
      }
      AVStream* in = input_->stream(packet->stream_index);
      // Cut by decode time so that every kept frame keeps its references.
      const std::int64_t ts = packet->dts != AV_NOPTS_VALUE ? packet->dts : packet->pts;
      const double t = ffmpeg::toSeconds(ts, in->time_base) - offset;
      // Skips the packet but reads on, because the streams are interleaved and the other one may
      // still have packets before the end. The small margin keeps rounding from letting in a
      // packet that lies exactly on the end.
      if (!std::isnan(t) && t >= plan_.end - 1e-6) {
        av_packet_unref(packet.get());
        continue;
      }
      reportProgress(t);
      packet->stream_index = map[slot];
      packet->pos = -1;
      // The output time base is read back from the stream, since avformat_write_header may have
      // replaced the one asked for above.
      av_packet_rescale_ts(packet.get(), in->time_base, out->streams[map[slot]]->time_base);
      // Takes over the packet's data and leaves the packet blank, so this path needs no unref,
      // unlike the skipping ones above.
      if (int w = av_interleaved_write_frame(out, packet.get()); w < 0) {
        return ffmpeg::errorFromCode(w, "cannot write the movie file", MediaErrorKind::Io);
      }
      ++written;
    }
    if (written == 0) return mediaError(MediaErrorKind::Corrupt, "the media holds no packets");
    // Writes the MP4 index, without which the file cannot be played.
    if (int r = av_write_trailer(out); r < 0) {
      return ffmpeg::errorFromCode(r, "cannot finish the movie file", MediaErrorKind::Io);
    }
    return {};
  }

  // Derives the encoder's settings from the opened decoders and the preset. A null context means
  // that the stream is absent.
  VideoWriterSettings encodeSettings(const AVCodecContext* video, const AVCodecContext* audio) {
    VideoWriterSettings s;
    s.optimizeForNetworkUse = faststart_;
    s.hasVideo = video != nullptr;
    if (video) {
      AVStream* st = input_->stream(plan_.video);
      const QSize size = fitted(QSize(video->width, video->height), presetBox(preset_));
      s.width = size.width();
      s.height = size.height();
      // Plain stretching is enough, because fitted() has already kept the aspect ratio up to the
      // rounding to even sides.
      s.scalingMode = VideoGravity::Resize;
      const AVRational fr = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
      // Rounded to whole frames, so 29.97 becomes 30, and 30 also stands in when the stream states
      // no rate. The key frame interval below comes to about two seconds.
      s.expectedFrameRate = fr.num > 0 && fr.den > 0
                                ? std::clamp(static_cast<int>(std::lround(av_q2d(fr))), 1, 120)
                                : 30;
      s.maxKeyFrameInterval = s.expectedFrameRate * 2;
      s.profile = H264Profile::High;
      const double pixelsPerSecond = static_cast<double>(s.width) * s.height * s.expectedFrameRate;
      const double bitsPerPixel = preset_ == kExportPresetLowQuality      ? 0.05
                                  : preset_ == kExportPresetMediumQuality ? 0.08
                                                                          : 0.15;
      // The rate grows with picture size and frame rate. 1280x720 at 30 frames is 27,648,000
      // pixels a second, which at 0.15 gives 4,147,200 bits. 192x108 at the low preset gives
      // 31,104, so the floor of 100,000 applies.
      s.averageBitRate =
          std::max<std::int64_t>(100'000, std::llround(pixelsPerSecond * bitsPerPixel));
      s.transform = ffmpeg::streamTransform(st);
      if (size != QSize(video->width, video->height)) {
        // The stored rotation's translation is in the source's pixels.
        s.transform =
            AffineTransform::rotation(s.transform.rotationDegrees(), size.width(), size.height());
      }
    }
    if (audio) {
      s.hasAudio = true;
      // Sound outside these limits is converted: 96 kHz is written as 48 kHz and six channels as
      // two.
      s.audioSampleRate = std::clamp(audio->sample_rate, 8000, 48000);
      s.audioChannels = std::clamp(audio->ch_layout.nb_channels, 1, 2);
      s.audioBitRatePerChannel = preset_ == kExportPresetLowQuality ? 32000 : 64000;
    }
    return s;
  }

  // Decodes both streams and encodes the frames that lie in the range, moved so that the output
  // begins at 0. Used when the codec, the size or a later start rules out copying.
  MediaStatus transcode(const std::string& temporary) {
    ffmpeg::CodecContextPtr video, audio;
    if (plan_.video >= 0) {
      auto c = input_->openDecoder(plan_.video);
      if (!c) return c.error();
      video = std::move(*c);
    }
    if (plan_.audio >= 0) {
      auto c = input_->openDecoder(plan_.audio);
      if (!c) return c.error();
      audio = std::move(*c);
    }
    auto encoder = ffmpeg::Mp4Encoder::open(temporary, encodeSettings(video.get(), audio.get()));
    if (!encoder) return encoder.error();
    if (plan_.start > 0) {
      // Stream -1 makes FFmpeg take the target in AV_TIME_BASE units, microseconds, on the
      // container's clock: a start of 5 s with a start time of 1.5 s gives 6,500,000. BACKWARD
      // lands at or before the target, because decoding has to begin at a key frame. The frames
      // between there and the start are decoded and then dropped by drainDecoder.
      const std::int64_t target =
          static_cast<std::int64_t>((plan_.start + input_->startTime()) * AV_TIME_BASE);
      av_seek_frame(input_->context(), -1, target, AVSEEK_FLAG_BACKWARD);
    }
    auto packet = ffmpeg::makePacket();
    auto frame = ffmpeg::makeFrame();
    const double offset = input_->startTime();
    int badPackets = 0;
    // Takes out every frame the decoder has ready. Running dry (EAGAIN) and the end of the stream
    // are both normal ends, not errors. Emptying it after each packet leaves room for the next
    // one.
    auto drainDecoder = [&](AVCodecContext* c, int index) -> MediaStatus {
      AVStream* st = input_->stream(index);
      for (;;) {
        const int r = avcodec_receive_frame(c, frame.get());
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
        if (r < 0) return ffmpeg::errorFromCode(r, "cannot decode the media");
        const std::int64_t ts = frame->best_effort_timestamp != AV_NOPTS_VALUE
                                    ? frame->best_effort_timestamp
                                    : frame->pts;
        const double t = ffmpeg::toSeconds(ts, st->time_base) - offset;
        MediaStatus s;
        // Frames are kept or dropped whole by their start time, and one without a usable time is
        // dropped. With a start of 5 s, a frame at 5.04 s is encoded at 0.04 s.
        if (!std::isnan(t) && t >= plan_.start - 1e-6 && t < plan_.end - 1e-6) {
          reportProgress(t);
          if (c == video.get()) {
            // Checked on each frame, since the picture size can change in the middle of a stream.
            if (frame->width > MediaLimits::kMaxVideoSide ||
                frame->height > MediaLimits::kMaxVideoSide) {
              s = mediaError(MediaErrorKind::TooLarge, "video frame larger than allowed");
            } else {
              s = (*encoder)->encodeFrame(frame.get(), t - plan_.start);
            }
          } else {
            s = (*encoder)->encodeSamples(frame->extended_data, frame->nb_samples, frame->format,
                                          frame->sample_rate, &frame->ch_layout, t - plan_.start);
          }
        }
        // The frame is reused for both decoders, so its buffers are released before an encoding
        // error is returned or the next frame is fetched.
        av_frame_unref(frame.get());
        if (!s) return s;
      }
    };
    for (;;) {
      if (job_->cancelled) return mediaError(MediaErrorKind::Cancelled, "export cancelled");
      const int r = av_read_frame(input_->context(), packet.get());
      if (r == AVERROR_EOF) break;
      if (r < 0) return ffmpeg::errorFromCode(r, "cannot read the media");
      AVCodecContext* c = packet->stream_index == plan_.video   ? video.get()
                          : packet->stream_index == plan_.audio ? audio.get()
                                                                : nullptr;
      if (!c) {
        av_packet_unref(packet.get());
        continue;
      }
      const int index = packet->stream_index;
      const int sent = avcodec_send_packet(c, packet.get());
      av_packet_unref(packet.get());
      if (sent == AVERROR_INVALIDDATA) {
        // Up to 16 bad packets are skipped, counted over both streams and never reset; the 17th
        // ends the export.
        if (++badPackets > 16) return mediaError(MediaErrorKind::Corrupt, "the media is damaged");
        continue;
      }
      if (sent < 0 && sent != AVERROR(EAGAIN)) {
        return ffmpeg::errorFromCode(sent, "cannot decode the media");
      }
      if (auto s = drainDecoder(c, index); !s) return s;
    }
    for (auto [c, index] :
         {std::pair{video.get(), plan_.video}, std::pair{audio.get(), plan_.audio}}) {
      if (!c) continue;
      // A null packet tells the decoder that the input is over, so that it hands out the frames it
      // still holds back for reordering. Without it the last pictures would be missing.
      avcodec_send_packet(c, nullptr);
      if (auto s = drainDecoder(c, index); !s) return s;
    }
    return (*encoder)->finish();
  }

  MediaSource source_;
  std::string preset_;
  std::string output_;
  TimeRange range_;
  bool faststart_;
  std::shared_ptr<VideoExporter::Job> job_;
  std::unique_ptr<FfmpegInput> input_;
  Plan plan_;
};

}  // namespace

namespace {
// What an export that threw (out of memory) answers with.
ExportResult exportFailed() {
  ExportResult result;
  result.status = ExportStatus::Failed;
  result.error = mediaError(MediaErrorKind::Internal, "export failed");
  return result;
}
}  // namespace

// A second call is refused and leaves the first export and its status untouched. The refusal is
// posted, not called directly, so the completion never runs inside this call.
void VideoExporter::exportAsynchronously(std::function<void(const ExportResult&)> completion) {
  if (job_) {
    ExportResult refused;
    refused.status = ExportStatus::Failed;
    refused.error = mediaError(MediaErrorKind::Refused, "the export has started already");
    MainQueue::current().post([completion = std::move(completion), refused] {
      if (completion) completion(refused);
    });
    return;
  }
  job_ = std::make_shared<Job>();
  job_->status = ExportStatus::Exporting;
  auto job = job_;
  // The run gets copies of all settings, so changing or destroying the exporter afterwards does
  // not affect it.
  auto run = std::make_shared<ExportRun>(source_, preset_, outputPath_, range_,
                                         optimizeForNetworkUse_, job);
  runInBackground([run] { return run->run(); },
                  [job, completion = std::move(completion)](ExportResult result) {
                    // Set before the completion is called, so that a completion asking for
                    // status() sees the final value.
                    job->status = result.status;
                    // The last report is the time at which a frame starts, short of the end: in 10
                    // s at 25 frames a second it is 9.96 s, or 0.996.
                    if (result.status == ExportStatus::Completed) job->progress = 1.0;
                    if (completion) completion(result);
                  },
                  exportFailed());
}

}  // namespace ovra::platform::media
