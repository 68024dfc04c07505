// GIF through giflib, frame by frame: a first pass walks the records without decoding any
// pixels (frame count, delays, disposal, loop count, caps); frames are then decoded in order
// onto one canvas, so sequential playback costs one frame per step and a jump back replays
// from the start. Frame rectangles are clipped to the canvas.
#include <gif_lib.h>

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageDecoder.h"

namespace ovra::platform::media {
namespace {

// The read position over borrowed bytes. It must stay in place while a handle is open, since
// giflib keeps a pointer to it in UserData.
struct GifInput {
  const std::string* bytes = nullptr;
  std::size_t position = 0;
};

// At the end of the data this returns fewer bytes than asked, down to 0, which giflib reports as a
// read error.
int readGif(GifFileType* gif, GifByteType* out, int count) {
  auto* input = static_cast<GifInput*>(gif->UserData);
  const std::size_t left = input->bytes->size() - input->position;
  const std::size_t n = std::min<std::size_t>(left, count > 0 ? std::size_t(count) : 0);
  std::memcpy(out, input->bytes->data() + input->position, n);
  input->position += n;
  return static_cast<int>(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};
using GifHandle = std::unique_ptr<GifFileType, GifCloser>;

struct GifFrame {
  QRect rect;  // as stored, not clipped
  bool interlaced = false;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  int delayCs = 0;
};

MediaError gifError(const char* what, int code) {
  // giflib gives null for codes it doesn't know.
  const char* text = GifErrorString(code);
  return mediaError(MediaErrorKind::Corrupt,
                    std::string("GIF ") + what + ": " + (text ? text : "unknown error"));
}

MediaExpected<GifHandle> openGif(GifInput& input) {
  int error = 0;
  GifHandle gif(DGifOpen(&input, readGif, &error));
  if (!gif) return gifError("header", error);
  return gif;
}

// Skips an extension's sub-blocks after the first.
bool skipExtension(GifFileType* gif) {
  GifByteType* block = nullptr;
  // giflib hands back a null block for the terminator that closes the extension.
  do {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
  } while (block);
  return true;
}

bool isLoopExtension(const GifByteType* block) {
  // Blocks come with their length first: 11 in block[0], then the 11 characters.
  return block && block[0] == 11 && std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0;
}

// Replays the file onto canvas_, with current_ naming the last frame drawn there and -1 meaning
// none. The frame records come from the earlier scan, so frames_[n] must match the n-th image
// descriptor that seekImage finds.
class GifDecoder : public ImageDecoder {
 public:
  GifDecoder(SharedBytes bytes, ImageInfo info, std::vector<GifFrame> frames)
      : bytes_(std::move(bytes)), info_(info), frames_(std::move(frames)) {}

  const ImageInfo& info() const override { return info_; }

  ImageFrameInfo frameInfo(int index) const override {
    ImageFrameInfo frame = ImageDecoder::frameInfo(index);
    if (index < 0 || index >= int(frames_.size())) return frame;
    const int cs = frames_[index].delayCs;
    frame.delay = cs / 100.0;
    // Delays of 0 and 1 hundredths become 0.1 s, while 2 stays 0.02 s; delay keeps the stored
    // value.
    frame.clampedDelay = cs <= 1 ? 0.1 : frame.delay;
    return frame;
  }

  MediaExpected<QImage> decodeFrame(int index, int) override {
    if (index < 0 || index >= int(frames_.size())) {
      return mediaError(MediaErrorKind::NotFound, "no such frame");
    }
    // A canvas can't be wound back, so asking for the current frame or an earlier one starts over:
    // after frame 5, frame 3 decodes 0 to 3 again, while frame 6 costs one step.
    if (!gif_ || index <= current_) {
      if (auto status = restart(); !status) return status.error();
    }
    while (current_ < index) {
      if (auto status = decodeNext(); !status) {
        // The canvas may be half drawn and the stream stuck inside a frame; dropping the handle
        // makes the next call start over.
        gif_.reset();
        return status.error();
      }
    }
    return canvas_.copy();
  }

 private:
  MediaStatus restart() {
    // Closed before input_ is reset, as the old handle points at it.
    gif_.reset();
    input_ = GifInput{bytes_.get(), 0};
    auto gif = openGif(input_);
    if (!gif) return gif.error();
    gif_ = std::move(*gif);
    canvas_ = QImage(info_.pixelWidth, info_.pixelHeight, QImage::Format_ARGB32);
    if (canvas_.isNull()) return mediaError(MediaErrorKind::TooLarge, "out of memory for GIF");
    // A new QImage holds undefined pixels, and areas no frame covers must show as transparent.
    canvas_.fill(Qt::transparent);
    current_ = -1;
    return {};
  }

  // Reads records up to the next image descriptor.
  MediaStatus seekImage() {
    for (;;) {
      GifRecordType type = UNDEFINED_RECORD_TYPE;
      if (DGifGetRecordType(gif_.get(), &type) == GIF_ERROR) return gifError("record", gif_->Error);
      if (type == IMAGE_DESC_RECORD_TYPE) {
        if (DGifGetImageDesc(gif_.get()) == GIF_ERROR) return gifError("frame", gif_->Error);
        return {};
      }
      // Skipped unread, since the scan has already taken delays, disposal and transparency from
      // these blocks.
      if (type == EXTENSION_RECORD_TYPE) {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif_.get(), &code, &block) == GIF_ERROR ||
            !skipExtension(gif_.get())) {
          return gifError("extension", gif_->Error);
        }
        continue;
      }
      return mediaError(MediaErrorKind::Corrupt, "GIF ends before its frames");
    }
  }

