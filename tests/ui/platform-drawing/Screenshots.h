// Where the drawing and web tests put the screenshots people look at:
// <build dir>/screens/platform/<state>.png, a whole 375 × 812 window at scale 2.
#pragma once

#include <QDir>
#include <QString>
#include <memory>

#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::test {

inline bool saveScreenshot(UiTestDriver& ui, const QString& state) {
  const QString folder = QStringLiteral(OVRA_SCREENS_DIR "/platform");
  QDir().mkpath(folder);
  return ui.savePng(folder + "/" + state + ".png");
}

// A grey caption line over a row of a screenshot, at y.
inline platform::Label* addCaption(platform::View& parent, const QString& text, double y) {
  auto* label = parent.addSubview(std::make_unique<platform::Label>(QRectF(20, y, 335, 22)));
  label->setFont(platform::FontAliases::shared().systemFont(15));
  label->setTextColor(QColor(60, 60, 67));
  label->setText(text);
  return label;
}

}  // namespace ovra::test
