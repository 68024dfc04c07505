// The graffiti palette against a camera photo: the photo sits clear of the menu whenever it fits
// above it, so the colour dots never cover the date stamp at its lower left, on a tall and a
// short phone, for a tall (9:16) and a 3:4 photo. Writes screens/editor/palette-tall-photo.png.
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Tool/FekAVFoundation/KoxFekCameraController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

constexpr QRgb kGround = 0xff466e3c;  // (70, 110, 60)

std::string describe(const QRectF& r) {
  return "(" + std::to_string(r.x()) + ", " + std::to_string(r.y()) + ", " +
         std::to_string(r.width()) + " x " + std::to_string(r.height()) + ")";
}

// A camera photo as the editor receives it: sky over ground, stamped with the date.
platform::Image stampedPhoto(QSize pixels) {
  QImage p(pixels, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&p);
  g.fillRect(QRect(0, 0, pixels.width(), pixels.height() / 2), QColor(120, 170, 220));
  g.fillRect(QRect(0, pixels.height() / 2, pixels.width(), pixels.height()), QColor(kGround));
  g.end();
  return KoxFekCameraController::lix_WaterImageWithImage(platform::Image(p, 1.0),
                                                         QStringLiteral("2026.12.16 09:30"));
}

TEST(EditorPaletteTest, TheColourDotsNeverCoverTheDateStamp) {
  struct Case {
    const char* name;
    QSizeF screen;
    QSize photo;
    double photoTop;  // where the photo's image view begins
  };
  const Case cases[] = {
      // Centred it would end at 739, under the palette at 707: lifted to end at 707.
      {"tall photo, tall phone", {375, 812}, {1080, 1920}, 812 - 105 - 375.0 * 16 / 9},
      // Already clear of the menu: centred, as before.
      {"3:4 photo, tall phone", {375, 812}, {750, 1000}, 156},
      {"3:4 photo, short phone", {375, 667}, {750, 1000}, 667 - 105 - 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScreenProfile::main().configure(c.screen, 2, {});
    {
      test::UiTestDriver ui;
      auto host = std::make_shared<platform::ViewController>();
      ui.setRootViewController(host);
      auto editor = std::make_shared<QivEditImageController>();
      editor->image = stampedPhoto(c.photo);
      editor->setModalPresentationStyle(platform::ModalPresentationStyle::Custom);
      host->presentViewController(editor, false);
      ui.layout();
      ui.drain();
      platform::Button* graffiti = editor->editMenuView()->menuBtns().at(0);
      ui.tap(test::rectInWindow(graffiti).center());
      ui.advance(200ms);
      ui.layout();
      QivSubmenuGraffitiView* palette = editor->editMenuView()->submenuGraffiti();
      ASSERT_FALSE(palette->isHidden());

      platform::ImageView* imageView = editor->zoomView()->imageView();
      EXPECT_NEAR(imageView->frame().top(), c.photoTop, 0.01) << describe(imageView->frame());
      const QRectF shown = test::rectInWindow(imageView);
      const double w = shown.width();
      const QRectF stamp(shown.left(), shown.bottom() - w / 12, w / 3, w / 12);
      for (int i = 0; i < 8; ++i) {
        const QRectF dot = test::rectInWindow(palette->viewWithTag(10 + i));
        EXPECT_FALSE(dot.intersects(stamp))
            << "dot " << i << " " << describe(dot) << " over " << describe(stamp);
      }
      EXPECT_LE(shown.bottom(), test::rectInWindow(palette).top() + 0.01);

      // The stamp's grey box shows over the ground where the dots would have been.
      const QImage shot = ui.render();
      const double scale = shot.width() / c.screen.width();
      const QColor seen = shot.pixelColor(
          QPoint(int((stamp.left() + 3) * scale), int((stamp.bottom() - 3) * scale)));
      const QColor box(107, 111, 126);
      const QColor ground(kGround);
      auto mix = [](int b, int g) { return int(0.7 * b + 0.3 * g); };
      EXPECT_NEAR(seen.red(), mix(box.red(), ground.red()), 8);
      EXPECT_NEAR(seen.green(), mix(box.green(), ground.green()), 8);
      EXPECT_NEAR(seen.blue(), mix(box.blue(), ground.blue()), 8);
      if (c.photo.height() == 1920) {
        EXPECT_TRUE(ui.saveScreenshot("editor", "palette-tall-photo"));
        // Zoomed in and back to its own size, the photo returns clear of the palette.
        const QPointF middle = shown.center();
        ui.pinch(middle, 80, 160);
        ui.advance(1s);
        ASSERT_GT(editor->zoomView()->zoomScale(), 1.2);
        ui.pinch(middle, 160, 40);
        ui.advance(1s);
        ui.layout();
        EXPECT_EQ(editor->zoomView()->zoomScale(), 1.0);
        EXPECT_NEAR(imageView->frame().top(), c.photoTop, 0.01) << describe(imageView->frame());
      }
      editor->dismissViewController(false);
      ui.drain();
    }
  }
  platform::ScreenProfile::main().resetToDefault();
}

}  // namespace
}  // namespace ovra