  // Undoes the previous frame as its disposal asks, before the next is drawn. Background means
  // clearing its rectangle to transparent rather than to the file's background colour; other modes
  // leave the picture in place.
  void dispose(const GifFrame& previous) {
    if (previous.disposal == DISPOSE_BACKGROUND) {
      const QRect area = previous.rect.intersected(canvas_.rect());
      for (int y = area.top(); y <= area.bottom(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(canvas_.scanLine(y));
        std::fill(row + area.left(), row + area.left() + area.width(), 0u);
      }
    } else if (previous.disposal == DISPOSE_PREVIOUS && !saved_.isNull()) {
      canvas_ = saved_;
    }
  }

  MediaStatus decodeNext() {
    if (auto status = seekImage(); !status) return status;
    const int index = current_ + 1;
    const GifFrame& frame = frames_[index];
    if (index > 0) dispose(frames_[index - 1]);
    // Taken after the previous frame's disposal and before this one draws, so it holds just what
    // dispose must bring back. It is taken anew for each such frame, so a copy left from before a
    // restart is never used.
    if (frame.disposal == DISPOSE_PREVIOUS) saved_ = canvas_.copy();
    // A frame's own colours win over the file's shared table; with neither, its pixels stay
    // undrawn.
    const ColorMapObject* map = gif_->Image.ColorMap ? gif_->Image.ColorMap : gif_->SColorMap;
    const int width = gif_->Image.Width;
    const int height = gif_->Image.Height;
    std::vector<GifPixelType> line(std::max(width, 1));
    const QRect area = frame.rect.intersected(canvas_.rect());
    for (int row = 0; row < height; ++row) {
      const int y = frame.interlaced ? interlacedRow(row, height) : row;
      // Each row is read even when it falls outside the canvas, as the compressed stream can only
      // be read in order.
      if (DGifGetLine(gif_.get(), line.data(), width) == GIF_ERROR) {
        return gifError("pixels", gif_->Error);
      }
      const int canvasY = frame.rect.top() + y;
      if (canvasY < area.top() || canvasY > area.bottom()) continue;
      auto* out = reinterpret_cast<QRgb*>(canvas_.scanLine(canvasY));
      for (int x = area.left(); x <= area.right(); ++x) {
        // area lies inside the frame's rectangle, so the index stays within the line: a frame at
        // left 10 reads canvas column 12 from line[2].
        const int c = line[x - frame.rect.left()];
        if (c == frame.transparent || !map || c >= map->ColorCount) continue;
        const GifColorType& rgb = map->Colors[c];
        out[x] = qRgb(rgb.Red, rgb.Green, rgb.Blue);
      }
    }
    current_ = index;
    return {};
  }

  // The canvas row of the n-th stored row of an interlaced frame (passes of 8, 8, 4, 2).
  static int interlacedRow(int n, int height) {
    static constexpr int kStart[4] = {0, 4, 2, 1};
    static constexpr int kStep[4] = {8, 8, 4, 2};
    // Takes n down pass by pass: with height 10 the passes hold 2, 1, 2 and 5 rows, so n = 3
    // leaves 0 in the third pass and gives row 2.
    for (int pass = 0; pass < 4; ++pass) {
      const int rows =
          kStart[pass] < height ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
      if (n < rows) return kStart[pass] + n * kStep[pass];
      n -= rows;
    }
    return height - 1;
  }

  SharedBytes bytes_;
  ImageInfo info_;
  std::vector<GifFrame> frames_;
  GifInput input_;
  GifHandle gif_;
  QImage canvas_;
  QImage saved_;
  int current_ = -1;
};

// The graphics control block that applies to the next frame.
struct PendingControl {
  bool set = false;
  int disposal = DISPOSAL_UNSPECIFIED;
  int transparent = NO_TRANSPARENT_COLOR;
  int delayCs = 0;
};

struct GifScan {
  std::vector<GifFrame> frames;
  std::optional<int> loopCount;
  long long storedPixels = 0;
};

MediaStatus scanExtension(GifFileType* gif, GifScan& scan, PendingControl& gcb) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return gifError("extension", gif->Error);
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
    GraphicsControlBlock parsed{};
    if (DGifExtensionToGCB(block[0], block + 1, &parsed) == GIF_OK) {
      gcb = PendingControl{true, parsed.DisposalMode, parsed.TransparentColor, parsed.DelayTime};
    }
  } else if (code == APPLICATION_EXT_FUNC_CODE && isLoopExtension(block)) {
    if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return gifError("extension", gif->Error);
    // Sub-block 1 holds the count low byte first: 2C 01 gives 300.
    if (block && block[0] >= 3 && block[1] == 1) scan.loopCount = block[2] | (block[3] << 8);
    // The extension has ended already; skipping on would eat bytes of the next record.
    if (!block) return {};
  }
  if (!skipExtension(gif)) return gifError("extension", gif->Error);
  return {};
}

