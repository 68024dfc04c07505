/*
 * Runs a camera on a detached thread and passes its pictures to the main queue. startStreaming()
 * opens and configures the device on the calling thread, so setup errors come back directly, and
 * then starts run(), which waits for a filled buffer, converts it, gives the buffer back and hands
 * over the picture. Thread and device share one Stream: the stop flag is atomic, the waiting
 * picture is guarded by a mutex, and the sink and deliver belong to the main queue. Stopping drops
 * the device's reference, and the Stream's destructor releases the camera once the last reference
 * goes.
 */
#include "platform/media/capture/V4l2CaptureDevice.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QImage>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/media/MediaLimits.h"

extern "C" {
#include <libswscale/swscale.h>
}

namespace ovra::platform::media {
namespace {

// Repeats a call that a signal interrupted. Other failures return with errno intact, which run()
// relies on to recognise EAGAIN.
int xioctl(int fd, unsigned long request, void* arg) {
  for (;;) {
    const int r = ::ioctl(fd, request, arg);
    if (r >= 0 || errno != EINTR) return r;
  }
}

bool canStream(int fd, std::string* name) {
  v4l2_capability cap{};
  if (xioctl(fd, VIDIOC_QUERYCAP, &cap) < 0) return false;
  // capabilities describes the whole physical device, device_caps just this node. One camera can
  // have several nodes, and without this choice one that carries no pictures could pass as a
  // camera.
  const std::uint32_t caps =
      (cap.capabilities & V4L2_CAP_DEVICE_CAPS) ? cap.device_caps : cap.capabilities;
  if (!(caps & V4L2_CAP_VIDEO_CAPTURE) || !(caps & V4L2_CAP_STREAMING)) return false;
  if (name) *name = reinterpret_cast<const char*>(cap.card);
  return true;
}

}  // namespace

// One capture run: owned by its thread, which tears the device down when told to stop.
struct V4l2CaptureDevice::Stream {
  struct Buffer {
    // MAP_FAILED marks a buffer not mapped yet, so the destructor can clean up after an open()
    // that stopped halfway.
    void* start = MAP_FAILED;
    std::size_t length = 0;
  };
  int fd = -1;
  std::vector<Buffer> buffers;
  std::uint32_t pixelFormat = 0;
  int width = 0, height = 0, bytesPerLine = 0;
  QSize outSize;
  std::atomic<bool> stop{false};
  MainQueue* main = nullptr;
  Sink sink;  // used on the main queue only
  // The newest converted picture not yet taken by the main queue.
  std::mutex pendingMutex;
  std::optional<QImage> pending;
  // True while a task for pending is on the main queue, so at most one waits there.
  bool posted = false;

  // Streaming is switched off before the buffers are unmapped, so the driver has let go of them,
  // and the descriptor is closed last. This also runs after a failed open().
  ~Stream() {
    if (fd >= 0) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      xioctl(fd, VIDIOC_STREAMOFF, &type);
      for (auto& b : buffers) {
        if (b.start != MAP_FAILED) ::munmap(b.start, b.length);
      }
      ::close(fd);
    }
  }

