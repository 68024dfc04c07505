// A still image in points: pixels plus the scale they were drawn at, an orientation and,
// for stretchable (nine-slice) images, cap insets. A cheap value type (Qt shares the pixels).
//
//   Image bubble = Image::fromFile(path).stretchable(10, 30);
//   bubble.draw(painter, QRectF(0, 0, 200, 60));   // corners kept, middle stretched
#pragma once

#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <memory>

#include "platform/ui/Geometry.h"

class QPainter;

namespace ovra::platform {

class ImageFrameSource;

// How the stored pixels are turned to appear upright (the platform's order).
enum class ImageOrientation {
  Up,
  Down,
  Left,
  Right,
  UpMirrored,
  DownMirrored,
  LeftMirrored,
  RightMirrored,
};

class Image {
 public:
  Image() = default;
  explicit Image(QImage pixels, double scale = 1.0,
                 ImageOrientation orientation = ImageOrientation::Up);

  // Loads a file; a name ending in "@2x" or "@3x" before the extension sets the scale.
  // A missing or undecodable file gives a null image.
  static Image fromFile(const QString& path);
  // Decodes encoded bytes (PNG, JPEG, GIF's first frame, ...).
  static Image fromData(const QByteArray& data, double scale = 1.0);
  // A solid image of the given size in points.
  static Image filled(const QColor& color, QSizeF size = QSizeF(1, 1), double scale = 1.0);
  // A picture of the main resource folder by name (named images):
  // "OvraClient.bundle/x" loads x@3x.png, x@2x.png or x.png, the one of the main screen's
  // scale first, then larger, then smaller; a name with an extension looks for that type.
  // Cached per folder, name and scale; null when missing or when a part of the name is
  // not a safe file name.
  static Image named(const QString& name);
  // Forgets every cached named image.
  static void clearNamedCache();

  bool isNull() const { return pixels_.isNull(); }
  // Size in points, as shown (Left/Right orientations swap width and height).
  QSizeF size() const;
  double scale() const { return scale_; }
  ImageOrientation orientation() const { return orientation_; }
  // The stored pixels, not yet oriented.
  const QImage& pixels() const { return pixels_; }
  // Pixels with the orientation applied.
  QImage uprightPixels() const;
  // A copy redrawn upright at the given scale (size in points unchanged).
  Image redrawn(double scale) const;

  // Name the image was loaded under (file base name); shown in view dumps.
  const QString& name() const { return name_; }
  void setName(const QString& name) { name_ = name; }

  // Nine-slice copies: the caps keep their size, the middle stretches. stretchable() is the
  // left-cap/top-cap form (right cap = width - left - 1, same for the bottom).
  Image stretchable(double leftCap, double topCap) const;
  Image resizable(const EdgeInsets& caps) const;
  bool isResizable() const { return resizable_; }
  const EdgeInsets& capInsets() const { return caps_; }

  // Draws into target (points); nine-slice when resizable, else stretched to fill.
  void draw(QPainter& painter, const QRectF& target) const;

  // The frames of an animated image whose first frame this is (ImageFrameSource.h); null for
  // a still. Copies share it; pictures made from this one's pixels (redrawn, nine-slice)
  // are stills.
  const std::shared_ptr<const ImageFrameSource>& frameSource() const { return frames_; }
  Image withFrameSource(std::shared_ptr<const ImageFrameSource> frames) const;

 private:
  QImage pixels_;
  double scale_ = 1.0;
  ImageOrientation orientation_ = ImageOrientation::Up;
  QString name_;
  EdgeInsets caps_;
  bool resizable_ = false;
  std::shared_ptr<const ImageFrameSource> frames_;
};

}  // namespace ovra::platform
