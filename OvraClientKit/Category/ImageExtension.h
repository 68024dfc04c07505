// Picture helpers of the kit: one-colour pictures, rescaling to the screen, the bubble shape
// of picture rows and pictures cut to it, overlays (the play badge of video rows) and type
// sniffing. Pictures are drawn at the main screen's scale, so they stay sharp.
//
//   Image bubble = imageext::makeArrowImageWithSize({200, 150}, photo, /*isSender=*/true);
//   std::string type = imageext::typeForImageData(bytes);   // "png", "jpeg", "gif", ...
#pragma once

#include <QSizeF>
#include <filesystem>
#include <string>
#include <string_view>

class QColor;
class QPainterPath;

namespace ovra::platform {
class Image;
namespace media {
class MediaSource;
}  // namespace media
}  // namespace ovra::platform

namespace ovra::kit::imageext {

using platform::Image;

// A 1 x 1 point picture of the colour, at scale 1.
Image imageWithColor(const QColor& color);
Image ruv_imageWithColor(const QColor& color);
// The frame at time 0 of "<path without extension>.mp4", turned as the track shows it; a null
// picture for a blank path or a file that cannot be read. Decodes: call it where a blocking
// read of one frame is acceptable (layout without a stored still, composing a still once).
Image videoFramerateWithPath(std::string_view path);
// The frame at time 0 of the video, turned as the track shows it; null when it cannot be
// read. Decodes: for workers (the still readers) and the blocking reader above.
Image videoFirstFrame(const platform::media::MediaSource& source);
// The first frame of the picture stored at path (a still or an animation); null when there is
// no such file or it does not decode. Decodes: for workers.
Image storedPictureFrame(const std::filesystem::path& path);
// Wider than high: (screen width, h / w x screen width); else (w / h x screen height, screen
// height). A size without area gives an empty size.
QSizeF handleImage(const QSizeF& size);
// The picture redrawn opaque at handleImage(its size), at the screen's scale.
Image simpleImage(const Image& image);
// The bubble of picture rows: a rounded rectangle (radius 6) with a pointer whose tip is
// 18 points below the top, on the right for the sender, on the left otherwise.
QPainterPath getBezierPath(bool isSender, const QSizeF& size);
// image stretched into size and cut to the bubble (even-odd), the rest transparent.
Image makeArrowImageWithSize(const QSizeF& size, const Image& image, bool isSender);
// base at its size with overlay at its own size centred on it.
Image addImage(const Image& overlay, const Image& base);
// base at its size with overlay at a quarter of base's width and height, centred.
Image addImage2(const Image& overlay, const Image& base);
// "gif", "tiff", "png", "jpeg" by the first byte, else "".
std::string typeForImageData(std::string_view data);

}  // namespace ovra::kit::imageext
