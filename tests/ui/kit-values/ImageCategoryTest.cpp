// Picture helpers: bubble-shaped copies, overlays, rescaling to the screen, type sniffing.
#include "OvraClientKit/Category/ImageExtension.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-values/Screens.h"

namespace ovra::kit {
namespace {

using platform::Image;

// Alpha of the picture at a point (points, not pixels).
int alphaAt(const Image& image, double x, double y) {
  // Points are scaled to pixels and truncated, so on a 100 by 80 picture at scale 2 the point
  // (99.5, 70) reads pixel (199, 140), the last column. Points must stay below the picture's size,
  // because QImage::pixel gives no usable value outside it.
  const QImage& px = image.pixels();
  return qAlpha(px.pixel(int(x * image.scale()), int(y * image.scale())));
}

// A photo-like picture: a sky gradient, a sun and hills.
Image samplePhoto(QSize size, QColor sky) {
  // A QImage made from a size starts with undefined pixels; the gradient fill below covers the
  // whole rectangle, so none of them survive.
  QImage pixels(size, QImage::Format_ARGB32_Premultiplied);
  QPainter p(&pixels);
  QLinearGradient g(0, 0, 0, size.height());
  g.setColorAt(0, sky.lighter(150));
  g.setColorAt(1, sky);
  p.fillRect(pixels.rect(), g);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(0xFF, 0xD1, 0x4A));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(size.width() * 0.72, size.height() * 0.3), size.width() * 0.09,
                size.width() * 0.09);
  // The path is left open at the bottom right corner; filling closes it along the lower edge.
  QPainterPath hills;
  hills.moveTo(0, size.height());
  hills.cubicTo(size.width() * 0.3, size.height() * 0.45, size.width() * 0.6, size.height() * 0.9,
                size.width(), size.height() * 0.55);
  hills.lineTo(size.width(), size.height());
  p.fillPath(hills, QColor(0x3E, 0x8E, 0x4F));
  // The painter must let go of the pixels before they are wrapped and returned.
  p.end();
  // At scale 1 the size in points equals the size in pixels.
  return Image(pixels, 1.0);
}

class ImageCategoryTest : public ::testing::Test {
 protected:
  // Declared before the picture, so the driver is constructed first and destroyed last.
  test::UiTestDriver ui;
  const Image red = Image::filled(Qt::red, QSizeF(100, 80), 2);
};

TEST_F(ImageCategoryTest, SenderBubbleHasItsPointerOnTheRightEighteenPointsDown) {
  const Image bubble = imageext::makeArrowImageWithSize(QSizeF(100, 80), red, true);
  // Both checks stop the test on failure, since the probes below turn points into pixels by this
  // scale and size.
  ASSERT_EQ(bubble.scale(), 2.0);
  ASSERT_EQ(bubble.pixels().size(), QSize(200, 160));
  struct Probe {
    double x, y;
    bool opaque;
  };
  // The body spans 0 to 94 across and the pointer takes the last 6 points, so (93.8, 79.8) falls
  // in the body's own bottom right corner, not in the pointer strip.
  const Probe probes[] = {
      {50, 40, true},    {2, 40, true},
      {90, 2, true},  // body, inside the top corner
      {97, 18, true},    {98.5, 18, true},
      {95, 15, true},  // the pointer and its tip
      {97, 5, false},    {97, 30, false},
      {99.5, 70, false},                       // right 6 points outside the pointer
      {0.2, 0.2, false}, {93.8, 79.8, false},  // rounded corners
  };
  for (const auto& p : probes) {
    // Opaque means exactly 255 and clear exactly 0: a half-covered edge pixel passes the first
    // check as not opaque but fails the second, so probes must keep off the smoothed outline.
    EXPECT_EQ(alphaAt(bubble, p.x, p.y) == 255, p.opaque) << p.x << "," << p.y;
    if (!p.opaque) {
      EXPECT_EQ(alphaAt(bubble, p.x, p.y), 0) << p.x << "," << p.y;
    }
  }
}

TEST_F(ImageCategoryTest, ReceiverBubbleIsTheMirrorImage) {
  const Image bubble = imageext::makeArrowImageWithSize(QSizeF(100, 80), red, false);
  // The 6-point strip is now on the left; x = 3 is clear above and below the pointer and filled at
  // its height, 18.
  for (double y : {5.0, 30.0, 70.0}) EXPECT_EQ(alphaAt(bubble, 3, y), 0) << y;
  EXPECT_EQ(alphaAt(bubble, 3, 18), 255);
  EXPECT_EQ(alphaAt(bubble, 1.5, 18), 255);
  EXPECT_EQ(alphaAt(bubble, 99, 40), 255);
  // The outline is tested in points, without drawing or scale.
  const QPainterPath path = imageext::getBezierPath(false, QSizeF(100, 80));
  EXPECT_TRUE(path.contains(QPointF(2, 18)));
  EXPECT_FALSE(path.contains(QPointF(2, 8)));
  EXPECT_EQ(path.fillRule(), Qt::OddEvenFill);
  EXPECT_TRUE(imageext::makeArrowImageWithSize(QSizeF(0, 80), red, false).isNull());
}

