/*
 * Holds decoded pixels as they were stored, with a scale (pixels per point) and an orientation
 * applied only when size, upright pixels or drawing are asked for. Sizes and caps are in points
 * and refer to the upright image. The methods that change something return a modified copy and
 * leave the original as it was. Drawing either stretches the whole image or, with caps, cuts it
 * into nine parts.
 */
#include "platform/ui/Image.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTransform>
#include <algorithm>

#include "platform/foundation/WorkMeter.h"

namespace ovra::platform {
namespace {

double scaleFromFileName(const QString& path) {
  const QString base = QFileInfo(path).completeBaseName();
  if (base.endsWith(QLatin1String("@3x"))) return 3.0;
  if (base.endsWith(QLatin1String("@2x"))) return 2.0;
  return 1.0;
}

QString nameFromFileName(const QString& path) {
  QString base = QFileInfo(path).completeBaseName();
  if (base.endsWith(QLatin1String("@3x")) || base.endsWith(QLatin1String("@2x"))) base.chop(3);
  return base;
}

bool swapsAxes(ImageOrientation o) {
  return o == ImageOrientation::Left || o == ImageOrientation::Right ||
         o == ImageOrientation::LeftMirrored || o == ImageOrientation::RightMirrored;
}

}  // namespace

// A scale of zero or less becomes 1, since size() divides by it.
Image::Image(QImage pixels, double scale, ImageOrientation orientation)
    : pixels_(std::move(pixels)), scale_(scale > 0 ? scale : 1.0), orientation_(orientation) {}

Image Image::fromFile(const QString& path) {
  QImageReader reader(path);
  // Keeps the pixels as stored even when the file's metadata asks for a turn. A failed read gives
  // a null image without a name.
  reader.setAutoTransform(false);
  Image image(reader.read(), scaleFromFileName(path));
  if (!image.isNull()) image.name_ = nameFromFileName(path);
  return image;
}

Image Image::fromData(const QByteArray& data, double scale) {
  Image image(QImage::fromData(data), scale);
  // Widened before multiplying, as 50000 by 50000 pixels overflows an int. Data that fails to
  // decode adds 0.
  WorkMeter::addDecodedPixels(std::int64_t(image.pixels().width()) * image.pixels().height());
  return image;
}

Image Image::filled(const QColor& color, QSizeF size, double scale) {
  // At least one pixel each way, so a tiny size still gives an image: 0.2 points at scale 2 rounds
  // to 0 and becomes 1.
  QImage pixels(std::max(1, qRound(size.width() * scale)),
                std::max(1, qRound(size.height() * scale)), QImage::Format_ARGB32_Premultiplied);
  pixels.fill(color);
  return Image(std::move(pixels), scale);
}

// A null image gives an invalid QSizeF (-1 by -1), not zero. Otherwise 200 by 100 pixels at scale
// 2 are 100 by 50 points, or 50 by 100 when the orientation is a quarter turn.
QSizeF Image::size() const {
  if (isNull()) return {};
  QSizeF s(pixels_.width() / scale_, pixels_.height() / scale_);
  return swapsAxes(orientation_) ? s.transposed() : s;
}

QImage Image::uprightPixels() const {
  if (isNull() || orientation_ == ImageOrientation::Up) return pixels_;
  QTransform t;
  bool mirror = false;
  switch (orientation_) {
    case ImageOrientation::Up:
      break;
    case ImageOrientation::Down:
      t.rotate(180);
      break;
    case ImageOrientation::Left:
      t.rotate(-90);
      break;
    case ImageOrientation::Right:
      t.rotate(90);
      break;
    case ImageOrientation::UpMirrored:
      mirror = true;
      break;
    case ImageOrientation::DownMirrored:
      t.rotate(180);
      mirror = true;
      break;
    case ImageOrientation::LeftMirrored:
      t.rotate(-90);
      mirror = true;
      break;
    case ImageOrientation::RightMirrored:
      t.rotate(90);
      mirror = true;
      break;
  }
  // The flip comes before the turn; the other order would turn a mirrored quarter-turn image the
  // opposite way. Positive angles are clockwise, as y points down.
  QImage out = mirror ? pixels_.mirrored(true, false) : pixels_;
  return t.isIdentity() ? out : out.transformed(t);
}

Image Image::redrawn(double scale) const {
  if (isNull() || scale <= 0) return *this;
  const QSizeF points = size();
  QImage upright = uprightPixels();
  // Each side is rounded by itself, hence no aspect ratio is kept. size() already has the axes
  // swapped, matching the upright pixels. The caps carry over unchanged because they are in
  // points; the frame source does not.
  QImage out = upright.scaled(std::max(1, qRound(points.width() * scale)),
                              std::max(1, qRound(points.height() * scale)), Qt::IgnoreAspectRatio,
                              Qt::SmoothTransformation);
  Image copy(std::move(out), scale);
  copy.name_ = name_;
  copy.caps_ = caps_;
  copy.resizable_ = resizable_;
  return copy;
}

Image Image::stretchable(double leftCap, double topCap) const {
  const QSizeF s = size();
  EdgeInsets caps;
  caps.left = leftCap;
  caps.top = topCap;
  // Leaves one point between the caps to stretch: 21 wide with a left cap of 10 gives a right cap
  // of 10. A cap of 0 leaves that whole axis stretching.
  caps.right = leftCap > 0 ? std::max(0.0, s.width() - leftCap - 1) : 0;
  caps.bottom = topCap > 0 ? std::max(0.0, s.height() - topCap - 1) : 0;
  return resizable(caps);
}

// Drops the frame source, so withFrameSource() has to come after this to have both.
Image Image::resizable(const EdgeInsets& caps) const {
  Image copy = *this;
  copy.caps_ = caps;
  copy.resizable_ = true;
  copy.frames_.reset();
  return copy;
}

Image Image::withFrameSource(std::shared_ptr<const ImageFrameSource> frames) const {
  Image copy = *this;
  copy.frames_ = std::move(frames);
  return copy;
}

void Image::draw(QPainter& painter, const QRectF& target) const {
  if (isNull() || target.isEmpty()) return;
  const QImage src = uprightPixels();
  if (!resizable_ || caps_.isZero()) {
    painter.drawImage(target, src);
    return;
  }
  // Caps are in points; the source is in pixels.
  const double s = scale_;
  const double sw = src.width(), sh = src.height();
  // Each cap gets at most half the target, so opposite caps never overlap: caps of 10 in a target
  // 12 wide shrink to 6 each.
  const double l = std::min(caps_.left, target.width() / 2),
               r = std::min(caps_.right, target.width() / 2);
  const double t = std::min(caps_.top, target.height() / 2),
               b = std::min(caps_.bottom, target.height() / 2);
  // Source cuts in pixels, target cuts in painter units. With 42 pixels at scale 2 and caps of 10,
  // the cuts are 0, 20, 22, 42; in a target 100 wide they are 0, 10, 90, 100, so 2 pixels stretch
  // over 80.
  const double xs[4] = {0, caps_.left * s, sw - caps_.right * s, sw};
  const double ys[4] = {0, caps_.top * s, sh - caps_.bottom * s, sh};
  const double xd[4] = {target.left(), target.left() + l, target.right() - r, target.right()};
  const double yd[4] = {target.top(), target.top() + t, target.bottom() - b, target.bottom()};
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      QRectF from(QPointF(xs[col], ys[row]), QPointF(xs[col + 1], ys[row + 1]));
      QRectF to(QPointF(xd[col], yd[row]), QPointF(xd[col + 1], yd[row + 1]));
      // A cap of 0, or caps that fill the target, leave empty bands with nothing to draw.
      if (from.width() <= 0 || from.height() <= 0 || to.width() <= 0 || to.height() <= 0) continue;
      painter.drawImage(to, src, from);
    }
  }
}

}  // namespace ovra::platform
