/*
 * Turns one audio track of a media source into interleaved 16-bit PCM, one block per call. Opening
 * picks the stream, opens its codec and fixes the output format. Each later call drains the codec
 * first, feeds it packets from the container until a frame comes out, and converts that frame with
 * a resampler kept between calls. The container's read position, the frames buffered in the codec
 * and the flushing and ended flags describe one place in the stream, so a seek has to change them
 * together.
 */
#include "platform/media/video/ffmpeg/AudioDecoder.h"

#include <algorithm>
#include <cmath>

#include "platform/media/video/ffmpeg/FfmpegInput.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace ovra::platform::media::ffmpeg {

struct AudioDecoder::Codec {
  CodecContextPtr context;
  FramePtr frame = makeFrame();
  PacketPtr packet = makePacket();
  SwrPtr swr;
  // The input format, rate and layout the resampler was built for; each frame is compared with
  // them to decide on a rebuild.
  int swrFormat = -1;
  int swrRate = 0;
  AVChannelLayout swrLayout{};
  AVChannelLayout outLayout{};
  double startTime = 0;
  ~Codec() {
    // A channel layout can own a heap-allocated channel map, so both need an explicit release.
    av_channel_layout_uninit(&swrLayout);
    av_channel_layout_uninit(&outLayout);
  }
};

MediaExpected<std::unique_ptr<AudioDecoder>> AudioDecoder::open(const MediaSource& source) {
  auto input = FfmpegInput::open(source);
  if (!input) return input.error();
  std::unique_ptr<AudioDecoder> decoder(new AudioDecoder());
  decoder->input_ = std::move(*input);
  if (auto s = decoder->openCodec(); !s) return s.error();
  return decoder;
}

AudioDecoder::~AudioDecoder() = default;

MediaStatus AudioDecoder::openCodec() {
  streamIndex_ = input_->bestStream(AVMEDIA_TYPE_AUDIO);
  if (streamIndex_ < 0) return mediaError(MediaErrorKind::Unsupported, "no audio track");
  // The other streams are marked as discarded so the demuxer can skip their packets.
  input_->keepOnly(streamIndex_);
  auto context = input_->openDecoder(streamIndex_);
  if (!context) return context.error();
  codec_ = std::make_unique<Codec>();
  codec_->context = std::move(*context);
  const AVCodecContext* c = codec_->context.get();
  // Checked before format_ is filled: a decoder that opened has a rate of 1 to 384000 and at least
  // one channel.
  if (c->sample_rate <= 0 || c->sample_rate > 384000 || c->ch_layout.nb_channels <= 0) {
    return mediaError(MediaErrorKind::Corrupt, "bad audio format");
  }
  // The rate is kept and channels are capped: 5.1 sound gives min(2, 6) = 2 and is mixed down by
  // the resampler.
  format_ = AudioFormat{c->sample_rate, std::min(2, c->ch_layout.nb_channels)};
  av_channel_layout_default(&codec_->outLayout, format_.channels);
  codec_->startTime = input_->startTime();
  return {};
}

MediaStatus AudioDecoder::seek(double time) {
  AVStream* st = input_->stream(streamIndex_);
  // Mirrors the subtraction in decodeNext(): with a container start of 0.5 s, a seek to 2.0 aims
  // at timestamp 2.5 s. Negative times count as 0.
  const std::int64_t target = fromSeconds(std::max(0.0, time) + codec_->startTime, st->time_base);
  // BACKWARD lands at or before the target, so the next block can start earlier than asked; its
  // time tells by how much.
  if (int r = av_seek_frame(input_->context(), streamIndex_, target, AVSEEK_FLAG_BACKWARD); r < 0) {
    return errorFromCode(r, "cannot seek in the audio");
  }
  // Drops frames from before the jump and ends draining, so a codec that had reached its end
  // accepts packets again.
  avcodec_flush_buffers(codec_->context.get());
  flushing_ = false;
  ended_ = false;
  badPackets_ = 0;
  return {};
}

