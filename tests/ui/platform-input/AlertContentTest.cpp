/*
 * Presents alerts and action sheets that carry a custom content view and checks where everything
 * lands. Tests present without animation, run layout and then compare rectangles in window
 * coordinates, reaching the alert's box as the superview of its content. The expected numbers
 * assume a 375 by 812 screen unless a test resizes the host.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGraphicsView>
#include <QLinearGradient>
#include <QPainter>

#include "platform/ui/AlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextBlock.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

class AlertContentTest : public ::testing::Test {
 protected:
  void SetUp() override { ui.setRootViewController(root); }
  // The screen profile is shared by the whole process and follows host resizes, so a test that
  // left it changed would shift the numbers of later ones.
  void TearDown() override { ScreenProfile::main().resetToDefault(); }
  // Cancel is added first and the default action second, so tests find them as actionButtons()[0]
  // and [1].
  std::shared_ptr<AlertController> present(AlertStyle style, QSizeF size) {
    auto alert = AlertController::make("发送图片", "确定发送这张图片吗？", style);
    auto content = std::make_unique<View>();
    content->setBackgroundColor(QColor(90, 160, 230));
    content->setCornerRadius(4);
    alert->setContentView(std::move(content), size);
    alert->addAction({"取消", AlertActionStyle::Cancel, {}});
    alert->addAction({"发送", AlertActionStyle::Default, [this] { ++sent; }});
    // An ASSERT cannot be used here, because it returns nothing from a function that has a result.
    EXPECT_TRUE(root->presentViewController(alert, false));
    ui.layout();
    return alert;
  }
  static QRectF inWindow(View* v) { return test::rectInWindow(v); }
  std::shared_ptr<ViewController> root = std::make_shared<ViewController>();
  test::UiTestDriver ui;
  int sent = 0;
};

TEST_F(AlertContentTest, ContentSitsBetweenTheMessageAndTheActionsAtItsSize) {
  auto alert = present(AlertStyle::Alert, {200, 120});
  View* content = alert->contentView();
  ASSERT_NE(content, nullptr);
  const QRectF c = inWindow(content);
  EXPECT_EQ(c.size(), QSizeF(200, 120));
  // Half of the 375 wide screen; the 406 below is half of 812, so the box is centred both ways.
  EXPECT_NEAR(c.center().x(), 187.5, 0.5);
  const QRectF box = inWindow(content->superview());
  EXPECT_EQ(box.width(), 270);
  EXPECT_NEAR(box.center().y(), 406, 0.5);
  for (View* v : content->superview()->subviews()) {
    if (auto* text = dynamic_cast<TextBlock*>(v)) {
      EXPECT_LE(inWindow(text).bottom(), c.top());
    }
  }
  for (Button* b : alert->actionButtons()) EXPECT_GE(inWindow(b).top(), c.bottom());
  ui.tap(inWindow(alert->actionButtons()[1]).center());
  // The transition is given time to finish before counting, so an action run at the end of the
  // dismissal is included.
  ui.advance(ViewController::kTransitionDuration);
  EXPECT_EQ(sent, 1);
}

TEST_F(AlertContentTest, WideContentWidensTheAlertUpToTheScreen) {
  struct Case {
    double contentWidth;
    double boxWidth;
  };
  // The box is 270 wide at least, otherwise the content plus 32, and at most the screen less 32:
  // 300 + 32 = 332, while 500 is capped at 375 - 32 = 343.
  const Case cases[] = {{100, 270}, {300, 332}, {500, 343}};
  for (const Case& c : cases) {
    auto alert = present(AlertStyle::Alert, {c.contentWidth, 60});
    EXPECT_EQ(inWindow(alert->contentView()->superview()).width(), c.boxWidth) << c.contentWidth;
    // Each alert has to be gone before the same root presents the next one.
    alert->dismissViewController(false);
    ui.drain();
  }
}

TEST_F(AlertContentTest, SheetsHoldContentAboveTheirActions) {
  auto sheet = present(AlertStyle::ActionSheet, {240, 80});
  const QRectF c = inWindow(sheet->contentView());
  EXPECT_EQ(c.size(), QSizeF(240, 80));
  EXPECT_GE(inWindow(sheet->actionButtons()[1]).top(), c.bottom());
  // The cancel button is the lowest, so its bottom edge must stay at or above 778.
  EXPECT_LE(inWindow(sheet->actionButtons()[0]).bottom(), 812 - 34) << "above the safe area";
}

TEST_F(AlertContentTest, FollowsTheWindowWhenTheHostResizes) {
  auto alert = present(AlertStyle::Alert, {200, 120});
  QGraphicsView* host = ui.showHost();
  host->resize(600, 500);
  // Delivers the events that the resize queued before layout is run.
  QApplication::sendPostedEvents();
  ui.layout();
  const QRectF box = inWindow(alert->contentView()->superview());
  EXPECT_NEAR(box.center().x(), 300, 0.5);
  EXPECT_NEAR(box.center().y(), 250, 0.5);
}

TEST_F(AlertContentTest, Screenshot) {
  root->view()->setBackgroundColor(Qt::white);
  auto alert = AlertController::make("发送图片", "确定发送这张图片吗？", AlertStyle::Alert);
  auto picture = std::make_unique<ImageView>();
  // A photo stand-in: sky, sun and a hill.
  QImage photo(440, 280, QImage::Format_ARGB32_Premultiplied);
  {
    // The enclosing block ends the painter before the image is handed on.
    QPainter p(&photo);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, 280);
    sky.setColorAt(0, QColor(90, 160, 230));
    sky.setColorAt(1, QColor(200, 230, 250));
    // A new QImage has undefined pixels, so the sky must cover all of it.
    p.fillRect(photo.rect(), sky);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 210, 80));
    p.drawEllipse(QPointF(330, 80), 36, 36);
    p.setBrush(QColor(90, 170, 90));
    // The ellipse runs from x -120 to 360 and down to y 440, so only its top shows, as a hill.
    p.drawEllipse(QRectF(-120, 180, 480, 260));
  }
  // At scale 2 the 440 by 280 pixels make 220 by 140 points, exactly the content size given below.
  picture->setImage(Image(photo, 2));
  picture->setCornerRadius(4);
  picture->setClipsToBounds(true);
  alert->setContentView(std::move(picture), {220, 140});
  alert->addAction({"取消", AlertActionStyle::Cancel, {}});
  alert->addAction({"发送", AlertActionStyle::Default, {}});
  ASSERT_TRUE(root->presentViewController(alert, false));
  ASSERT_TRUE(ui.saveScreenshot("platform", "alert-custom"));
}

}  // namespace
}  // namespace ovra::platform
