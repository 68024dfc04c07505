// A short MP4 with moving frames (H.264) and a sound track (AAC), and the voice as an MP4 of
// AAC alone (as the service keeps voices), through libavcodec and libavformat. 320x240 at 25
// frames a second keeps the build cheap.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <memory>
#include <numbers>

#include "devservice/samples/SampleScene.h"
#include "devservice/samples/Samples.h"

namespace devservice::samples {
namespace {

// Encodes generated pictures and sound into MP4 files. Both writers follow the same order:
// allocate the container, open the encoders, create streams from the opened encoders, open the
// file, write the header, feed frames, flush and write the trailer. Frames go through encode,
// which moves finished packets into the container, while Output owns the library objects and
// releases them on whichever return is taken. Timestamps count in the encoder's time base, frames
// for video and samples for audio, and are converted only when a packet is written.
constexpr int kWidth = 320, kHeight = 240, kFps = 25, kSeconds = 4, kAudioRate = 44100;

std::string averror(const char* what, int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return std::string(what) + ": " + text;
}

// Owns the container and encoder contexts for one file. The stream pointers are borrowed from
// format and go away with it. Members may still be null on an early return, or when a file has no
// video.
struct Output {
  AVFormatContext* format = nullptr;
  AVCodecContext* video = nullptr;
  AVCodecContext* audio = nullptr;
  AVStream* videoStream = nullptr;
  AVStream* audioStream = nullptr;
  ~Output() {
    avcodec_free_context(&video);
    avcodec_free_context(&audio);
    // The file handle hangs off format, so it has to be closed before format is freed.
    if (format && format->pb) avio_closep(&format->pb);
    avformat_free_context(format);
  }
};

// Sends frame (nullptr: flush) and writes every packet the encoder gives back.
int encode(Output& out, AVCodecContext* codec, AVStream* stream, AVFrame* frame) {
  int rc = avcodec_send_frame(codec, frame);
  if (rc < 0) return rc;
  std::unique_ptr<AVPacket, void (*)(AVPacket*)> packet(av_packet_alloc(),
                                                        [](AVPacket* p) { av_packet_free(&p); });
  for (;;) {
    rc = avcodec_receive_packet(codec, packet.get());
    // Both are normal ends: EAGAIN means the encoder wants another frame, EOF means a flush is
    // complete. One frame may yield no packet or several.
    if (rc == AVERROR(EAGAIN) || rc == AVERROR_EOF) return 0;
    if (rc < 0) return rc;
    // The muxer may choose its own stream time base when the header is written. Frame 50 at 1/25
    // is second 2; with a stream base of 1/12800 it must be stamped 25600.
    av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
    packet->stream_index = stream->index;
    // The muxer takes over the packet's data and leaves the packet blank, so the same one can be
    // filled on the next turn.
    if ((rc = av_interleaved_write_frame(out.format, packet.get())) < 0) return rc;
  }
}

const AVCodec* h264() {
  // Preferred because the preset and profile options set by writeVideo are its own; otherwise the
  // library's default H.264 encoder is used.
  if (const AVCodec* c = avcodec_find_encoder_by_name("libx264")) return c;
  return avcodec_find_encoder(AV_CODEC_ID_H264);
}

}  // namespace

std::string writeVideo(const std::string& path) {
  Output out;
  int rc = avformat_alloc_output_context2(&out.format, nullptr, "mp4", path.c_str());
  if (rc < 0) return averror("output", rc);
  const AVCodec* videoCodec = h264();
  const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!videoCodec) return "no H.264 encoder in this libavcodec";
  if (!audioCodec) return "no AAC encoder in this libavcodec";

  out.video = avcodec_alloc_context3(videoCodec);
  out.video->width = kWidth;
  out.video->height = kHeight;
  out.video->time_base = AVRational{1, kFps};
  out.video->framerate = AVRational{kFps, 1};
  out.video->pix_fmt = AV_PIX_FMT_YUV420P;
  // At most one second between key frames, which keeps seeking quick.
  out.video->gop_size = kFps;
  // Without B-frames packets come out in display order, and the baseline profile set below does
  // not allow them anyway.
  out.video->max_b_frames = 0;
  out.video->bit_rate = 400000;
  // MP4 keeps codec headers once in the container rather than in the packets. The flag only works
  // if set before the encoder is opened.
  if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
    out.video->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  // The results are ignored, so an encoder without these options does not fail the build step
  // here.
  av_opt_set(out.video->priv_data, "preset", "ultrafast", 0);
  av_opt_set(out.video->priv_data, "profile", "baseline", 0);
  if ((rc = avcodec_open2(out.video, videoCodec, nullptr)) < 0) return averror("video encoder", rc);

