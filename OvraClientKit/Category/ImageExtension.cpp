#include "OvraClientKit/Category/ImageExtension.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <cmath>
#include <filesystem>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/AnimatedImage.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScreenProfile.h"

namespace ovra::kit::imageext {
namespace {

constexpr double kBubbleRadius = 6.0;
constexpr double kPointerWidth = 6.0;

double screenScale() { return platform::ScreenProfile::main().scale(); }

// A transparent canvas of size points at the screen's scale.
QImage canvas(const QSizeF& size, QImage::Format format = QImage::Format_ARGB32_Premultiplied) {
  const double scale = screenScale();
  QImage pixels(std::max(1, int(std::lround(size.width() * scale))),
                std::max(1, int(std::lround(size.height() * scale))), format);
  pixels.setDevicePixelRatio(scale);
  pixels.fill(Qt::transparent);
  return pixels;
}

Image finished(QImage pixels) {
  pixels.setDevicePixelRatio(1.0);
  return Image(std::move(pixels), screenScale());
}

Image overlaid(const Image& overlay, const Image& base, const QSizeF& overlaySize) {
  if (base.isNull()) return base;
  const QSizeF size = base.size();
  QImage pixels = canvas(size);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  base.draw(painter, QRectF(QPointF(0, 0), size));
  if (!overlay.isNull()) {
    const QPointF at((size.width() - overlaySize.width()) / 2,
                     (size.height() - overlaySize.height()) / 2);
    overlay.draw(painter, QRectF(at, overlaySize));
  }
  painter.end();
  return finished(std::move(pixels));
}

}  // namespace

Image imageWithColor(const QColor& color) { return Image::filled(color, QSizeF(1, 1), 1.0); }

Image ruv_imageWithColor(const QColor& color) { return imageWithColor(color); }

QSizeF handleImage(const QSizeF& size) {
  const QSizeF screen = platform::ScreenProfile::main().size();
  if (size.width() <= 0 || size.height() <= 0) return {};
  if (size.width() > size.height()) {
    return {screen.width(), size.height() / size.width() * screen.width()};
  }
  return {size.width() / size.height() * screen.height(), screen.height()};
}

Image simpleImage(const Image& image) {
  const QSizeF size = handleImage(image.size());
  if (image.isNull() || size.isEmpty()) return Image();
  QImage pixels = canvas(size, QImage::Format_RGB32);
  pixels.fill(Qt::black);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  image.draw(painter, QRectF(QPointF(0, 0), size));
  painter.end();
  return finished(std::move(pixels));
}

QPainterPath getBezierPath(bool isSender, const QSizeF& size) {
  const double w = size.width(), h = size.height();
  QPainterPath path;
  path.setFillRule(Qt::OddEvenFill);
  QPolygonF pointer;
  if (isSender) {
    path.addRoundedRect(QRectF(0, 0, w - kPointerWidth, h), kBubbleRadius, kBubbleRadius);
    pointer << QPointF(w - 6, 0) << QPointF(w - 6, 13) << QPointF(w, 18) << QPointF(w - 6, 23);
  } else {
    path.addRoundedRect(QRectF(kPointerWidth, 0, w - kPointerWidth, h), kBubbleRadius,
                        kBubbleRadius);
    pointer << QPointF(6, 0) << QPointF(6, 13) << QPointF(0, 18) << QPointF(6, 23);
  }
  pointer << pointer.front();
  path.addPolygon(pointer);
  path.closeSubpath();
  return path;
}

Image makeArrowImageWithSize(const QSizeF& size, const Image& image, bool isSender) {
  if (size.isEmpty()) return Image();
  QImage pixels = canvas(size);
  QPainter painter(&pixels);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setClipPath(getBezierPath(isSender, size));
  if (!image.isNull()) image.draw(painter, QRectF(QPointF(0, 0), size));
  painter.end();
  return finished(std::move(pixels));
}

Image addImage(const Image& overlay, const Image& base) {
  return overlaid(overlay, base, overlay.size());
}

Image addImage2(const Image& overlay, const Image& base) {
  return overlaid(overlay, base, base.size() / 4);
}

std::string typeForImageData(std::string_view data) { return KoxLibUtils::typeForImageData(data); }

Image videoFramerateWithPath(std::string_view path) {
  if (path.empty()) return {};
  const std::string video = std::filesystem::path(path).replace_extension(".mp4").string();
  auto source = platform::media::MediaSource::fromPathOrUrl(video);
  if (!source) return {};
  return videoFirstFrame(*source);
}

Image videoFirstFrame(const platform::media::MediaSource& source) {
  auto reader = platform::media::VideoFrameReader::open(source);
  if (!reader) return {};
  platform::media::FrameOptions options;
  options.applyTransform = true;
  auto frame = (*reader)->frameAt(0, options);
  if (!frame || frame->image.isNull()) return {};
  return Image(frame->image);
}

Image storedPictureFrame(const std::filesystem::path& path) {
  if (path.empty() || !platform::isRegularFile(path)) return {};
  auto decoded = platform::media::AnimatedImage::fromFile(path);
  return decoded ? decoded->firstFrame() : Image();
}

}  // namespace ovra::kit::imageext
