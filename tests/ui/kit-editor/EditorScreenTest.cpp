// The photo editor screen on the offscreen driver, presented over a host as the camera does:
// its geometry, the tool states, strokes drawn through real touches with colours and undo,
// zooming and the line width that follows it, the clip hand-back, send (the result's pixels
// and size, orientation kept upright) and again-shoot; writes screens/editor.
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditImageController.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/AVFoundation/SmallVideo/View/QivMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivBlurView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivDrawView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivImageZoomView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuGraffitiView.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-editor/EditorPhotos.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

class EditorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { host = std::make_shared<platform::ViewController>(); }
  void TearDown() override {
    editor.reset();
    host.reset();
    ui.drain();
  }

  void open(const platform::Image& picture = test::skyOverGroundPhoto()) {
    ui.setRootViewController(host);
    editor = std::make_shared<QivEditImageController>();
    editor->assetCollectionName = "相册";
    editor->image = picture;
    editor->returnImage = [this](const platform::Image& edited) { results.push_back(edited); };
    editor->setModalPresentationStyle(platform::ModalPresentationStyle::OverFullScreen);
    host->presentViewController(editor, false);
    ui.layout();
    ui.drain();
  }
  platform::Button* tool(int i) { return editor->editMenuView()->menuBtns().at(i); }
  void tapTool(int i) {
    ui.tap(test::centreInWindow(tool(i)));
    ui.advance(200ms);
  }
  QivSubmenuGraffitiView* palette() { return editor->editMenuView()->submenuGraffiti(); }
  void tapColour(int i) {
    ui.tap(test::centreInWindow(palette()->viewWithTag(10 + i)));
    ui.advance(200ms);
  }
  platform::ImageView* imageView() { return editor->zoomView()->imageView(); }
  // The send button's own tap.
  void send() {
    ui.tap(test::centreInWindow(editor->saveAlbumBtn()));
    ui.drain();
  }

  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<QivEditImageController> editor;
  std::vector<platform::Image> results;
};

TEST_F(EditorScreenTest, OpensWithThePhotoFillingTheWidthAndCentred) {
  open();
  EXPECT_TRUE(editor->prefersStatusBarHidden());
  EXPECT_EQ(imageView()->frame(), QRectF(0, 156, 375, 500));
  EXPECT_EQ(editor->zoomView()->maximumZoomScale(), 4.0);
  EXPECT_EQ(editor->editMenuView()->frame(), QRectF(0, 707, 375, 105));
  EXPECT_FALSE(editor->editMenuView()->isHidden());
  EXPECT_EQ(editor->saveAlbumBtn()->frame(), QRectF(302, 755, 56, 32));
  // A screen 812 points high puts the again-shoot button lower.
  EXPECT_EQ(editor->againShotBtn()->frame().topLeft(), QPointF(19, 60));
  EXPECT_GT(editor->againShotBtn()->frame().width(), 0);
  EXPECT_EQ(editor->editingMenuType(), 0u);
  const auto& order = editor->view()->subviews();
  ASSERT_EQ(order.size(), 4u);
  EXPECT_EQ(order[0], editor->zoomView());
  EXPECT_EQ(order[1], editor->editMenuView());
  EXPECT_EQ(order[2], editor->againShotBtn());
  EXPECT_EQ(order[3], editor->saveAlbumBtn());
  EXPECT_TRUE(ui.saveScreenshot("editor", "open"));
}

TEST_F(EditorScreenTest, ATallPhotoStaysAtTheTop) {
  open(test::skyOverGroundPhoto(QSize(400, 1200)));
  EXPECT_EQ(imageView()->frame(), QRectF(0, 0, 375, 1125));
}

TEST_F(EditorScreenTest, GraffitiToolTogglesDrawingAndTheZoomViewsGestures) {
  open();
  tapTool(0);
  EXPECT_EQ(editor->editingMenuType(), 1u);
  EXPECT_FALSE(palette()->isHidden());
  EXPECT_EQ(editor->drawView()->superview(), imageView());
  EXPECT_TRUE(editor->drawView()->isUserInteractionEnabled());
  EXPECT_FALSE(editor->zoomView()->isScrollEnabled());
  EXPECT_TRUE(editor->zoomView()->pinchGestureRecognizer()->isEnabled());

  tapTool(0);
  EXPECT_EQ(editor->editingMenuType(), 0u);
  EXPECT_TRUE(palette()->isHidden());
  EXPECT_FALSE(editor->drawView()->isUserInteractionEnabled());
  EXPECT_TRUE(editor->zoomView()->isScrollEnabled());

  // The text tool always reports its submenu hidden: the state stays 0.
  tapTool(1);
  EXPECT_EQ(editor->editingMenuType(), 0u);
  struct Case {
    std::uint64_t state;
    bool scroll;
    bool pinch;
  };
  for (const Case& c : {Case{2, true, false}, Case{3, true, false}, Case{5, false, true},
                        Case{6, true, true}, Case{0, true, true}}) {
    editor->setEditingMenuType(c.state);
    EXPECT_EQ(editor->zoomView()->isScrollEnabled(), c.scroll) << c.state;
    EXPECT_EQ(editor->zoomView()->pinchGestureRecognizer()->isEnabled(), c.pinch) << c.state;
  }
}