MediaStatus scanImage(GifFileType* gif, GifScan& scan, PendingControl& gcb) {
  if (DGifGetImageDesc(gif) == GIF_ERROR) return gifError("frame", gif->Error);
  const GifImageDesc& desc = gif->Image;
  const long long area = static_cast<long long>(desc.Width) * desc.Height;
  if (area > MediaLimits::kMaxImagePixels) {
    return mediaError(MediaErrorKind::TooLarge, "GIF frame too large");
  }
  // Summed as the scan goes, so a file with too many stored pixels is turned down before any are
  // decoded.
  scan.storedPixels += area;
  if (scan.storedPixels > MediaLimits::kMaxDecodedPixelsPerFile) {
    return mediaError(MediaErrorKind::TooLarge, "GIF too large to decode");
  }
  GifFrame frame;
  frame.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
  frame.interlaced = desc.Interlace;
  if (gcb.set) {
    frame.disposal = gcb.disposal;
    frame.transparent = gcb.transparent;
    frame.delayCs = gcb.delayCs;
  }
  // A control block counts for one image only, so a following frame without one gets the defaults.
  gcb = PendingControl{};
  scan.frames.push_back(frame);
  if (int(scan.frames.size()) > MediaLimits::kMaxAnimationFrames) {
    return mediaError(MediaErrorKind::TooLarge, "GIF has too many frames");
  }
  // Skip the pixel data without decoding it.
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return gifError("pixels", gif->Error);
  while (block) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return gifError("pixels", gif->Error);
  }
  return {};
}

// Succeeds just at the terminator record, so a GIF cut short fails as a whole even when its first
// frames are intact.
MediaStatus scanGif(GifFileType* gif, GifScan& scan) {
  PendingControl gcb;
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return gifError("record", gif->Error);
    MediaStatus status;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        status = scanImage(gif, scan, gcb);
        break;
      case EXTENSION_RECORD_TYPE:
        status = scanExtension(gif, scan, gcb);
        break;
      case TERMINATE_RECORD_TYPE:
        return {};
      default:
        return mediaError(MediaErrorKind::Corrupt, "GIF record unknown");
    }
    if (!status) return status;
  }
}

}  // namespace

MediaExpected<std::unique_ptr<ImageDecoder>> openGifDecoder(SharedBytes bytes) {
  // Serves the scan alone; the decoder opens its own handle on the first decodeFrame.
  GifInput input{bytes.get(), 0};
  auto gif = openGif(input);
  if (!gif) return gif.error();
  const int width = (*gif)->SWidth;
  const int height = (*gif)->SHeight;
  if (auto size = checkImageSize(width, height); !size) return size.error();
  GifScan scan;
  if (auto status = scanGif(gif->get(), scan); !status) return status.error();
  if (scan.frames.empty()) return mediaError(MediaErrorKind::Corrupt, "GIF has no frames");
  // Each decoded frame is a full canvas, whatever its stored rectangle: 100 frames of 1x1 on a
  // 1000x1000 canvas count as 100 million pixels here but as 100 in the scan.
  const long long canvas = static_cast<long long>(width) * height;
  if (auto size = checkAnimationSize(scan.frames.size(), canvas); !size) return size.error();
  ImageInfo info;
  info.format = ImageFormat::GIF;
  info.pixelWidth = width;
  info.pixelHeight = height;
  info.frameCount = static_cast<int>(scan.frames.size());
  info.loopCount = scan.loopCount.value_or(1);
  return std::unique_ptr<ImageDecoder>(
      std::make_unique<GifDecoder>(std::move(bytes), info, std::move(scan.frames)));
}

}  // namespace ovra::platform::media