  out.audio = avcodec_alloc_context3(audioCodec);
  out.audio->sample_rate = kAudioRate;
  out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&out.audio->ch_layout, 1);
  out.audio->bit_rate = 64000;
  out.audio->time_base = AVRational{1, kAudioRate};
  if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
    out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(out.audio, audioCodec, nullptr)) < 0) return averror("audio encoder", rc);

  out.videoStream = avformat_new_stream(out.format, nullptr);
  out.audioStream = avformat_new_stream(out.format, nullptr);
  // Copied after avcodec_open2, since opening is what produces the codec headers that the
  // container needs.
  avcodec_parameters_from_context(out.videoStream->codecpar, out.video);
  avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
  // Only a request: avformat_write_header may replace it, which is why encode reads the stream's
  // value for each packet.
  out.videoStream->time_base = out.video->time_base;
  out.audioStream->time_base = out.audio->time_base;
  if ((rc = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return averror("open", rc);
  AVDictionary* options = nullptr;
  // Has the index moved to the front when the trailer is written, so playback can begin before the
  // whole file has arrived.
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.format, &options);
  // Writing the header leaves unrecognised options in the dictionary, so it is freed before the
  // result is checked.
  av_dict_free(&options);
  if (rc < 0) return averror("header", rc);

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> picture(av_frame_alloc(),
                                                       [](AVFrame* f) { av_frame_free(&f); });
  picture->format = AV_PIX_FMT_YUV420P;
  picture->width = kWidth;
  picture->height = kHeight;
  if ((rc = av_frame_get_buffer(picture.get(), 0)) < 0) return averror("picture", rc);
  SwsContext* sws = sws_getContext(kWidth, kHeight, AV_PIX_FMT_RGB24, kWidth, kHeight,
                                   AV_PIX_FMT_YUV420P, SWS_BILINEAR, nullptr, nullptr, nullptr);
  if (!sws) return "sws_getContext failed";
  std::unique_ptr<AVFrame, void (*)(AVFrame*)> sound(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  sound->format = AV_SAMPLE_FMT_FLTP;
  sound->sample_rate = kAudioRate;
  av_channel_layout_copy(&sound->ch_layout, &out.audio->ch_layout);
  // AAC takes a fixed number of samples per frame, normally 1024. Zero means the encoder accepts
  // any size, and then 1024 is used.
  sound->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
  if ((rc = av_frame_get_buffer(sound.get(), 0)) < 0) return averror("sound", rc);

  std::int64_t samplesWritten = 0;
  const std::int64_t totalSamples = std::int64_t{kSeconds} * kAudioRate;
  for (int f = 0; f < kFps * kSeconds; ++f) {
    // The encoder may still hold a reference to the previous picture. This gives the frame its own
    // buffer if so, and must come before the data pointers are used.
    av_frame_make_writable(picture.get());
    const Rgb scene = drawScene(kWidth, kHeight, static_cast<double>(f) / kFps);
    const std::uint8_t* src[] = {scene.pixels.data()};
    const int stride[] = {kWidth * 3};
    sws_scale(sws, src, stride, 0, kHeight, picture->data, picture->linesize);
    picture->pts = f;
    if ((rc = encode(out, out.video, out.videoStream, picture.get())) < 0) break;
    // Sound up to this frame's end: a little tune of rising and falling notes.
    const std::int64_t until = std::min(totalSamples, std::int64_t{f + 1} * kAudioRate / kFps);
    while (rc >= 0 && samplesWritten + sound->nb_samples <= until) {
      av_frame_make_writable(sound.get());
      auto* samples = reinterpret_cast<float*>(sound->data[0]);
      for (int i = 0; i < sound->nb_samples; ++i) {
        const double t = static_cast<double>(samplesWritten + i) / kAudioRate;
        // Four notes a second, in five steps of two semitones from 440 Hz to about 698 Hz, then
        // back to 440. At t = 0.5 the step is 2, giving about 554 Hz.
        const double note = 440.0 * std::pow(2.0, static_cast<int>(t * 4) % 5 / 12.0 * 2);
        // Zero at both ends of a note and one in its middle, which hides the jump in the sine
        // where the pitch changes.
        const double env = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * std::fmod(t * 4, 1.0));
        samples[i] = static_cast<float>(0.25 * env * std::sin(2 * std::numbers::pi * note * t));
      }
      // Set before the counter advances: a block is stamped with its first sample's index.
      sound->pts = samplesWritten;
      samplesWritten += sound->nb_samples;
      rc = encode(out, out.audio, out.audioStream, sound.get());
    }
    if (rc < 0) break;
  }
  // Errors inside the loop use break rather than return, so the converter is released here before
  // they are reported.
  sws_freeContext(sws);
  if (rc < 0) return averror("encode", rc);
  // Encoders hold back some output, so both are drained before the trailer, after which no packet
  // may be written.
  if ((rc = encode(out, out.video, out.videoStream, nullptr)) < 0)
    return averror("flush video", rc);
  if ((rc = encode(out, out.audio, out.audioStream, nullptr)) < 0)
    return averror("flush audio", rc);
  if ((rc = av_write_trailer(out.format)) < 0) return averror("trailer", rc);
  return {};
}

