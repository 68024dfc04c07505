/*
 * Feeds 16-bit PCM to the speaker through a QAudioSink. start() opens the default device and sets
 * up a converter if its rate or channel count differs; write() then takes what fits, converts it
 * if needed, appends it to a pending buffer and pushes that into the sink's QIODevice. Frame
 * counts at the interface are in the caller's rate, byte counts inside are in the device's layout.
 * close() is the shared teardown for stop(), the destructor, a failed sink start and a device
 * error. Builds without Qt Multimedia get stubs that find no speaker.
 */
#include "platform/media/audio/QtAudioOutput.h"

#if OVRA_HAVE_QT_MULTIMEDIA

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QIODevice>
#include <QMediaDevices>
#include <QObject>
#include <algorithm>
#include <utility>

#include "platform/foundation/Log.h"
#include "platform/media/audio/QtAudioFormats.h"

namespace ovra::platform::media {

struct QtAudioOutput::Impl {
  QObject context;
  QAudioDevice device;
  std::unique_ptr<QAudioSink> sink;
  // Belongs to the sink, so it must not be used or deleted once the sink is gone.
  QIODevice* io = nullptr;
  std::unique_ptr<PcmResampler> converter;  // only when the device wants another layout
  PcmLayout deviceLayout;
  QByteArray pending;  // converted bytes the device did not take yet
  AudioFormat format;
  ErrorHandler onError;
  MainQueue* queue = nullptr;
  // In the caller's frames, counted when write() accepts them, even if some bytes still wait in
  // pending.
  std::int64_t written = 0;
  double volume = 1.0;
  bool paused = false;
  // Posted work holds its own copy of the pointer, so it can read the flag after Impl is gone and
  // then leave its dangling reference alone.
  std::shared_ptr<bool> alive = std::make_shared<bool>(true);

