// Rendering a subtree offscreen at a given scale, and the stable text dump of a view tree.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <memory>

#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/View.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Builds small view trees under the driver's root and checks what comes out of them: pixels of an
// offscreen render, the exact text of a dump, or frames after a layout pass. Pixel checks address
// device pixels, so a point is multiplied by the render scale before it is looked up. Frames are
// read only after a layout pass, because changing a cell's content does not by itself promise new
// frames.
TEST(RenderAndDumpTest, RotatedScaledSubtreeRendersAtScaleThreeToThePixelSize) {
  test::UiTestDriver ui;
  auto* canvas = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 200, 100)));
  canvas->setBackgroundColor(Qt::white);
  auto* sticker = canvas->addSubview(std::make_unique<View>(QRectF(50, 25, 100, 50)));
  sticker->setBackgroundColor(Qt::red);
  sticker->setTransform(QTransform().rotate(90).scale(0.5, 0.5));

  QImage image = canvas->renderToImage(3);
  EXPECT_EQ(image.size(), QSize(600, 300));
  EXPECT_DOUBLE_EQ(image.devicePixelRatio(), 3.0);
  // The sticker, rotated and halved around its center (100, 50), covers 25×50 points there.
  EXPECT_EQ(image.pixelColor(300, 150), QColor(Qt::red));
  // At scale 3 the turned sticker spans x 262.5 to 337.5 and y 75 to 225. Without the turn it
  // would span y 112.5 to 187.5, so this pixel and the next one prove the rotation as well as the
  // scaling.
  EXPECT_EQ(image.pixelColor(300, 100), QColor(Qt::red));    // 16.7 points above the center
  EXPECT_EQ(image.pixelColor(360, 150), QColor(Qt::white));  // 20 points right: outside
  EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

TEST(RenderAndDumpTest, HiddenAndClippedContentIsNotRendered) {
  test::UiTestDriver ui;
  auto* box = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 100)));
  box->setClipsToBounds(true);
  auto* outside = box->addSubview(std::make_unique<View>(QRectF(50, 50, 100, 100)));
  outside->setBackgroundColor(Qt::blue);
  auto* hidden = box->addSubview(std::make_unique<View>(QRectF(0, 0, 40, 40)));
  hidden->setBackgroundColor(Qt::green);
  hidden->setHidden(true);
  // A null view renders the whole window. The root has no background here, so pixels that nothing
  // painted keep alpha 0, which the last two checks rely on.
  QImage image = ui.render(nullptr, 1);
  EXPECT_EQ(image.size(), QSize(375, 812));
  EXPECT_EQ(image.pixelColor(75, 75), QColor(Qt::blue));
  EXPECT_EQ(image.pixelColor(120, 120).alpha(), 0);  // clipped away
  EXPECT_EQ(image.pixelColor(10, 10).alpha(), 0);    // hidden
}

TEST(RenderAndDumpTest, DumpListsClassFrameStateAndTexts) {
  test::UiTestDriver ui(QSizeF(320, 480));
  auto* panel = ui.root().addSubview(std::make_unique<View>(QRectF(10, 20, 300, 100.5)));
  panel->setAlpha(0.5);
  auto* button = panel->addSubview(std::make_unique<Button>(QRectF(0, 0, 80, 40)));
  button->setTitle("Send");
  auto* gone = panel->addSubview(std::make_unique<View>(QRectF(0, 50, 10, 10)));
  gone->setHidden(true);
  EXPECT_EQ(ui.dump(),
            "View frame=(0,0,320,480)\n"
            "  View frame=(10,20,300,100.5) alpha=0.5\n"
            "    Button frame=(0,0,80,40) title=\"Send\"\n"
            "    View frame=(0,50,10,10) hidden\n");
}

TEST(RenderAndDumpTest, DumpShowsAccessibilityIdentifiers) {
  test::UiTestDriver ui(QSizeF(320, 480));
  auto* cell = ui.root().addSubview(std::make_unique<View>(QRectF(0, 0, 100, 44)));
  cell->setAccessibilityIdentifier("table_cell");
  // A dump that starts at a given view prints it without indentation, whatever its depth in the
  // window.
  EXPECT_EQ(ui.dump(cell), "View frame=(0,0,100,44) id=\"table_cell\"\n");
}

// The built-in image sits at the leading edge, capped to the row's height; the text label
// moves right of it only while there is an image.
TEST(RenderAndDumpTest, CellImageViewPushesTheTextLabel) {
  test::UiTestDriver ui(QSizeF(320, 480));
  auto* cell = ui.root().addSubview(std::make_unique<TableViewCell>());
  cell->setFrame(QRectF(0, 0, 320, 44));
  cell->textLabel().setText("Row");
  ui.layout();
  // With 15 points of margin on both sides, the label gets 320 - 30 = 290.
  EXPECT_EQ(cell->textLabel().frame(), QRectF(15, 0, 290, 44));
  EXPECT_FALSE(cell->hasImageView());

  QImage pixels(30, 60, QImage::Format_ARGB32);
  pixels.fill(Qt::red);
  cell->imageView().setImage(Image(pixels));
  ui.layout();
  EXPECT_TRUE(cell->hasImageView());
  // The 30×60 image is scaled to the row height of 44, which makes it 30 * 44 / 60 = 22 wide.
  EXPECT_EQ(cell->imageView().frame(), QRectF(15, 0, 22, 44));
  // The label starts at 15 + 22 + 15 = 52 and keeps its right edge at 305, leaving a width of 253.
  EXPECT_EQ(cell->textLabel().frame(), QRectF(52, 0, 253, 44));

  cell->imageView().setImage(Image());
  ui.layout();
  EXPECT_EQ(cell->textLabel().frame(), QRectF(15, 0, 290, 44));
}

TEST(RenderAndDumpTest, SavesAPngForPeopleToLookAt) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(Qt::white);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QString path = QDir(dir.path()).filePath("screen.png");
  ASSERT_TRUE(ui.savePng(path));
  // Read back while the temporary directory still exists, as it is deleted with its object. An
  // unreadable file would give an empty size, and the expected one is 375×812 at scale 2.
  QImage back(path);
  EXPECT_EQ(back.size(), QSize(750, 1624));
}

}  // namespace
}  // namespace ovra::platform