TEST_F(EditorScreenTest, StrokesTakeThePaletteColourHideTheMenuAndUndo) {
  open();
  tapTool(0);
  tapColour(2);
  ui.touchDown(QPointF(60, 250));
  ui.touchMove(QPointF(120, 250));
  EXPECT_TRUE(editor->editMenuView()->isHidden());
  ui.touchMove(QPointF(320, 250));
  ui.touchUp(QPointF(320, 250));
  EXPECT_FALSE(editor->editMenuView()->isHidden());
  tapColour(5);
  ui.drag(QPointF(60, 450), QPointF(320, 450), 10, 16ms);
  ui.advance(200ms);
  QivDrawView* draw = editor->drawView();
  ASSERT_EQ(draw->lineArray().size(), 2u);
  EXPECT_EQ(draw->lineArray()[0].color, QColor(253, 82, 79));
  EXPECT_EQ(draw->lineArray()[1].color, QColor(17, 174, 254));
  EXPECT_TRUE(ui.saveScreenshot("editor", "graffiti"));

  ui.tap(test::centreInWindow(palette()->viewWithTag(17)));  // back
  ui.advance(200ms);
  EXPECT_EQ(draw->lineArray().size(), 1u);

  send();
  ASSERT_EQ(results.size(), 1u);
  const QImage& px = results[0].pixels();
  const double k = platform::ScreenProfile::main().scale();
  // The red stroke at window y 250 lies at image-view y 94.
  EXPECT_EQ(px.pixelColor(int(200 * k), int(94 * k)), QColor(253, 82, 79));
  // The undone blue stroke is gone; the photo shows there.
  EXPECT_EQ(px.pixelColor(int(200 * k), int(294 * k)), QColor(70, 110, 60));

  // The host behind shows what came back.
  host->view()->setBackgroundColor(Qt::white);
  auto* shown =
      host->view()->addSubview(std::make_unique<platform::ImageView>(QRectF(0, 156, 375, 500)));
  shown->setImage(results[0]);
  EXPECT_TRUE(ui.saveScreenshot("editor", "done"));
}

TEST_F(EditorScreenTest, ZoomKeepsTheOnScreenLineWidthAndTheResultsSize) {
  open();
  ui.pinch(QPointF(187, 406), 80, 160);
  ui.advance(1s);
  const double s = editor->zoomView()->zoomScale();
  ASSERT_GT(s, 1.5);
  EXPECT_NEAR(editor->drawView()->lineWidth, 5.0 / s, 1e-9);
  // The mosaic layer follows the zoom too, though a photo never shows it.
  QivMosaicView* mosaic = editor->mosaicView();
  EXPECT_NEAR(mosaic->squareWidth, 15 / s, 1e-9);
  EXPECT_NEAR(mosaic->paintSize.width(), 40 / s, 1e-9);
  EXPECT_NEAR(mosaic->paintSize.height(), 40 / s, 1e-9);
  EXPECT_EQ(mosaic->superview(), nullptr);
  // Its colour source samples the photo: sky at the top, ground lower down.
  ASSERT_TRUE(mosaic->brushColor);
  EXPECT_EQ(mosaic->brushColor(QPointF(10 * s, 10 * s)), QColor(120, 170, 220));
  EXPECT_EQ(mosaic->brushColor(QPointF(10 * s, 700 * s)), QColor(70, 110, 60));

  tapTool(0);
  ui.drag(QPointF(100, 400), QPointF(250, 400), 10, 16ms);
  ASSERT_EQ(editor->drawView()->lineArray().size(), 1u);
  EXPECT_NEAR(editor->drawView()->lineArray()[0].lineWidth, 5.0 / s, 1e-9);

  send();
  ASSERT_EQ(results.size(), 1u);
  const double k = platform::ScreenProfile::main().scale();
  EXPECT_EQ(results[0].pixels().size(), QSize(int(375 * k), int(500 * k)));
  EXPECT_EQ(results[0].scale(), k);
}

