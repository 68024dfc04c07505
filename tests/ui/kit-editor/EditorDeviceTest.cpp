// The editor on different devices and hands: the button positions of the editor and the text
// overlay on tall phones, short phones and tablets, the overlay's green caret, and a second
// finger on "发送" while a stroke is being drawn doing nothing until the stroke ends.
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditTextView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-editor/EditorPhotos.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

TEST(EditorDeviceTest, ButtonsSitWhereTheDeviceNeedsThem) {
  struct Case {
    const char* name;
    QSizeF screen;
    platform::InterfaceIdiom idiom;
    // Expected top edges, in points. The tall phone puts all three buttons 24 lower than the other
    // two cases do (60 against 36, 59 against 35, 56 against 32).
    double againShootY, cancelY, doneY;
  };
  // The tablet is the tallest screen yet expects the short phone's numbers, so a rule that looked
  // at height alone would fail here.
  const Case cases[] = {
      {"a phone 812 high", {375, 812}, platform::InterfaceIdiom::Phone, 60, 59, 56},
      {"a phone 667 high", {375, 667}, platform::InterfaceIdiom::Phone, 36, 35, 32},
      {"a tablet", {768, 1024}, platform::InterfaceIdiom::Pad, 36, 35, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The profile is shared by the whole process, so size and idiom are set before the driver and
    // the screens are built, and the inner block destroys those before the next case changes it.
    platform::ScreenProfile::main().configure(c.screen, 2, {});
    platform::ScreenProfile::main().setInterfaceIdiom(c.idiom);
    {
      test::UiTestDriver ui;
      auto host = std::make_shared<platform::ViewController>();
      ui.setRootViewController(host);
      auto editor = std::make_shared<QivEditImageController>();
      editor->image = test::skyOverGroundPhoto();
      host->presentViewController(editor, false);
      ui.layout();
      EXPECT_EQ(editor->againShotBtn()->frame().y(), c.againShootY);
      // Pinned to the bottom right corner: 17 in from the right and 25 up, so x = 302, y = 755 on
      // the 375 x 812 phone.
      EXPECT_EQ(editor->saveAlbumBtn()->frame(),
                QRectF(c.screen.width() - 17 - 56, c.screen.height() - 25 - 32, 56, 32));
      // The overlay is never put in a window or laid out here, so its frames have to be right from
      // construction with the screen's rectangle.
      QivEditTextView overlay(QRectF(QPointF(0, 0), c.screen));
      EXPECT_EQ(overlay.cancleEditBtn()->frame().y(), c.cancelY);
      EXPECT_EQ(overlay.doneEditBtn()->frame().y(), c.doneY);
      EXPECT_EQ(overlay.textView()->tintColor(), QColor(45, 175, 45));
      editor->dismissViewController(false);
      ui.drain();
    }
  }
  // The loop holds only EXPECT checks, which do not return early, so a failed case still reaches
  // this reset and later tests get the default screen.
  platform::ScreenProfile::main().resetToDefault();
}

TEST(EditorDeviceTest, ASecondFingerOnSendWhileDrawingDoesNothingUntilTheStrokeEnds) {
  test::UiTestDriver ui;
  auto host = std::make_shared<platform::ViewController>();
  ui.setRootViewController(host);
  auto editor = std::make_shared<QivEditImageController>();
  editor->image = test::skyOverGroundPhoto();
  std::vector<platform::Image> results;
  editor->returnImage = [&](const platform::Image& edited) { results.push_back(edited); };
  editor->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
  host->presentViewController(editor, false);
  ui.layout();
  ui.drain();
  ui.tap(test::centreInWindow(editor->editMenuView()->menuBtns().at(0)));  // graffiti
  ui.advance(200ms);
  EXPECT_TRUE(editor->drawView()->isExclusiveTouch());

  const QPointF send = test::centreInWindow(editor->saveAlbumBtn());
  ui.touchDown({60, 300}, 1);
  ui.touchMove({120, 300}, 1);
  // A complete tap by finger 2 while finger 1 is still down; finger 1 then moves on, to show that
  // its stroke was not cut short.
  ui.touchDown(send, 2);
  ui.touchUp(send, 2);
  ui.touchMove({200, 320}, 1);
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(host->presentedViewController(), editor.get());
  ui.touchUp({200, 320}, 1);
  // One line means the second finger neither split the stroke nor began another. The ASSERT also
  // guards the index below.
  ASSERT_EQ(editor->drawView()->lineArray().size(), 1u);
  // The stroke keeps points in the draw view's own coordinates. That view starts 156 below the
  // window's top, so the lift at (200, 320) is stored as (200, 164).
  EXPECT_EQ(editor->drawView()->lineArray()[0].currentPoint(), QPointF(200, 320 - 156));

  // Once the stroke is over, send sends the whole stroke.
  ui.advance(300ms);
  // The same point as the ignored tap, which shows that it was the unfinished stroke that held the
  // button back.
  ui.tap(send);
  ui.drain();
  // Exactly one result: the earlier tap was dropped, not kept and delivered late.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(host->presentedViewController(), nullptr);
}

}  // namespace
}  // namespace ovra
