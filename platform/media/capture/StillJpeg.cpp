/*
 * Turns a picture into JPEG bytes, checking its size first and reporting each failure as an error
 * value.
 */
#include "platform/media/capture/StillJpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>

#include "platform/media/MediaLimits.h"

namespace ovra::platform::media {

MediaExpected<std::string> encodeStillJpeg(const QImage& picture, double quality) {
  if (picture.isNull()) return mediaError(MediaErrorKind::Corrupt, "no picture");
  if (picture.width() > MediaLimits::kMaxImageSide ||
      picture.height() > MediaLimits::kMaxImageSide) {
    return mediaError(MediaErrorKind::TooLarge, "picture larger than allowed");
  }
  // Gives the encoder one known layout, four bytes a pixel with the last ignored, to match
  // TJPF_BGRX below.
  const QImage bgra = picture.convertToFormat(QImage::Format_RGB32);
  tjhandle handle = tjInitCompress();
  if (!handle) return mediaError(MediaErrorKind::Unsupported, "no JPEG encoder");
  unsigned char* out = nullptr;
  unsigned long size = 0;
  // 0.92 becomes 92, and 0 becomes 1, the lowest quality TurboJPEG takes.
  const int q = std::clamp(static_cast<int>(std::lround(quality * 100)), 1, 100);
  const int r =
      tjCompress2(handle, bgra.constBits(), bgra.width(), static_cast<int>(bgra.bytesPerLine()),
                  bgra.height(), TJPF_BGRX, &out, &size, TJSAMP_420, q, TJFLAG_ACCURATEDCT);
  // The string copies the bytes, so the encoder's buffer can be freed before returning.
  MediaExpected<std::string> result =
      r == 0 ? MediaExpected<std::string>(std::string(reinterpret_cast<char*>(out), size))
             : MediaExpected<std::string>(mediaError(MediaErrorKind::Io, "JPEG encoding failed"));
  tjFree(out);
  tjDestroy(handle);
  return result;
}

}  // namespace ovra::platform::media