  ~Impl() { *alive = false; }
  void pushPending();
  std::int64_t deviceFreeBytes() const;
  void close();
};

// The sink may take only part of the buffer. The rest stays at the front and goes out first on the
// next write(), which keeps the samples in order.
void QtAudioOutput::Impl::pushPending() {
  if (!io || pending.isEmpty()) return;
  const qint64 taken = io->write(pending);
  if (taken > 0) pending.remove(0, taken);
}

std::int64_t QtAudioOutput::Impl::deviceFreeBytes() const {
  if (!sink) return 0;
  // Pending bytes will use sink space too, so they count as taken: 1000 free with 300 pending
  // leaves 700, and 300 free with 1000 pending gives 0.
  return std::max<std::int64_t>(0, sink->bytesFree() - pending.size());
}

void QtAudioOutput::Impl::close() {
  if (sink) {
    // Disconnected before stop(), so the state change that stop() causes cannot re-enter the error
    // handler.
    QObject::disconnect(sink.get(), nullptr, &context, nullptr);
    sink->stop();
  }
  io = nullptr;
  sink.reset();
  converter.reset();
  pending.clear();
  paused = false;
}

QtAudioOutput::QtAudioOutput() : impl_(std::make_unique<Impl>()) {}

QtAudioOutput::~QtAudioOutput() { impl_->close(); }

std::string QtAudioOutput::name() const {
  const QString description = impl_->device.description();
  return description.isEmpty() ? "Speaker" : description.toStdString();
}

bool QtAudioOutput::deviceAvailable() {
  return QCoreApplication::instance() != nullptr && !QMediaDevices::audioOutputs().isEmpty();
}

MediaStatus QtAudioOutput::start(const AudioFormat& format) {
  Impl& d = *impl_;
  if (d.sink) return mediaError(MediaErrorKind::Refused, "audio output already running");
  if (!format.valid()) return mediaError(MediaErrorKind::Unsupported, "invalid audio format");
  if (!QCoreApplication::instance()) {
    return mediaError(MediaErrorKind::DeviceFailure, "no application for audio devices");
  }
  // Asked on each start, so a new system default is picked up by the next start and not by a
  // running one.
  d.device = QMediaDevices::defaultAudioOutput();
  if (d.device.isNull()) return mediaError(MediaErrorKind::NotFound, "no speaker");
  auto deviceFormat = qtaudio::chooseFormat(d.device, format);
  auto layout = deviceFormat ? qtaudio::layoutOf(*deviceFormat) : std::nullopt;
  // Samples go to the device as int16 with or without the converter, so no other sample type can
  // be served.
  if (!layout || layout->sampleFormat != PcmSampleFormat::S16) {
    return mediaError(MediaErrorKind::Unsupported, "speaker format unsupported");
  }
  d.converter.reset();
  if (layout->sampleRate != format.sampleRate || layout->channels != format.channels) {
    auto converter =
        PcmResampler::create({PcmSampleFormat::S16, format.sampleRate, format.channels},
                             {layout->sampleRate, layout->channels});
    if (!converter) return converter.error();
    d.converter = std::move(*converter);
  }
  d.deviceLayout = *layout;
  d.format = format;
  d.queue = &MainQueue::current();
  d.written = 0;
  d.paused = false;
  d.sink = std::make_unique<QAudioSink>(d.device, *deviceFormat);
  // Set before the sink starts, so the first samples already play at a volume chosen while
  // stopped.
  d.sink->setVolume(static_cast<float>(d.volume));
  d.io = d.sink->start();
  if (!d.io || d.sink->error() != QAudio::NoError) {
    d.close();
    return mediaError(MediaErrorKind::DeviceFailure, "speaker failed to start");
  }
  // Connected only after a successful start, so a failure to start is reported by the return value
  // alone and not by onError as well.
  QObject::connect(d.sink.get(), &QAudioSink::stateChanged, &d.context, [&d](QAudio::State) {
    if (!d.sink) return;
    const QAudio::Error error = d.sink->error();
    // An underrun only means the caller wrote too slowly; the sink stays open and later writes go
    // on.
    if (error == QAudio::NoError || error == QAudio::UnderrunError) return;
    Log::warning("Audio", "speaker stopped");
    d.close();
    if (!d.onError) return;
    // Posted rather than called here, so the handler runs outside the sink's signal. It is looked
    // up when the work runs, so a handler replaced in between gets the call.
    d.queue->post([alive = d.alive, &d] {
      if (*alive && d.onError) {
        d.onError(mediaError(MediaErrorKind::DeviceFailure, "speaker failed"));
      }
    });
  });
  return {};
}

std::int64_t QtAudioOutput::write(const std::int16_t* samples, std::int64_t frames) {
  Impl& d = *impl_;
  if (!d.io || frames <= 0 || samples == nullptr) return 0;
  // Leftovers go first, which may empty the buffer before the free space is measured.
  d.pushPending();
  const std::int64_t take = std::min(frames, freeFrames());
  if (take <= 0) return 0;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(samples);
  if (d.converter) {
    std::vector<std::int16_t> converted;
    if (!d.converter->convert(bytes, take, converted)) return 0;
    d.pending.append(reinterpret_cast<const char*>(converted.data()),
                     static_cast<qsizetype>(converted.size() * sizeof(std::int16_t)));
  } else {
    d.pending.append(reinterpret_cast<const char*>(bytes),
                     static_cast<qsizetype>(take * d.format.bytesPerFrame()));
  }
  d.pushPending();
  d.written += take;
  // May be less than frames, even 0 when the buffer is full; the caller has to offer the rest
  // again.
  return take;
}

std::int64_t QtAudioOutput::freeFrames() const {
  const Impl& d = *impl_;
  if (!d.sink) return 0;
  // With 4800 device frames free at 48 kHz and a caller at 8 kHz, this gives 4800 * 8000 / 48000 =
  // 800 frames.
  const std::int64_t deviceFrames = d.deviceFreeBytes() / d.deviceLayout.bytesPerFrame();
  // In the caller's rate; rounded down so the converted data always fit.
  return deviceFrames * d.format.sampleRate / d.deviceLayout.sampleRate;
}

std::int64_t QtAudioOutput::playedFrames() const {
  const Impl& d = *impl_;
  if (!d.sink) return 0;
  const std::int64_t played = d.sink->processedUSecs() * d.format.sampleRate / 1'000'000;
  // 500,000 µs at 8 kHz is 4000 frames. The cap keeps queuedFrames() from going negative while the
  // sink runs.
  return std::min(played, d.written);
}

std::int64_t QtAudioOutput::queuedFrames() const { return impl_->written - playedFrames(); }

void QtAudioOutput::pause() {
  if (!impl_->sink || impl_->paused) return;
  impl_->sink->suspend();
  impl_->paused = true;
}

void QtAudioOutput::resume() {
  if (!impl_->sink || !impl_->paused) return;
  impl_->sink->resume();
  impl_->paused = false;
}

bool QtAudioOutput::isPaused() const { return impl_->paused; }

void QtAudioOutput::stop() { impl_->close(); }

bool QtAudioOutput::isRunning() const { return impl_->sink != nullptr; }

void QtAudioOutput::setVolume(double volume) {
  impl_->volume = std::clamp(volume, 0.0, 1.0);
  if (impl_->sink) impl_->sink->setVolume(static_cast<float>(impl_->volume));
}

double QtAudioOutput::volume() const { return impl_->volume; }

AudioFormat QtAudioOutput::format() const { return impl_->format; }

void QtAudioOutput::setErrorHandler(ErrorHandler handler) { impl_->onError = std::move(handler); }

}  // namespace ovra::platform::media

#else  // no Qt Multimedia: the class exists and reports that no device does

namespace ovra::platform::media {

// The type must still be complete for unique_ptr to destroy it. impl_ stays null in this branch,
// so no stub may touch it.
struct QtAudioOutput::Impl {};
QtAudioOutput::QtAudioOutput() = default;
QtAudioOutput::~QtAudioOutput() = default;
std::string QtAudioOutput::name() const { return "Speaker"; }
bool QtAudioOutput::deviceAvailable() { return false; }
MediaStatus QtAudioOutput::start(const AudioFormat&) {
  return mediaError(MediaErrorKind::NotFound, "no speaker");
}
std::int64_t QtAudioOutput::write(const std::int16_t*, std::int64_t) { return 0; }
std::int64_t QtAudioOutput::freeFrames() const { return 0; }
std::int64_t QtAudioOutput::queuedFrames() const { return 0; }
std::int64_t QtAudioOutput::playedFrames() const { return 0; }
void QtAudioOutput::pause() {}
void QtAudioOutput::resume() {}
bool QtAudioOutput::isPaused() const { return false; }
void QtAudioOutput::stop() {}
bool QtAudioOutput::isRunning() const { return false; }
void QtAudioOutput::setVolume(double) {}
double QtAudioOutput::volume() const { return 1.0; }
AudioFormat QtAudioOutput::format() const { return {}; }
void QtAudioOutput::setErrorHandler(ErrorHandler) {}

}  // namespace ovra::platform::media

#endif