std::string writeVoiceMp4(const std::string& path) {
  // Must equal the rate voicePcm generates at. A different value here would change the voice's
  // pitch and length.
  constexpr int kVoiceRate = 8000;
  const std::string pcm = voicePcm(3.0);
  Output out;
  int rc = avformat_alloc_output_context2(&out.format, nullptr, "mp4", path.c_str());
  if (rc < 0) return averror("output", rc);
  const AVCodec* audioCodec = avcodec_find_encoder(AV_CODEC_ID_AAC);
  if (!audioCodec) return "no AAC encoder in this libavcodec";
  out.audio = avcodec_alloc_context3(audioCodec);
  out.audio->sample_rate = kVoiceRate;
  out.audio->sample_fmt = AV_SAMPLE_FMT_FLTP;
  av_channel_layout_default(&out.audio->ch_layout, 1);
  out.audio->bit_rate = 24000;
  out.audio->time_base = AVRational{1, kVoiceRate};
  if (out.format->oformat->flags & AVFMT_GLOBALHEADER)
    out.audio->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if ((rc = avcodec_open2(out.audio, audioCodec, nullptr)) < 0) return averror("audio encoder", rc);
  out.audioStream = avformat_new_stream(out.format, nullptr);
  avcodec_parameters_from_context(out.audioStream->codecpar, out.audio);
  out.audioStream->time_base = out.audio->time_base;
  if ((rc = avio_open(&out.format->pb, path.c_str(), AVIO_FLAG_WRITE)) < 0)
    return averror("open", rc);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "movflags", "+faststart", 0);
  rc = avformat_write_header(out.format, &options);
  av_dict_free(&options);
  if (rc < 0) return averror("header", rc);

  std::unique_ptr<AVFrame, void (*)(AVFrame*)> sound(av_frame_alloc(),
                                                     [](AVFrame* f) { av_frame_free(&f); });
  sound->format = AV_SAMPLE_FMT_FLTP;
  sound->sample_rate = kVoiceRate;
  av_channel_layout_copy(&sound->ch_layout, &out.audio->ch_layout);
  sound->nb_samples = out.audio->frame_size > 0 ? out.audio->frame_size : 1024;
  if ((rc = av_frame_get_buffer(sound.get(), 0)) < 0) return averror("sound", rc);
  // Two bytes per sample, so three seconds give 24000.
  const auto total = static_cast<std::int64_t>(pcm.size() / 2);
  // Unlike the tune in writeVideo, the tail is kept: the last block is filled up with silence.
  // With blocks of 1024 there are 24, and the last has 448 real samples and 576 zeros.
  for (std::int64_t at = 0; rc >= 0 && at < total; at += sound->nb_samples) {
    av_frame_make_writable(sound.get());
    auto* samples = reinterpret_cast<float*>(sound->data[0]);
    for (std::int64_t i = 0; i < sound->nb_samples; ++i) {
      const std::size_t k = static_cast<std::size_t>(at + i) * 2;
      // The range test comes first, so pcm is not read beyond its end. Bytes are low then high,
      // and go through uint8_t so that a negative char does not smear its sign over the other
      // half.
      const auto v = at + i < total
                         ? static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[k]) |
                                                     (static_cast<std::uint8_t>(pcm[k + 1]) << 8))
                         : std::int16_t{0};
      // Scales to the -1 to just under 1 range of float audio.
      samples[i] = static_cast<float>(v) / 32768.0f;
    }
    sound->pts = at;
    rc = encode(out, out.audio, out.audioStream, sound.get());
  }
  if (rc < 0) return averror("encode", rc);
  if ((rc = encode(out, out.audio, out.audioStream, nullptr)) < 0)
    return averror("flush audio", rc);
  if ((rc = av_write_trailer(out.format)) < 0) return averror("trailer", rc);
  return {};
}

}  // namespace devservice::samples
