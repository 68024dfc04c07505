#include "OvraClientKit/Chat/Tool/QivEditImage/QivCategory/QivViewImage.h"

#include <QPainter>
#include <cmath>

#include "platform/ui/ScreenProfile.h"
#include "platform/ui/View.h"

namespace ovra::qivimage {
namespace {

// The thresholds are single-precision constants compared in double precision.
constexpr float kUpper = 0.59f;
constexpr float kHalf = 0.1f;

}  // namespace

float qiv_roundValue(double value) {
  const double n = std::trunc(value);
  const double f = std::fmod(value, n);  // NaN when n is 0: every comparison below fails
  if (f > static_cast<double>(kUpper)) return static_cast<float>(std::trunc(value + 0.5));
  if (f > static_cast<double>(kHalf) && f < static_cast<double>(kUpper))
    return static_cast<float>(n + 0.5);
  return static_cast<float>(n);
}

platform::Image qiv_imageByViewInRect(platform::View& view, const QRectF& rect) {
  const QRectF b = view.bounds();
  const QRectF rounded(qiv_roundValue(b.x()), qiv_roundValue(b.y()), qiv_roundValue(b.width()),
                       qiv_roundValue(b.height()));
  const double k = platform::ScreenProfile::main().scale();
  QImage drawn = view.renderToImage(k);
  drawn.setDevicePixelRatio(1.0);  // copied pixel for pixel below
  // The context has the rounded size: the drawing is kept at its origin, cut or padded.
  QImage context(std::max(1, static_cast<int>(std::lround(rounded.width() * k))),
                 std::max(1, static_cast<int>(std::lround(rounded.height() * k))),
                 QImage::Format_ARGB32_Premultiplied);
  context.fill(Qt::transparent);
  {
    QPainter painter(&context);
    painter.drawImage(0, 0, drawn);
  }
  if (rounded == rect) return platform::Image(context, k);
  const QRect cut(static_cast<int>(std::lround(rect.x() * k)),
                  static_cast<int>(std::lround(rect.y() * k)),
                  static_cast<int>(std::lround(rect.width() * k)),
                  static_cast<int>(std::lround(rect.height() * k)));
  return platform::Image(context.copy(cut), 1.0);
}

}  // namespace ovra::qivimage