// A 9:16 photo sits clear of the menu at its own size; zooming in and back out to 1 brings it
// back there smoothly: no frame moves it by a jump, nor once the zoom has come to rest.
TEST_F(EditorScreenTest, ZoomingBackToOneEndsWhereThePhotoStartedWithoutAJump) {
  open(test::skyOverGroundPhoto(QSize(720, 1280)));
  auto screenTop = [&] { return imageView()->convertRectTo(imageView()->bounds(), nullptr).top(); };
  const double h = 375.0 * 1280 / 720;
  const double lifted = 707 - h;  // its lower edge on the menu's top edge
  ASSERT_NEAR(screenTop(), lifted, 0.01);
  ui.pinch(QPointF(187, 380), 100, 200);
  ui.advance(1s);
  ASSERT_GT(editor->zoomView()->zoomScale(), 1.5);
  // Out past 1: the zoom bounces back to its minimum.
  ui.pinch(QPointF(187, 380), 200, 70);
  std::vector<double> tops{screenTop()};
  for (int i = 0; i < 90; ++i) {
    ui.advance(16ms);
    tops.push_back(screenTop());
  }
  EXPECT_DOUBLE_EQ(editor->zoomView()->zoomScale(), 1.0);
  EXPECT_NEAR(tops.back(), lifted, 0.5);
  double largest = 0;
  for (std::size_t i = 1; i < tops.size(); ++i) {
    largest = std::max(largest, std::abs(tops[i] - tops[i - 1]));
  }
  EXPECT_LT(largest, 15) << "the photo jumped on its way back";
}

TEST_F(EditorScreenTest, SendHandsBackTheRenderedPhotoOnceAfterClosing) {
  open();
  send();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].size(), QSizeF(375, 500));
  EXPECT_EQ(editor->image.size(), QSizeF(375, 500));
  // Nothing the editor handed out keeps it alive once closed.
  std::weak_ptr<QivEditImageController> closed = editor;
  editor.reset();
  ui.drain();
  EXPECT_TRUE(closed.expired());
}

TEST_F(EditorScreenTest, SendWithoutACallbackKeepsTheEditorOpen) {
  open();
  editor->returnImage = nullptr;
  send();
  EXPECT_EQ(host->presentedViewController(), editor.get());
  EXPECT_EQ(editor->image.size(), QSizeF(375, 500));
}

TEST_F(EditorScreenTest, AgainShootClosesWithoutAResult) {
  open();
  ui.tap(test::centreInWindow(editor->againShotBtn()));
  ui.drain();
  EXPECT_EQ(host->presentedViewController(), nullptr);
  EXPECT_TRUE(results.empty());
}

TEST_F(EditorScreenTest, TheResultIsUprightForARotatedPhoto) {
  // Stored on its side (left half red, right half blue) with a quarter turn to show it.
  QImage sideways(1000, 750, QImage::Format_ARGB32_Premultiplied);
  sideways.fill(Qt::blue);
  QPainter(&sideways).fillRect(QRect(0, 0, 500, 750), Qt::red);
  open(platform::Image(sideways, 1.0, platform::ImageOrientation::Right));
  EXPECT_EQ(imageView()->frame().size(), QSizeF(375, 500));
  send();
  ASSERT_EQ(results.size(), 1u);
  const QImage& px = results[0].pixels();
  EXPECT_EQ(px.pixelColor(px.width() / 2, 20), QColor(Qt::red));
  EXPECT_EQ(px.pixelColor(px.width() / 2, px.height() - 20), QColor(Qt::blue));
}

TEST_F(EditorScreenTest, ClipHandBackReplacesThePictureAndClearsTheStrokes) {
  open();
  tapTool(0);
  ui.drag(QPointF(60, 300), QPointF(300, 300), 10, 16ms);
  ASSERT_TRUE(editor->drawView()->canBack());

  // A notification without a picture changes nothing.
  platform::NotificationCenter::defaultCenter().post(
      QivEditImageController::kImageClippingComplete);
  EXPECT_TRUE(editor->drawView()->canBack());

  platform::NotificationCenter::defaultCenter().post(
      QivEditImageController::kImageClippingComplete, {},
      {{"image", platform::Image::filled(Qt::gray, QSizeF(300, 300))}});
  EXPECT_EQ(imageView()->frame(), QRectF(0, 218.5, 375, 375));
  EXPECT_EQ(editor->zoomView()->contentSize(), QSizeF(375, 375));
  EXPECT_FALSE(editor->drawView()->canBack());
  EXPECT_FALSE(editor->drawView()->canForward());
  EXPECT_EQ(editor->drawView()->frame(), imageView()->bounds());
}

}  // namespace
}  // namespace ovra
