// HEIF through libheif: the primary image, with the file's rotation and mirroring applied
// by libheif (so the orientation is always up), size-checked before any decode.
#include <libheif/heif.h>

#include <QImage>
#include <memory>
#include <mutex>

#include "platform/media/MediaLimits.h"
#include "platform/media/image/ImageDecoder.h"

namespace ovra::platform::media {
namespace {

// The closers here let unique_ptr free libheif's objects on every return path, the early error
// returns included.
struct ContextCloser {
  void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleCloser {
  void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageCloser {
  void operator()(heif_image* i) const { heif_image_release(i); }
};
struct OptionsCloser {
  void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};

// Several threads may open their first image together; call_once makes the later ones wait until
// heif_init is done.
void initLibrary() {
  static std::once_flag once;
  std::call_once(once, [] { heif_init(nullptr); });
}

MediaError heifError(const char* what, const heif_error& e) {
  return mediaError(MediaErrorKind::Corrupt,
                    std::string("HEIF ") + what + ": " + (e.message ? e.message : "error"));
}

// Holds an opened container with its primary image and decodes that image anew on each call.
// Member order matters: members are destroyed last to first, so the handle goes before its context
// and the context before the bytes it reads without a copy.
class HeifDecoder : public ImageDecoder {
 public:
  HeifDecoder(SharedBytes bytes, std::unique_ptr<heif_context, ContextCloser> context,
              std::unique_ptr<heif_image_handle, HandleCloser> handle, ImageInfo info)
      : bytes_(std::move(bytes)),
        context_(std::move(context)),
        handle_(std::move(handle)),
        info_(info) {}

  const ImageInfo& info() const override { return info_; }

  MediaExpected<QImage> decodeFrame(int index, int) override {
    if (index != 0) return mediaError(MediaErrorKind::NotFound, "no such frame");
    std::unique_ptr<heif_decoding_options, OptionsCloser> options(heif_decoding_options_alloc());
    heif_image* raw = nullptr;
    const heif_error e = heif_decode_image(handle_.get(), &raw, heif_colorspace_RGB,
                                           heif_chroma_interleaved_RGBA, options.get());
    // Owned before the error check, so whatever libheif returned is freed on failure as well.
    std::unique_ptr<heif_image, ImageCloser> image(raw);
    if (e.code != heif_error_Ok || !image) return heifError("decode", e);
    int stride = 0;
    const uint8_t* plane =
        heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
    const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
    // Callers go by info(), so a picture of another size is refused rather than passed on.
    if (!plane || width != info_.pixelWidth || height != info_.pixelHeight) {
      return mediaError(MediaErrorKind::Corrupt, "HEIF: unexpected decoded size");
    }
    // Borrows libheif's pixels, with its stride since rows may be padded. The conversion to
    // another format makes a new buffer, so the result outlives image.
    QImage view(plane, width, height, stride, QImage::Format_RGBA8888);
    QImage out = view.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return mediaError(MediaErrorKind::TooLarge, "out of memory for HEIF");
    return out;
  }

 private:
  SharedBytes bytes_;
  std::unique_ptr<heif_context, ContextCloser> context_;
  std::unique_ptr<heif_image_handle, HandleCloser> handle_;
  ImageInfo info_;
};

}  // namespace

MediaExpected<std::unique_ptr<ImageDecoder>> openHeifDecoder(SharedBytes bytes) {
  initLibrary();
  std::unique_ptr<heif_context, ContextCloser> context(heif_context_alloc());
  if (!context) return mediaError(MediaErrorKind::Io, "libheif unavailable");
  // Set before reading, so that the limit already holds while the container is parsed.
  heif_context_set_maximum_image_size_limit(context.get(), MediaLimits::kMaxImageSide);
  // The context keeps pointing at the string's data, which stays at the same address when bytes is
  // moved into the decoder, as only the shared pointer moves.
  heif_error e = heif_context_read_from_memory_without_copy(context.get(), bytes->data(),
                                                            bytes->size(), nullptr);
  if (e.code != heif_error_Ok) {
    // A limit hit inside libheif gives TooLarge, as checkImageSize does; other failures here count
    // as corrupt.
    if (e.subcode == heif_suberror_Security_limit_exceeded) {
      return mediaError(MediaErrorKind::TooLarge, "HEIF image too large");
    }
    return heifError("container", e);
  }
  heif_image_handle* raw = nullptr;
  e = heif_context_get_primary_image_handle(context.get(), &raw);
  std::unique_ptr<heif_image_handle, HandleCloser> handle(raw);
  if (e.code != heif_error_Ok || !handle) return heifError("primary image", e);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (auto size = checkImageSize(width, height); !size) return size.error();
  // The size above is the one after rotation and cropping, while decoding works on the picture as
  // stored: a 100x100 crop of a far larger picture passes the first check and must be caught here.
  const int storedWidth = heif_image_handle_get_ispe_width(handle.get());
  const int storedHeight = heif_image_handle_get_ispe_height(handle.get());
  if (auto size = checkImageSize(storedWidth, storedHeight); !size) return size.error();
  ImageInfo info;
  info.format = ImageFormat::HEIF;
  info.pixelWidth = width;
  info.pixelHeight = height;
  info.frameCount = 1;
  return std::unique_ptr<ImageDecoder>(
      std::make_unique<HeifDecoder>(std::move(bytes), std::move(context), std::move(handle), info));
}

}  // namespace ovra::platform::media
