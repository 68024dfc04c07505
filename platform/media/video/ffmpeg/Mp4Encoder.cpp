/*
 * Turns pictures, decoded frames and PCM into one MP4 file. Video is scaled into a single reused
 * YUV 4:2:0 frame and stamped from its time in seconds; audio is resampled, gathered in a FIFO and
 * cut into frames of the encoder's size. Both paths end in drain, which moves finished packets to
 * the muxer that the two streams share. The order is open, then the encode calls, then finish
 * once: finish puts the encoders into their end state, so nothing can be encoded after it.
 */
#include "platform/media/video/ffmpeg/Mp4Encoder.h"

#include <QImage>
#include <algorithm>
#include <cmath>

#include "platform/media/MediaLimits.h"
#include "platform/media/video/ffmpeg/FfmpegSupport.h"

extern "C" {
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/samplefmt.h>
}

namespace ovra::platform::media::ffmpeg {
namespace {

const char* profileName(H264Profile p) {
  switch (p) {
    case H264Profile::Baseline:
      return "baseline";
    case H264Profile::High:
      return "high";
    case H264Profile::Main:
      break;
  }
  return "main";
}

// Rounds down to an even number, at least 2: 1081 becomes 1080 and 1 becomes 2. 4:2:0 chroma has
// half the size in each direction, so odd sides would not divide.
int even(int v) { return std::max(2, v & ~1); }

}  // namespace

// Owns everything an encode needs. The raw FFmpeg pointers start out null and are released in the
// destructor, so open can return at any step and leave the clean-up to it.
struct Mp4Encoder::Impl {
  VideoWriterSettings settings;
  AVFormatContext* out = nullptr;
  bool ioOpen = false;
  CodecContextPtr venc, aenc;
  AVStream* vst = nullptr;
  AVStream* ast = nullptr;
  FramePtr vframe, aframe;
  PacketPtr packet = makePacket();
  SwsContext* sws = nullptr;
  SwrContext* swr = nullptr;
  int swrRate = 0;
  int swrFormat = -1;
  AVChannelLayout swrLayout{};
  AVAudioFifo* fifo = nullptr;
  // Duration of one nominal video frame in encoder ticks; drain stamps it on each video packet.
  std::int64_t frameTicks = 1;
  // Time stamp of the last picture handed to the encoder, in encoder ticks; AV_NOPTS_VALUE until
  // there is one. tooEarly compares against it.
  std::int64_t lastVideoPts = AV_NOPTS_VALUE;
  std::int64_t videoFrames = 0;
  // Time stamp of the next audio frame, counted in samples at the encoder's rate. AV_NOPTS_VALUE
  // means that no audio has fixed the start yet.
  std::int64_t audioNextPts = AV_NOPTS_VALUE;
  std::int64_t audioSamples = 0;
  std::int64_t audioSkip = 0;  // input samples still to drop (audio before the start)

  ~Impl() {
    if (fifo) av_audio_fifo_free(fifo);
    sws_freeContext(sws);
    swr_free(&swr);
    av_channel_layout_uninit(&swrLayout);
    // The file has to be closed while the format context still exists, since the handle is stored
    // in it. After a successful finish ioOpen is false and this step is skipped.
    if (out && ioOpen) avio_closep(&out->pb);
    avformat_free_context(out);
  }