MediaExpected<std::optional<DecodedAudio>> AudioDecoder::decodeNext() {
  AVCodecContext* c = codec_->context.get();
  AVFrame* f = codec_->frame.get();
  AVPacket* p = codec_->packet.get();
  for (;;) {
    if (ended_) return std::optional<DecodedAudio>();
    const int r = avcodec_receive_frame(c, f);
    if (r == 0) {
      // A stream that changes its format midway is resampled to the speaker's format again.
      Codec& k = *codec_;
      if (!k.swr || f->format != k.swrFormat || f->sample_rate != k.swrRate ||
          av_channel_layout_compare(&f->ch_layout, &k.swrLayout) != 0) {
        SwrContext* raw = nullptr;
        if (swr_alloc_set_opts2(&raw, &k.outLayout, AV_SAMPLE_FMT_S16, format_.sampleRate,
                                &f->ch_layout, static_cast<AVSampleFormat>(f->format),
                                f->sample_rate, 0, nullptr) < 0 ||
            swr_init(raw) < 0) {
          swr_free(&raw);
          return mediaError(MediaErrorKind::Unsupported, "cannot convert the audio");
        }
        k.swr.reset(raw);
        k.swrFormat = f->format;
        k.swrRate = f->sample_rate;
        av_channel_layout_uninit(&k.swrLayout);
        av_channel_layout_copy(&k.swrLayout, &f->ch_layout);
      }
      // An upper bound that includes samples the resampler still holds; the vector is trimmed to
      // the real count after converting.
      const int capacity = swr_get_out_samples(k.swr.get(), f->nb_samples);
      DecodedAudio out;
      out.samples.resize(static_cast<std::size_t>(std::max(0, capacity)) * format_.channels);
      std::uint8_t* dst[1] = {reinterpret_cast<std::uint8_t*>(out.samples.data())};
      const int got =
          swr_convert(k.swr.get(), dst, capacity,
                      const_cast<const std::uint8_t**>(f->extended_data), f->nb_samples);
      const std::int64_t ts =
          f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
      const double t = toSeconds(ts, input_->stream(streamIndex_)->time_base);
      out.time = std::isnan(t) ? 0 : t - k.startTime;
      av_frame_unref(f);
      // The resampler may keep all of a short input for its filter, which is not the end: go on to
      // the next frame.
      if (got <= 0) continue;
      out.samples.resize(static_cast<std::size_t>(got) * format_.channels);
      return std::optional<DecodedAudio>(std::move(out));
    }
    if (r == AVERROR_EOF) {
      ended_ = true;
      continue;
    }
    if (r != AVERROR(EAGAIN)) return errorFromCode(r, "cannot decode the audio");
    // The codec wants input but the file has none left, so this counts as the end too.
    if (flushing_) {
      ended_ = true;
      continue;
    }
    const int read = av_read_frame(input_->context(), p);
    if (read == AVERROR_EOF) {
      flushing_ = true;
      // A null packet starts draining: frames the codec held back come out in the next rounds,
      // before its EOF.
      avcodec_send_packet(c, nullptr);
      continue;
    }
    if (read < 0) return errorFromCode(read, "cannot read the audio");
    if (p->stream_index != streamIndex_) {
      av_packet_unref(p);
      continue;
    }
    const int sent = avcodec_send_packet(c, p);
    av_packet_unref(p);
    if (sent == AVERROR_INVALIDDATA) {
      // Sixteen damaged packets in a row are skipped and the seventeenth fails; an accepted packet
      // or a seek restarts the count.
      if (++badPackets_ > 16) return mediaError(MediaErrorKind::Corrupt, "the audio is damaged");
      continue;
    }
    if (sent < 0 && sent != AVERROR(EAGAIN)) return errorFromCode(sent, "cannot decode the audio");
    badPackets_ = 0;
  }
}

}  // namespace ovra::platform::media::ffmpeg
