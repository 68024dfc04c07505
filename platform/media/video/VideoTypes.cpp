/*
 * Converts a track's display transform into the forms other code works with: quarter turns, image
 * orientations, shown sizes and QTransform. It also fits a picture into a view and maps media
 * seconds to clock time. The rotation and orientation lookups round the linear part first, and
 * uprightImage() builds on the orientation.
 */
#include "platform/media/video/VideoTypes.h"

#include <QTransform>
#include <cmath>

namespace ovra::platform::media {
namespace {

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// The linear part an Image applies for orientation o (see Image::uprightPixels): an optional
// horizontal mirror, then a rotation.
QTransform orientationMatrix(ImageOrientation o) {
  bool mirror = false;
  double angle = 0;
  switch (o) {
    case ImageOrientation::Up:
      break;
    case ImageOrientation::Down:
      angle = 180;
      break;
    case ImageOrientation::Left:
      angle = -90;
      break;
    case ImageOrientation::Right:
      angle = 90;
      break;
    case ImageOrientation::UpMirrored:
      mirror = true;
      break;
    case ImageOrientation::DownMirrored:
      mirror = true, angle = 180;
      break;
    case ImageOrientation::LeftMirrored:
      mirror = true, angle = -90;
      break;
    case ImageOrientation::RightMirrored:
      mirror = true, angle = 90;
      break;
  }
  QTransform m = mirror ? QTransform(-1, 0, 0, 1, 0, 0) : QTransform();
  // Qt applies the left factor first, so the mirror comes before the turn: RightMirrored gives (0,
  // -1, -1, 0).
  return m * QTransform().rotate(angle);
}

}  // namespace

AffineTransform AffineTransform::rotation(int degreesClockwise, double width, double height) {
  // Brings negative and large angles into 0..359: -90 becomes 270 and 450 becomes 90. Anything but
  // a quarter turn gives the identity.
  switch (((degreesClockwise % 360) + 360) % 360) {
    case 90:
      // For 160x120 the stored corner (0, 0) goes to (120, 0) and (160, 120) to (0, 160), so the
      // result fills 120x160 from the origin.
      return {0, 1, -1, 0, height, 0};
    case 180:
      return {-1, 0, 0, -1, width, height};
    case 270:
      return {0, -1, 1, 0, 0, width};
    default:
      return {};
  }
}

bool AffineTransform::isIdentity() const { return *this == AffineTransform(); }

int AffineTransform::rotationDegrees() const {
  const int ra = rounded(a), rb = rounded(b), rc = rounded(c), rd = rounded(d);
  // Mirroring flips the sign of one column; undo it by looking at the determinant.
  const int det = ra * rd - rb * rc;
  // DownMirrored is (1, 0, 0, -1): the determinant is -1, so a is negated to -1 and the result is
  // 180.
  const int ma = det < 0 ? -ra : ra, mb = det < 0 ? -rb : rb;
  if (ma == 1 && mb == 0) return 0;
  if (ma == 0 && mb == 1) return 90;
  if (ma == -1 && mb == 0) return 180;
  if (ma == 0 && mb == -1) return 270;
  return 0;
}

QSizeF AffineTransform::appliedTo(const QSizeF& size) const {
  return QSizeF(std::abs(a * size.width() + c * size.height()),
                std::abs(b * size.width() + d * size.height()));
}

ImageOrientation AffineTransform::orientation() const {
  // Relies on ImageOrientation running from 0 without gaps up to RightMirrored. Translation isn't
  // compared; a 45 degree turn matches nothing and gives Up.
  for (int i = 0; i <= static_cast<int>(ImageOrientation::RightMirrored); ++i) {
    const auto o = static_cast<ImageOrientation>(i);
    const QTransform m = orientationMatrix(o);
    if (rounded(m.m11()) == rounded(a) && rounded(m.m12()) == rounded(b) &&
        rounded(m.m21()) == rounded(c) && rounded(m.m22()) == rounded(d))
      return o;
  }
  return ImageOrientation::Up;
}

QTransform AffineTransform::toQTransform() const { return QTransform(a, b, c, d, tx, ty); }

QRectF videoRect(VideoGravity gravity, const QSizeF& content, const QRectF& bounds) {
  if (gravity == VideoGravity::Resize || content.isEmpty() || bounds.isEmpty()) return bounds;
  const double sx = bounds.width() / content.width();
  const double sy = bounds.height() / content.height();
  // For 1920x1080 in 400x400 the factors are about 0.208 and 0.370: aspect takes the smaller
  // (400x225, 87.5 free above and below), fill the larger (about 711x400).
  const double s = gravity == VideoGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
  const QSizeF size(content.width() * s, content.height() * s);
  return QRectF(bounds.center().x() - size.width() / 2, bounds.center().y() - size.height() / 2,
                size.width(), size.height());
}

double clockSeconds(TimePoint time) {
  return std::chrono::duration<double>(time.time_since_epoch()).count();
}

TimePoint clockTime(double seconds) { return TimePoint(durationFromSeconds(seconds)); }

QImage VideoFrame::uprightImage() const {
  if (transform.isIdentity() || image.isNull()) return image;
  return Image(image, 1.0, orientation()).uprightPixels();
}

}  // namespace ovra::platform::media