  // The order is fixed by the driver interface: format, then buffers, then mapping and queueing
  // each one, then stream on. An error just returns; what was acquired by then is released by the
  // destructor.
  MediaStatus open(const std::string& path, QSize size) {
    // Non-blocking mode makes taking a buffer fail with EAGAIN instead of hanging, which would
    // keep the thread from seeing stop. O_CLOEXEC keeps child processes from inheriting the
    // camera.
    fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return mediaError(MediaErrorKind::DeviceFailure, "cannot open the camera");
    if (!canStream(fd, nullptr)) return mediaError(MediaErrorKind::DeviceFailure, "not a camera");
    v4l2_format fmt{};
    fmt.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    fmt.fmt.pix.width = static_cast<std::uint32_t>(size.width());
    fmt.fmt.pix.height = static_cast<std::uint32_t>(size.height());
    fmt.fmt.pix.field = V4L2_FIELD_ANY;
    bool set = false;
    // YUYV is tried first, as it needs no JPEG decoding. A driver may report success yet
    // substitute another pixel format, hence the comparison after the call.
    for (std::uint32_t pf : {V4L2_PIX_FMT_YUYV, V4L2_PIX_FMT_MJPEG}) {
      fmt.fmt.pix.pixelformat = pf;
      if (xioctl(fd, VIDIOC_S_FMT, &fmt) == 0 && fmt.fmt.pix.pixelformat == pf) {
        set = true;
        break;
      }
    }
    if (!set) return mediaError(MediaErrorKind::Unsupported, "the camera has no usable format");
    pixelFormat = fmt.fmt.pix.pixelformat;
    // The driver may grant another size than the one asked for. These are its real values, and
    // convert() scales from them to outSize.
    width = static_cast<int>(fmt.fmt.pix.width);
    height = static_cast<int>(fmt.fmt.pix.height);
    bytesPerLine = static_cast<int>(fmt.fmt.pix.bytesperline);
    if (width <= 0 || height <= 0 || width > MediaLimits::kMaxVideoSide ||
        height > MediaLimits::kMaxVideoSide) {
      return mediaError(MediaErrorKind::Unsupported, "the camera has no usable format");
    }
    // YUYV takes two bytes per pixel, so a 640 pixel line without a reported stride counts as 1280
    // bytes. The MJPEG path does not use the stride.
    if (bytesPerLine <= 0) bytesPerLine = width * 2;
    v4l2_requestbuffers req{};
    req.count = 4;
    req.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    req.memory = V4L2_MEMORY_MMAP;
    // The driver may change the count. At least two are needed, so that it can fill one while
    // convert() reads another.
    if (xioctl(fd, VIDIOC_REQBUFS, &req) < 0 || req.count < 2) {
      return mediaError(MediaErrorKind::DeviceFailure, "the camera gives no buffers");
    }
    buffers.resize(req.count);
    for (std::uint32_t i = 0; i < req.count; ++i) {
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      buf.index = i;
      if (xioctl(fd, VIDIOC_QUERYBUF, &buf) < 0) {
        return mediaError(MediaErrorKind::DeviceFailure, "the camera gives no buffers");
      }
      buffers[i].length = buf.length;
      buffers[i].start =
          ::mmap(nullptr, buf.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, buf.m.offset);
      // A buffer can be filled only after it has been queued, so all of them are handed to the
      // driver before streaming starts.
      if (buffers[i].start == MAP_FAILED || xioctl(fd, VIDIOC_QBUF, &buf) < 0) {
        return mediaError(MediaErrorKind::DeviceFailure, "the camera gives no buffers");
      }
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (xioctl(fd, VIDIOC_STREAMON, &type) < 0) {
      return mediaError(MediaErrorKind::DeviceFailure, "the camera does not start");
    }
    return {};
  }

  // Returns a picture of outSize that owns its pixels, or a null one when the data can't be used,
  // which makes run() drop that frame. Both formats are stretched to outSize, whatever the
  // camera's aspect ratio. sws belongs to run() and is passed by reference because the scaler may
  // be replaced here.
  QImage convert(const std::uint8_t* data, std::size_t used, SwsContext*& sws) const {
    if (pixelFormat == V4L2_PIX_FMT_MJPEG) {
      QImage decoded = QImage::fromData(data, static_cast<int>(used), "JPEG");
      if (decoded.isNull()) return decoded;
      return decoded.scaled(outSize, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
          .convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // Guards the scaler against reading past a partly filled buffer: 640x480 with a stride of 1280
    // needs 614400 bytes.
    if (used < static_cast<std::size_t>(bytesPerLine) * height) return QImage();
    QImage out(outSize, QImage::Format_ARGB32_Premultiplied);
    // Reuses the scaler while sizes and formats stay the same. BGRA bytes are Qt's ARGB32 on a
    // little-endian machine, and as YUYV has no alpha the result is opaque, so premultiplying
    // would change nothing.
    sws = sws_getCachedContext(sws, width, height, AV_PIX_FMT_YUYV422, outSize.width(),
                               outSize.height(), AV_PIX_FMT_BGRA, SWS_BILINEAR, nullptr, nullptr,
                               nullptr);
    if (!sws) return QImage();
    const std::uint8_t* src[4] = {data, nullptr, nullptr, nullptr};
    const int srcStride[4] = {bytesPerLine, 0, 0, 0};
    std::uint8_t* dst[4] = {out.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(out.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, src, srcStride, 0, height, dst, dstStride);
    return out;
  }

  // The shared pointer is taken by value, so the Stream outlives stopStreaming() until this loop
  // ends.
  static void run(std::shared_ptr<Stream> self) {
    SwsContext* sws = nullptr;
    while (!self->stop) {
      pollfd p{self->fd, POLLIN, 0};
      // The 100 ms timeout bounds how long a stop goes unnoticed when the camera sends nothing.
      const int ready = ::poll(&p, 1, 100);
      if (ready < 0 && errno != EINTR) break;
      if (ready <= 0) continue;
      v4l2_buffer buf{};
      buf.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buf.memory = V4L2_MEMORY_MMAP;
      if (xioctl(self->fd, VIDIOC_DQBUF, &buf) < 0) {
        // The wake-up brought no finished buffer, which is no failure.
        if (errno == EAGAIN) continue;
        self->failed();
        break;
      }
      QImage picture;
      if (buf.index < self->buffers.size()) {
        picture = self->convert(static_cast<const std::uint8_t*>(self->buffers[buf.index].start),
                                buf.bytesused, sws);
      }
      // The buffer goes back after convert() has read it, since the driver may overwrite it from
      // here on. It goes back even when no picture came of it, or the driver would run out of
      // buffers.
      xioctl(self->fd, VIDIOC_QBUF, &buf);
      if (!picture.isNull()) self->hand(std::move(picture));
    }
    sws_freeContext(sws);
  }

  // Called on the capture thread. If three pictures arrive while the main queue is busy, the first
  // posts a task, the other two replace pending, and the task delivers the third.
  void hand(QImage picture) {
    std::lock_guard lock(pendingMutex);
    pending = std::move(picture);
    if (posted) return;
    posted = true;
    // The main queue takes the newest picture when it gets round to it.
    std::weak_ptr<Stream> weak = selfWeak;
    main->post([weak] {
      auto s = weak.lock();
      // The weak reference keeps a waiting task from holding the camera open after a stop.
      if (!s || s->stop) return;
      std::optional<QImage> next;
      {
        std::lock_guard lock(s->pendingMutex);
        next = std::move(s->pending);
        s->pending.reset();
        s->posted = false;
      }
      // Delivered with the mutex released, so a slow sink does not block the capture thread in
      // hand().
      if (next && s->deliver) s->deliver(std::move(*next));
    });
  }

  // Reports the loss on the main queue, where the sink lives. stream_ stays set, so a new start
  // needs stopStreaming() first.
  void failed() {
    std::weak_ptr<Stream> weak = selfWeak;
    main->post([weak] {
      auto s = weak.lock();
      if (s && !s->stop && s->sink.failed) {
        s->sink.failed(mediaError(MediaErrorKind::DeviceFailure, "the camera stopped"));
      }
    });
  }

  std::weak_ptr<Stream> selfWeak;
  std::function<void(QImage)> deliver;  // main queue: zoom, stamp and hand to the sink
};

V4l2CaptureDevice::V4l2CaptureDevice(std::string path, std::string name,
                                     CaptureDevicePosition position)
    : path_(std::move(path)), name_(std::move(name)), position_(position) {}

V4l2CaptureDevice::~V4l2CaptureDevice() { stopStreaming(); }

std::vector<std::shared_ptr<CaptureDevice>> V4l2CaptureDevice::discover() {
  std::vector<std::shared_ptr<CaptureDevice>> out;
  for (int i = 0; i < 64; ++i) {
    const std::string path = "/dev/video" + std::to_string(i);
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    std::string name;
    const bool ok = canStream(fd, &name);
    ::close(fd);
    if (!ok) continue;
    // Positions follow the order of usable cameras, not node numbers: if just video2 and video4
    // can stream, video2 is the back camera and video4 the front one.
    const auto position = out.empty() ? CaptureDevicePosition::Back : CaptureDevicePosition::Front;
    out.push_back(std::make_shared<V4l2CaptureDevice>(path, name.empty() ? path : name, position));
  }
  return out;
}

bool V4l2CaptureDevice::isStreaming() const { return stream_ != nullptr; }

MediaStatus V4l2CaptureDevice::startStreaming(const CaptureFormat& format, Sink sink) {
  if (stream_) return mediaError(MediaErrorKind::Refused, "the camera is streaming already");
  auto stream = std::make_shared<Stream>();
  stream->selfWeak = stream;
  stream->main = &MainQueue::current();
  stream->outSize = format.videoSize;
  stream->sink = std::move(sink);
  // stream_ is still unset here, so a failed open leaves the device idle and ready for another
  // try.
  if (auto s = stream->open(path_, format.videoSize); !s) return s;
  const double frameDuration = format.frameRate > 0 ? 1.0 / format.frameRate : 0;
  // The lambda keeps its own copy and counts delivered frames, so pictures replaced while waiting
  // leave no gaps in the numbers.
  std::int64_t number = 0;
  // A shared pointer captured here would make the Stream own itself through deliver and never be
  // destroyed.
  Stream* raw = stream.get();
  stream->deliver = [this, raw, frameDuration, number](QImage picture) mutable {
    if (!raw->sink.video) return;
    VideoFrame f;
    f.image = applyZoom(picture);
    f.time = clockSeconds(raw->main->now());
    f.duration = frameDuration;
    f.frameNumber = number++;
    raw->sink.video(f);
  };
  stream_ = stream;
  std::thread(&Stream::run, stream).detach();
  return {};
}

void V4l2CaptureDevice::stopStreaming() {
  if (!stream_) return;
  // The thread sees the flag within one poll and releases the device with its last reference.
  stream_->stop = true;
  // deliver holds a plain pointer to this device, so it has to go before the device does; the
  // destructor relies on that by calling this method.
  stream_->deliver = nullptr;
  stream_->sink = {};
  stream_.reset();
}

}  // namespace ovra::platform::media
