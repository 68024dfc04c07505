/*
 * Captures from the default microphone through Qt and delivers 16-bit chunks in the format the
 * caller asked for. start() opens the device in a format it supports and sets up a converter; each
 * readyRead signal then leads through readAvailable() and the converter to deliver(), which calls
 * the data handler. A handler may call stop() from inside a callback, so state is updated before
 * handlers run and they are called through local copies. Both stop() and a device failure end in
 * close().
 */
#include "platform/media/audio/QtAudioInput.h"

#if OVRA_HAVE_QT_MULTIMEDIA

#include <QAudioDevice>
#include <QAudioSource>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/media/audio/QtAudioFormats.h"

namespace ovra::platform::media {

struct QtAudioInput::Impl {
  // Receiver for the signal connections, so close() can cut just these and they also end when Impl
  // is destroyed.
  QObject context;
  QAudioDevice device;
  std::unique_ptr<QAudioSource> source;
  QIODevice* io = nullptr;
  std::unique_ptr<PcmResampler> converter;
  PcmLayout deviceLayout;
  // Raw device bytes not yet converted; between reads at most part of one frame remains.
  QByteArray pending;
  AudioFormat format;
  DataHandler onData;
  ErrorHandler onError;
  MainQueue* queue = nullptr;
  TimePoint startTime{};
  std::int64_t delivered = 0;