  MediaStatus openVideo() {
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    if (!codec) return mediaError(MediaErrorKind::Unsupported, "no H.264 encoder");
    venc.reset(avcodec_alloc_context3(codec));
    const int fps = std::clamp(settings.expectedFrameRate, 1, 240);
    venc->width = even(settings.width);
    venc->height = even(settings.height);
    venc->pix_fmt = AV_PIX_FMT_YUV420P;
    // A tick is a hundredth of a nominal frame, so pictures that arrive off the regular grid keep
    // their own times. At 30 frames per second the base is 1/3000, and a picture at 0.51 s gets
    // time stamp 1530.
    venc->time_base = AVRational{1, fps * 100};
    venc->framerate = AVRational{fps, 1};
    venc->sample_aspect_ratio = AVRational{1, 1};
    venc->bit_rate = std::max<std::int64_t>(settings.averageBitRate, 10'000);
    venc->gop_size = std::max(1, settings.maxKeyFrameInterval);
    // An offline encode runs on one thread: x264's frame threads with their lookahead thread
    // now and then lose a frame when the encoder closes (about one close in 6,000 on a busy
    // machine). A real-time one keeps two slice threads, which zerolatency uses instead.
    venc->thread_count = settings.expectsMediaDataInRealTime ? 2 : 1;
    venc->color_range = AVCOL_RANGE_MPEG;
    // MP4 stores the codec's parameter sets in the file header rather than in the packets. The
    // flag must be set before avcodec_open2, which then produces the extradata that
    // avcodec_parameters_from_context copies to the stream.
    if (out->oformat->flags & AVFMT_GLOBALHEADER) venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    av_opt_set(venc->priv_data, "preset",
               settings.expectsMediaDataInRealTime ? "ultrafast" : "veryfast", 0);
    if (settings.expectsMediaDataInRealTime) av_opt_set(venc->priv_data, "tune", "zerolatency", 0);
    av_opt_set(venc->priv_data, "profile", profileName(settings.profile), 0);
    frameTicks = 100;
    if (int r = avcodec_open2(venc.get(), codec, nullptr); r < 0) {
      return errorFromCode(r, "cannot start the H.264 encoder", MediaErrorKind::Unsupported);
    }
    vst = avformat_new_stream(out, nullptr);
    if (!vst) return mediaError(MediaErrorKind::TooLarge, "out of memory");
    vst->time_base = venc->time_base;
    vst->avg_frame_rate = venc->framerate;
    avcodec_parameters_from_context(vst->codecpar, venc.get());
    // The rotation is stored as stream side data, not applied to the pixels. It has to be attached
    // before open writes the header. The stream owns the memory.
    if (!settings.transform.isIdentity()) {
      auto* side = reinterpret_cast<std::int32_t*>(
          av_stream_new_side_data(vst, AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
      if (!side) return mediaError(MediaErrorKind::TooLarge, "out of memory");
      displayMatrixFromTransform(settings.transform, side);
    }
    vframe = makeFrame();
    vframe->format = venc->pix_fmt;
    vframe->width = venc->width;
    vframe->height = venc->height;
    if (av_frame_get_buffer(vframe.get(), 0) < 0) {
      return mediaError(MediaErrorKind::TooLarge, "out of memory");
    }
    return {};
  }

  MediaStatus openAudio() {
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_AAC);
    if (!codec) return mediaError(MediaErrorKind::Unsupported, "no AAC encoder");
    aenc.reset(avcodec_alloc_context3(codec));
    aenc->sample_fmt = AV_SAMPLE_FMT_FLTP;
    aenc->sample_rate = std::clamp(settings.audioSampleRate, 8000, 96000);
    av_channel_layout_default(&aenc->ch_layout, std::clamp(settings.audioChannels, 1, 2));
    // The setting is per channel, so the total is multiplied by the clamped channel count: 64,000
    // with two channels gives 128,000 bits per second.
    aenc->bit_rate = static_cast<std::int64_t>(std::max(settings.audioBitRatePerChannel, 8000)) *
                     aenc->ch_layout.nb_channels;
    aenc->time_base = AVRational{1, aenc->sample_rate};
    if (out->oformat->flags & AVFMT_GLOBALHEADER) aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (int r = avcodec_open2(aenc.get(), codec, nullptr); r < 0) {
      return errorFromCode(r, "cannot start the AAC encoder", MediaErrorKind::Unsupported);
    }
    ast = avformat_new_stream(out, nullptr);
    if (!ast) return mediaError(MediaErrorKind::TooLarge, "out of memory");
    ast->time_base = aenc->time_base;
    avcodec_parameters_from_context(ast->codecpar, aenc.get());
    // frame_size is known only once the encoder is open, so the FIFO and the reusable frame are
    // made after avcodec_open2. The size given here is just a start; the FIFO grows when a write
    // needs more room.
    fifo = av_audio_fifo_alloc(aenc->sample_fmt, aenc->ch_layout.nb_channels, aenc->frame_size);
    aframe = makeFrame();
    aframe->format = aenc->sample_fmt;
    aframe->sample_rate = aenc->sample_rate;
    aframe->nb_samples = aenc->frame_size;
    av_channel_layout_copy(&aframe->ch_layout, &aenc->ch_layout);
    if (!fifo || av_frame_get_buffer(aframe.get(), 0) < 0) {
      return mediaError(MediaErrorKind::TooLarge, "out of memory");
    }
    return {};
  }

  // Takes packets until the encoder has no more for now. EAGAIN means that it wants more input and
  // EOF that it has been flushed; both are the normal way out. The one packet is reused, because
  // av_interleaved_write_frame takes over its contents and leaves it blank.
  MediaStatus drain(AVCodecContext* enc, AVStream* st) {
    for (;;) {
      const int r = avcodec_receive_packet(enc, packet.get());
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return {};
      if (r < 0) return errorFromCode(r, "encoding failed", MediaErrorKind::Io);
      packet->stream_index = st->index;
      // Without a duration the muxer gives the last sample none, and the file ends a frame
      // early.
      if (enc == venc.get()) packet->duration = frameTicks;
      // The muxer may replace the stream's time base when the header is written, so the conversion
      // reads it here and not earlier. If 1/3000 became 1/12000, a duration of 100 ticks would
      // turn into 400. The duration must be set before this call to be converted too.
      av_packet_rescale_ts(packet.get(), enc->time_base, st->time_base);
      const int w = av_interleaved_write_frame(out, packet.get());
      if (w < 0) return errorFromCode(w, "cannot write the movie file", MediaErrorKind::Io);
    }
  }

  // A null frame starts the flush: the encoder then gives out the frames it was holding back, and
  // drain runs until EOF. sendAudio works the same way.
  MediaStatus sendVideo(const AVFrame* frame) {
    if (int r = avcodec_send_frame(venc.get(), frame); r < 0) {
      return errorFromCode(r, "encoding failed", MediaErrorKind::Io);
    }
    return drain(venc.get(), vst);
  }

  MediaStatus sendAudio(const AVFrame* frame) {
    if (int r = avcodec_send_frame(aenc.get(), frame); r < 0) {
      return errorFromCode(r, "encoding failed", MediaErrorKind::Io);
    }
    return drain(aenc.get(), ast);
  }

  // Scales source planes of srcW × srcH into vframe under the scaling mode.
  MediaStatus scaleInto(const std::uint8_t* const src[4], const int srcStride[4], int srcW,
                        int srcH, AVPixelFormat srcFormat, bool packed) {
    if (srcW <= 0 || srcH <= 0 || srcW > MediaLimits::kMaxVideoSide ||
        srcH > MediaLimits::kMaxVideoSide) {
      return mediaError(MediaErrorKind::TooLarge, "picture size out of range");
    }
    // The encoder may still hold a reference to the previous picture's buffers. This call gives
    // vframe new ones in that case, so that drawing does not alter a picture waiting to be
    // encoded.
    if (av_frame_make_writable(vframe.get()) < 0) {
      return mediaError(MediaErrorKind::TooLarge, "out of memory");
    }
    const int W = vframe->width, H = vframe->height;
    const std::uint8_t* in[4] = {src[0], src[1], src[2], src[3]};
    int inW = srcW, inH = srcH;
    int dx = 0, dy = 0, dw = W, dh = H;
    const double srcAspect = static_cast<double>(srcW) / srcH;
    const double dstAspect = static_cast<double>(W) / H;
    // Cropping only moves the start pointer and shrinks the input size; the stride stays that of
    // the full picture. The offset counts 4 bytes per pixel in a single plane, which is why packed
    // is required. For 1920 × 1080 into a square output, inW is 1080 and the start moves 420
    // pixels, or 1680 bytes.
    if (settings.scalingMode == VideoGravity::ResizeAspectFill && packed) {
      // Crop the centre of the source to the output's aspect.
      if (srcAspect > dstAspect) {
        inW = std::max(1, static_cast<int>(std::lround(srcH * dstAspect)));
        in[0] = src[0] + static_cast<std::ptrdiff_t>((srcW - inW) / 2) * 4;
      } else if (srcAspect < dstAspect) {
        inH = std::max(1, static_cast<int>(std::lround(srcW / dstAspect)));
        in[0] = src[0] + static_cast<std::ptrdiff_t>((srcH - inH) / 2) * srcStride[0];
      }
    } else if (settings.scalingMode == VideoGravity::ResizeAspect) {
      if (srcAspect > dstAspect) {
        dh = even(static_cast<int>(std::lround(W / srcAspect)));
        dy = ((H - dh) / 2) & ~1;
      } else if (srcAspect < dstAspect) {
        dw = even(static_cast<int>(std::lround(H * srcAspect)));
        dx = ((W - dw) / 2) & ~1;
      }
      if (dw != W || dh != H) fillBlack();
    }
    // The cached context is reused while sizes and formats stay the same and rebuilt when they
    // change, so the source size may vary from picture to picture.
    sws = sws_getCachedContext(sws, inW, inH, srcFormat, dw, dh, AV_PIX_FMT_YUV420P, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!sws) return mediaError(MediaErrorKind::Unsupported, "cannot convert the picture");
    std::uint8_t* dst[4] = {vframe->data[0] + dy * vframe->linesize[0] + dx,
                            vframe->data[1] + (dy / 2) * vframe->linesize[1] + dx / 2,
                            vframe->data[2] + (dy / 2) * vframe->linesize[2] + dx / 2, nullptr};
    sws_scale(sws, in, srcStride, 0, inH, dst, vframe->linesize);
    return {};
  }

  // Luma 16 with chroma 128 is black in the limited range that openVideo declares. The frame is
  // reused, so without this the bars could show what an earlier picture left there.
  void fillBlack() {
    for (int y = 0; y < vframe->height; ++y) {
      std::fill_n(vframe->data[0] + y * vframe->linesize[0], vframe->width, 16);
    }
    for (int p = 1; p <= 2; ++p) {
      for (int y = 0; y < vframe->height / 2; ++y) {
        std::fill_n(vframe->data[p] + y * vframe->linesize[p], vframe->width / 2, 128);
      }
    }
  }

  // Expects scaleInto to have filled vframe and tooEarly to have accepted the same time. The count
  // and the last time stamp move on before the send, so they include a picture whose encoding then
  // fails.
  MediaStatus encodeScaled(double time) {
    const std::int64_t pts = std::llround(time * venc->time_base.den / venc->time_base.num);
    vframe->pts = pts;
    lastVideoPts = pts;
    ++videoFrames;
    return sendVideo(vframe.get());
  }

  // Compares rounded ticks rather than seconds, because the encoder needs strictly rising time
  // stamps. In a 1/3000 base, 0.5 s and 0.5001 s both round to 1500, so the second is dropped.
  bool tooEarly(double time) const {
    if (time < 0) return true;
    const std::int64_t pts = std::llround(time * venc->time_base.den / venc->time_base.num);
    return lastVideoPts != AV_NOPTS_VALUE && pts <= lastVideoPts;
  }

  // Keeps the current resampler while format, rate and layout match the last call. The layout is
  // copied for that comparison, as the caller's may not outlive the call. On failure swr is left
  // null, so the next call tries again.
  MediaStatus ensureResampler(int format, int rate, const AVChannelLayout* layout) {
    if (swr && format == swrFormat && rate == swrRate &&
        av_channel_layout_compare(layout, &swrLayout) == 0)
      return {};
    swr_free(&swr);
    if (swr_alloc_set_opts2(&swr, &aenc->ch_layout, aenc->sample_fmt, aenc->sample_rate,
                            const_cast<AVChannelLayout*>(layout),
                            static_cast<AVSampleFormat>(format), rate, 0, nullptr) < 0 ||
        swr_init(swr) < 0) {
      swr_free(&swr);
      return mediaError(MediaErrorKind::Unsupported, "cannot convert the audio");
    }
    swrFormat = format;
    swrRate = rate;
    av_channel_layout_uninit(&swrLayout);
    av_channel_layout_copy(&swrLayout, layout);
    return {};
  }

  // Sends full frames while the FIFO has enough samples; only a flush sends a shorter last one.
  // With a frame size of 1024 and 2500 samples waiting, two frames go out and 452 samples stay
  // until more arrive or finish flushes them. Time stamps advance by the samples sent, which keeps
  // the audio free of gaps.
  MediaStatus writeFifoFrames(bool flushing) {
    const int size = aenc->frame_size;
    while (av_audio_fifo_size(fifo) >= size || (flushing && av_audio_fifo_size(fifo) > 0)) {
      const int n = std::min(size, av_audio_fifo_size(fifo));
      if (av_frame_make_writable(aframe.get()) < 0) {
        return mediaError(MediaErrorKind::TooLarge, "out of memory");
      }
      aframe->nb_samples = n;
      av_audio_fifo_read(fifo, reinterpret_cast<void**>(aframe->data), n);
      aframe->pts = audioNextPts;
      audioNextPts += n;
      audioSamples += n;
      if (auto s = sendAudio(aframe.get()); !s) return s;
    }
    // A short last frame leaves its own count in aframe. The full size is put back because
    // av_frame_make_writable allocates by this field.
    aframe->nb_samples = size;
    return {};
  }

  // Null data with 0 frames draws out what the resampler still holds; finish uses it that way. The
  // capacity is an upper bound that includes such held samples, so the converted count can be
  // smaller.
  MediaStatus pushConverted(const std::uint8_t* const* data, int frames) {
    const int capacity = swr_get_out_samples(swr, frames);
    if (capacity <= 0) return {};
    std::uint8_t** buffers = nullptr;
    if (av_samples_alloc_array_and_samples(&buffers, nullptr, aenc->ch_layout.nb_channels, capacity,
                                           aenc->sample_fmt, 0) < 0) {
      return mediaError(MediaErrorKind::TooLarge, "out of memory");
    }
    const int got =
        swr_convert(swr, buffers, capacity, const_cast<const std::uint8_t**>(data), frames);
    MediaStatus status;
    if (got > 0 && av_audio_fifo_write(fifo, reinterpret_cast<void**>(buffers), got) < got) {
      status = mediaError(MediaErrorKind::TooLarge, "out of memory");
    }
    // One block holds the samples of all channels, and buffers[0] points to its start. It has to
    // be freed before the pointer array, and both go before the status is looked at.
    av_freep(&buffers[0]);
    av_freep(&buffers);
    if (!status) return status;
    return writeFifoFrames(false);
  }
};

Mp4Encoder::Mp4Encoder(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Mp4Encoder::~Mp4Encoder() = default;

// The encoders are opened before the file, so settings they reject leave the output path
// untouched. The streams must also exist before the header is written, as the header describes
// them.
MediaExpected<std::unique_ptr<Mp4Encoder>> Mp4Encoder::open(const std::string& path,
                                                            const VideoWriterSettings& settings) {
  ensureInitialised();
  if (settings.hasVideo &&
      (settings.width < 2 || settings.height < 2 || settings.width > MediaLimits::kMaxVideoSide ||
       settings.height > MediaLimits::kMaxVideoSide)) {
    return mediaError(MediaErrorKind::TooLarge, "output size out of range");
  }
  if (!settings.hasVideo && !settings.hasAudio) {
    return mediaError(MediaErrorKind::Unsupported, "neither video nor audio to write");
  }
  auto impl = std::make_unique<Impl>();
  impl->settings = settings;
  // With the explicit prefix, a colon in the path is not taken for the end of a protocol name.
  const std::string url = "file:" + path;
  if (int r = avformat_alloc_output_context2(&impl->out, nullptr, "mp4", nullptr); r < 0) {
    return errorFromCode(r, "cannot make the movie file", MediaErrorKind::Unsupported);
  }
  impl->out->url = av_strdup(url.c_str());
  if (settings.hasVideo) {
    if (auto s = impl->openVideo(); !s) return s.error();
  }
  if (settings.hasAudio) {
    if (auto s = impl->openAudio(); !s) return s.error();
  }
  AVDictionary* ioOptions = nullptr;
  av_dict_set(&ioOptions, "protocol_whitelist", "file", 0);
  const int opened = avio_open2(&impl->out->pb, url.c_str(), AVIO_FLAG_WRITE, nullptr, &ioOptions);
  av_dict_free(&ioOptions);
  if (opened < 0) return errorFromCode(opened, "cannot write the movie file", MediaErrorKind::Io);
  // Set as soon as the file is open, so that a failure while writing the header still closes it in
  // the destructor.
  impl->ioOpen = true;
  AVDictionary* muxOptions = nullptr;
  if (settings.optimizeForNetworkUse) av_dict_set(&muxOptions, "movflags", "+faststart", 0);
  const int header = avformat_write_header(impl->out, &muxOptions);
  av_dict_free(&muxOptions);
  if (header < 0) return errorFromCode(header, "cannot write the movie file", MediaErrorKind::Io);
  return std::unique_ptr<Mp4Encoder>(new Mp4Encoder(std::move(impl)));
}

MediaStatus Mp4Encoder::encodePicture(const QImage& picture, double time) {
  // Without a video encoder, or for a picture that comes too early, this reports success and
  // encodes nothing. A caller can tell from videoFramesWritten, which does not move.
  if (!impl_->venc || impl_->tooEarly(time)) return {};
  QImage bgra = picture;
  // These three formats hold a pixel as B, G, R and a fourth byte in little-endian memory, which
  // is what AV_PIX_FMT_BGRA reads. They are used as they are, and the QImage copy above shares its
  // pixels; other formats are converted first.
  if (bgra.format() != QImage::Format_ARGB32 &&
      bgra.format() != QImage::Format_ARGB32_Premultiplied &&
      bgra.format() != QImage::Format_RGB32) {
    bgra = bgra.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  }
  const std::uint8_t* planes[4] = {bgra.constBits(), nullptr, nullptr, nullptr};
  const int strides[4] = {static_cast<int>(bgra.bytesPerLine()), 0, 0, 0};
  if (auto s =
          impl_->scaleInto(planes, strides, bgra.width(), bgra.height(), AV_PIX_FMT_BGRA, true);
      !s)
    return s;
  return impl_->encodeScaled(time);
}

MediaStatus Mp4Encoder::encodeFrame(const AVFrame* frame, double time) {
  if (!impl_->venc || impl_->tooEarly(time)) return {};
  if (auto s = impl_->scaleInto(frame->data, frame->linesize, frame->width, frame->height,
                                static_cast<AVPixelFormat>(frame->format), false);
      !s)
    return s;
  return impl_->encodeScaled(time);
}

MediaStatus Mp4Encoder::encodeSamples(const std::uint8_t* const* data, int frames, int format,
                                      int rate, const AVChannelLayout* layout, double time) {
  Impl& m = *impl_;
  if (!m.aenc || frames <= 0 || rate <= 0) return {};
  if (auto s = m.ensureResampler(format, rate, layout); !s) return s;
  // Only the first block's time counts. A start of 1.5 s at 44,100 Hz gives time stamp 66,150. A
  // start of -0.5 s gives 0, and at an input rate of 48,000 the first 24,000 samples are to be
  // dropped. The skip is in input samples because it is applied before resampling.
  if (m.audioNextPts == AV_NOPTS_VALUE) {
    m.audioNextPts = std::llround(std::max(0.0, time) * m.aenc->sample_rate);
    if (time < 0) m.audioSkip = static_cast<std::int64_t>(std::ceil(-time * rate));
  }
  // The skip may span several blocks. With 24,000 to drop and blocks of 1024, 23 blocks vanish
  // whole and the 24th loses its first 448 samples and passes on 576. In interleaved data one
  // pointer moves past the samples of all channels; in planar data each plane's pointer moves by
  // its own samples.
  if (m.audioSkip > 0) {
    const int bytesPerSample = av_get_bytes_per_sample(static_cast<AVSampleFormat>(format));
    const bool planar = av_sample_fmt_is_planar(static_cast<AVSampleFormat>(format));
    const int skip = static_cast<int>(std::min<std::int64_t>(m.audioSkip, frames));
    m.audioSkip -= skip;
    if (skip == frames) return {};
    const int channels = layout->nb_channels;
    const std::uint8_t* shifted[8] = {};
    const int planes = planar ? std::min(channels, 8) : 1;
    for (int p = 0; p < planes; ++p) {
      shifted[p] =
          data[p] + static_cast<std::ptrdiff_t>(skip) * bytesPerSample * (planar ? 1 : channels);
    }
    return m.pushConverted(shifted, frames - skip);
  }
  return m.pushConverted(data, frames);
}

// Empties each stage in the order the data flows, since a later stage cannot take more once it has
// been flushed. The trailer comes last because it indexes the packets written before it.
MediaStatus Mp4Encoder::finish() {
  Impl& m = *impl_;
  if (m.venc) {
    // A file that was set up for video but got no picture is an error, even if audio was written.
    if (m.videoFrames == 0) return mediaError(MediaErrorKind::Corrupt, "no video was written");
    if (auto s = m.sendVideo(nullptr); !s) return s;
  }
  if (m.aenc) {
    if (m.swr) {
      // What the resampler still holds.
      const int capacity = swr_get_out_samples(m.swr, 0);
      if (capacity > 0) {
        if (auto s = m.pushConverted(nullptr, 0); !s) return s;
      }
    }
    // If no audio ever arrived, there is no start time. Zero stands in for it, the FIFO has
    // nothing to send, and the encoder is still flushed.
    if (m.audioNextPts == AV_NOPTS_VALUE) m.audioNextPts = 0;
    if (auto s = m.writeFifoFrames(true); !s) return s;
    if (auto s = m.sendAudio(nullptr); !s) return s;
  }
  if (int r = av_write_trailer(m.out); r < 0) {
    return errorFromCode(r, "cannot finish the movie file", MediaErrorKind::Io);
  }
  // Buffered bytes may reach the disk only on closing, so a failure here means an incomplete file
  // and is reported. ioOpen is cleared on both paths, as the handle is gone either way.
  if (int r = avio_closep(&m.out->pb); r < 0) {
    m.ioOpen = false;
    return errorFromCode(r, "cannot finish the movie file", MediaErrorKind::Io);
  }
  m.ioOpen = false;
  return {};
}

std::int64_t Mp4Encoder::videoFramesWritten() const { return impl_->videoFrames; }
// Counts samples at the encoder's rate, after resampling: one second of 48,000 Hz input written at
// 44,100 Hz adds about 44,100.
std::int64_t Mp4Encoder::audioSamplesWritten() const { return impl_->audioSamples; }

}  // namespace ovra::platform::media::ffmpeg