TEST_F(ImageCategoryTest, PicturesAreFittedToTheScreenByTheirLongerSide) {
  const QSizeF screen = platform::ScreenProfile::main().size();
  struct Case {
    QSizeF size, fitted;
  };
  // A wide picture takes the screen's width and a tall or square one its height: on a screen 400
  // wide, 200 by 100 becomes 400 by 200. With a zero side there is no ratio to keep, and the
  // expected {} is a default QSizeF, -1 by -1, not 0 by 0.
  const Case cases[] = {
      {{100, 100}, {screen.height(), screen.height()}},
      {{200, 100}, {screen.width(), screen.width() / 2}},
      {{100, 200}, {screen.height() / 2, screen.height()}},
      {{0, 0}, {}},
      {{0, 100}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(imageext::handleImage(c.size), c.fitted) << c.size.width();
  // The 60 by 30 source has an alpha channel, so the check below shows that the result drops it.
  const Image simple = imageext::simpleImage(samplePhoto({60, 30}, Qt::blue));
  EXPECT_EQ(simple.size(), QSizeF(screen.width(), screen.width() / 2));
  EXPECT_FALSE(simple.pixels().hasAlphaChannel());
  EXPECT_TRUE(imageext::simpleImage(Image()).isNull());
}

TEST_F(ImageCategoryTest, OverlaysAreCentredAtTheirOwnSizeOrAQuarter) {
  const Image base = Image::filled(Qt::white, QSizeF(100, 100), 2);
  const Image badge = Image::filled(Qt::red, QSizeF(10, 10), 2);
  // The 10-point badge covers 45 to 55, pixels 90 to 110 at scale 2: pixel 100 is inside, pixel 88
  // just outside.
  const Image small = imageext::addImage(badge, base);
  EXPECT_EQ(small.size(), QSizeF(100, 100));
  EXPECT_EQ(small.pixels().pixelColor(100, 100), QColor(Qt::red));
  EXPECT_EQ(small.pixels().pixelColor(2 * 44, 100), QColor(Qt::white));
  // Here the badge's own size is ignored: it is stretched to 25 points, a quarter of the base's
  // side.
  const Image quarter = imageext::addImage2(badge, base);
  EXPECT_EQ(quarter.pixels().pixelColor(2 * 40, 100), QColor(Qt::red));  // 37.5 ... 62.5
  EXPECT_EQ(quarter.pixels().pixelColor(2 * 36, 100), QColor(Qt::white));
  EXPECT_TRUE(imageext::addImage(badge, Image()).isNull());
}

TEST_F(ImageCategoryTest, OneColourPicturesAndTypes) {
  const Image dot = imageext::ruv_imageWithColor(QColor(1, 2, 3));
  EXPECT_EQ(dot.size(), QSizeF(1, 1));
  EXPECT_EQ(dot.scale(), 1.0);
  EXPECT_EQ(dot.pixels().pixelColor(0, 0), QColor(1, 2, 3));
  struct Case {
    std::string bytes;
    const char* type;
  };
  // A few leading bytes are enough to name a type; empty data and a bare RIFF, which opens a
  // container and not one picture format, give an empty string.
  const Case cases[] = {{"\x89PNG", "png"}, {"\xff\xd8", "jpeg"}, {"GIF89a", "gif"},
                        {"II*", "tiff"},    {"MM", "tiff"},       {"", ""},
                        {"RIFF", ""}};
  for (const auto& c : cases) EXPECT_EQ(imageext::typeForImageData(c.bytes), c.type) << c.bytes;
}

// A chat-like screen of bubble-shaped photos on one side.
void bubbleScreen(test::UiTestDriver& ui, bool isSender, const QString& file) {
  ui.root().setBackgroundColor(QColor(0xF3, 0xF4, 0xF6));
  // Sizes and colours are read by the same index, so a new bubble needs an entry in both arrays
  // and a higher loop bound.
  const QSizeF sizes[] = {{200, 150}, {120, 180}, {150, 150}};
  const QColor skies[] = {QColor(0x5B, 0x9B, 0xE6), QColor(0xE6, 0x8A, 0x5B),
                          QColor(0x8A, 0x6B, 0xD9)};
  double y = 70;
  for (int i = 0; i < 3; ++i) {
    const QSizeF size = sizes[i];
    // Twice the bubble's size in pixels, so a 200 by 150 bubble is made from a 400 by 300 photo.
    const Image photo = samplePhoto((size * 2).toSize(), skies[i]);
    const Image bubble = imageext::makeArrowImageWithSize(size, photo, isSender);
    // Sender bubbles line up by their right edge: a 200-point one starts at 109 and ends at 309,
    // 10 points short of the avatar at 319. Receiver bubbles start 10 points after theirs ends.
    const double x = isSender ? 375 - 66 - size.width() : 66;
    auto* view =
        ui.root().addSubview(std::make_unique<platform::ImageView>(QRectF(QPointF(x, y), size)));
    view->setImage(bubble);
    // The avatar column beside it.
    auto* avatar = ui.root().addSubview(
        std::make_unique<platform::ImageView>(QRectF(isSender ? 375 - 56 : 16, y, 40, 40)));
    avatar->setImage(Image::named(isSender ? "OvraClient.bundle/default_avatar"
                                           : "OvraClient.bundle/customer_service_default_avatar"));
    // With 24 points between them, the bubbles start at 70, 244 and 448.
    y += size.height() + 24;
  }
  ui.layout();
  // Only the saving is checked; the picture is not compared with a stored one.
  EXPECT_TRUE(ui.savePng(test::screenPath("images", file)));
}

TEST_F(ImageCategoryTest, Screenshots) {
  bubbleScreen(ui, true, "arrow-sender");
  // A second driver gives the receiver an empty root, as the fixture's still holds the sender's
  // views.
  test::UiTestDriver other;
  bubbleScreen(other, false, "arrow-receiver");
}

}  // namespace
}  // namespace ovra::kit
