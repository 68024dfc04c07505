// Shared pieces of the picture and voice row tests: a parent view that keeps every router
// event with its whole userInfo, pictures drawn for the rows, and a screenshot strip of rows.
#pragma once

#include <QImage>
#include <QPainter>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "platform/foundation/Any.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-rows/RowFixtures.h"

namespace ovra::test {

class FullRouterRecorder : public platform::View {
 public:
  using View::View;
  struct Event {
    std::string name;
    platform::AnyMap userInfo;
  };
  std::vector<Event> events;
  void routerEvent(const std::string& name, const platform::AnyMap& info) override {
    events.push_back({name, info});
  }
};

// A picture of one colour with a darker band, so a photo and a flat fill look apart.
inline QImage drawnPicture(int width, int height, const QColor& colour) {
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(colour);
  QPainter p(&image);
  p.setPen(Qt::NoPen);
  p.setBrush(colour.darker(140));
  p.drawEllipse(QRectF(width * 0.55, height * 0.15, width * 0.25, width * 0.25));
  QPolygonF hill;
  hill << QPointF(0, height) << QPointF(width * 0.35, height * 0.5)
       << QPointF(width * 0.6, height * 0.75) << QPointF(width * 0.8, height * 0.55)
       << QPointF(width, height);
  p.drawPolygon(hill);
  return image;
}

// True when the image's centre is near the colour (JPEG copies are not exact).
inline bool centreNear(const QImage& image, const QColor& colour, int tolerance = 40) {
  if (image.isNull()) return false;
  const QColor c = image.pixelColor(image.width() / 2, image.height() / 8);
  return std::abs(c.red() - colour.red()) <= tolerance &&
         std::abs(c.green() - colour.green()) <= tolerance &&
         std::abs(c.blue() - colour.blue()) <= tolerance;
}

// Rows of one cell class stacked on a light background and saved as screens/cells/<state>.
template <class Cell>
bool saveRowStrip(const std::vector<std::shared_ptr<KoxMessageFrame>>& rows, const char* state,
                  const std::function<void(Cell&)>& afterConfigure = {}) {
  UiTestDriver ui;
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  double y = 20;
  for (const auto& frame : rows) {
    auto* c = ui.root().addSubview(std::make_unique<Cell>());
    c->setFrame(QRectF(0, y, screenWidth(), frame->cellHight));
    c->setModelFrame(frame);
    if (afterConfigure) afterConfigure(*c);
    y += frame->cellHight;
  }
  // Stored pictures decode off the main queue; a failed file leads to the next one.
  for (int round = 0; round < 5; ++round) {
    platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60));
    ui.drain();
  }
  ui.layout();
  return ui.saveScreenshot("cells", state);
}

}  // namespace ovra::test
