// One stroke of the mosaic brush: draws its cells as solid squares and its stamps as the
// brush picture's shape in one colour. It covers the whole mosaic view and takes no touches.
#pragma once

#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicPointElement.h"
#include "platform/ui/View.h"

namespace ovra {

class QivMosaicLineLayer : public platform::View {
 public:
  explicit QivMosaicLineLayer(const QRectF& frame = QRectF());

  std::vector<std::shared_ptr<QivMosaicPointElement>> elementArray;

  void draw(QPainter& painter) override;
  // The brush picture of that name in colour (clear when invalid); null when it is missing.
  static QImage tintedBrush(const QString& imageName, const QColor& colour);
};

}  // namespace ovra