  void readAvailable();
  void deliver(std::vector<std::int16_t> samples);
  void close();
  void failed(MediaError error);
};

void QtAudioInput::Impl::readAvailable() {
  if (!io) return;
  pending.append(io->readAll());
  const int frameBytes = deviceLayout.bytesPerFrame();
  // Only whole frames are converted. With 4-byte frames, 10 pending bytes give 2 frames and leave
  // 2 bytes for the next read.
  const qsizetype frames = pending.size() / frameBytes;
  if (frames == 0) return;
  std::vector<std::int16_t> samples;
  auto status = converter->convert(reinterpret_cast<const std::uint8_t*>(pending.constData()),
                                   frames, samples);
  // Removed before delivery: a handler that calls stop() enters this method again and would
  // otherwise get the same samples twice.
  pending.remove(0, frames * frameBytes);
  if (!status) return failed(status.error());
  deliver(std::move(samples));
}

void QtAudioInput::Impl::deliver(std::vector<std::int16_t> samples) {
  if (samples.empty()) return;
  AudioChunk chunk;
  chunk.format = format;
  chunk.firstFrame = delivered;
  // Time follows from the frames delivered, not from when the signal came: at 8000 Hz, a chunk
  // after 4000 frames is stamped half a second past the start.
  chunk.time = startTime + format.durationOf(delivered);
  chunk.samples = std::move(samples);
  delivered += chunk.frames();
  // Calls a copy because the handler may stop the input, and close() then empties onData while the
  // call is still running.
  auto handler = onData;
  if (handler) handler(chunk);
}

void QtAudioInput::Impl::close() {
  if (source) {
    // Disconnects first, so the state change caused by stop() is not handled here as an event.
    QObject::disconnect(source.get(), nullptr, &context, nullptr);
    source->stop();
  }
  if (io) QObject::disconnect(io, nullptr, &context, nullptr);
  io = nullptr;
  source.reset();
  converter.reset();
  pending.clear();
  // onError is left in place, since failed() still needs it after closing.
  onData = {};
}

void QtAudioInput::Impl::failed(MediaError error) {
  Log::warning("Audio", "microphone stopped: " + error.message);
  close();
  // Taking the handler out means it runs at most once per start. The input is already closed by
  // then, so a stop() inside the handler does nothing.
  auto handler = std::exchange(onError, {});
  if (handler) handler(error);
}

QtAudioInput::QtAudioInput() : impl_(std::make_unique<Impl>()) {}

QtAudioInput::~QtAudioInput() { impl_->close(); }

std::string QtAudioInput::name() const {
  const QString description = impl_->device.description();
  return description.isEmpty() ? "Microphone" : description.toStdString();
}

bool QtAudioInput::deviceAvailable() {
  return QCoreApplication::instance() != nullptr && !QMediaDevices::audioInputs().isEmpty();
}

MediaStatus QtAudioInput::start(const AudioFormat& format, DataHandler onData,
                                ErrorHandler onError) {
  Impl& d = *impl_;
  if (d.source) return mediaError(MediaErrorKind::Refused, "audio input already running");
  if (!format.valid()) return mediaError(MediaErrorKind::Unsupported, "invalid audio format");
  if (!QCoreApplication::instance()) {
    return mediaError(MediaErrorKind::DeviceFailure, "no application for audio devices");
  }
  d.device = QMediaDevices::defaultAudioInput();
  if (d.device.isNull()) return mediaError(MediaErrorKind::NotFound, "no microphone");
  auto deviceFormat = qtaudio::chooseFormat(d.device, format);
  auto layout = deviceFormat ? qtaudio::layoutOf(*deviceFormat) : std::nullopt;
  if (!layout) return mediaError(MediaErrorKind::Unsupported, "microphone format unsupported");
  // Everything that can be refused is settled before the handlers are stored, so these early
  // returns leave the caller's handlers unstored and no device open.
  auto converter = PcmResampler::create(*layout, format);
  if (!converter) return converter.error();

  d.converter = std::move(*converter);
  d.deviceLayout = *layout;
  d.format = format;
  d.onData = std::move(onData);
  d.onError = std::move(onError);
  d.queue = &MainQueue::current();
  d.delivered = 0;
  d.source = std::make_unique<QAudioSource>(d.device, *deviceFormat);
  d.io = d.source->start();
  // The signals are connected further down, so a failure to open is reported through the return
  // value and not the error handler.
  if (!d.io || d.source->error() != QAudio::NoError) {
    d.close();
    return mediaError(MediaErrorKind::DeviceFailure, "microphone failed to start");
  }
  d.startTime = d.queue->now();
  QObject::connect(d.io, &QIODevice::readyRead, &d.context, [&d] { d.readAvailable(); });
  QObject::connect(d.source.get(), &QAudioSource::stateChanged, &d.context,
                   [&d](QAudio::State state) {
                     // Only a stop that carries an error is a failure; other state changes and
                     // error-free stops are ignored.
                     if (state != QAudio::StoppedState || !d.source) return;
                     if (d.source->error() == QAudio::NoError) return;
                     d.failed(mediaError(MediaErrorKind::DeviceFailure, "microphone failed"));
                   });
  return {};
}

void QtAudioInput::stop() {
  Impl& d = *impl_;
  if (!d.source) return;
  // Fetches what the device has already buffered, so the last samples reach the handler before
  // closing.
  d.readAvailable();
  // The read above may have closed the input, through a conversion error or a handler calling
  // stop(), and the converter is then gone.
  if (d.converter) {
    std::vector<std::int16_t> tail;
    if (d.converter->flush(tail)) d.deliver(std::move(tail));
  }
  d.onError = {};
  d.close();
}

// The source exists only between a successful start() and close(), so its presence is the running
// state.
bool QtAudioInput::isRunning() const { return impl_->source != nullptr; }

AudioFormat QtAudioInput::format() const { return impl_->format; }

// The count survives stop() and goes back to zero at the next start().
std::int64_t QtAudioInput::framesDelivered() const { return impl_->delivered; }

}  // namespace ovra::platform::media

#else  // no Qt Multimedia: the class exists and reports that no device does

namespace ovra::platform::media {

// An empty but complete type, which the defaulted destructor needs in order to destroy impl_.
struct QtAudioInput::Impl {};
QtAudioInput::QtAudioInput() = default;
QtAudioInput::~QtAudioInput() = default;
std::string QtAudioInput::name() const { return "Microphone"; }
bool QtAudioInput::deviceAvailable() { return false; }
// Fails with the same error as a system without a microphone, so callers need no separate case for
// this build.
MediaStatus QtAudioInput::start(const AudioFormat&, DataHandler, ErrorHandler) {
  return mediaError(MediaErrorKind::NotFound, "no microphone");
}
void QtAudioInput::stop() {}
bool QtAudioInput::isRunning() const { return false; }
AudioFormat QtAudioInput::format() const { return {}; }
std::int64_t QtAudioInput::framesDelivered() const { return 0; }

}  // namespace ovra::platform::media

#endif
