// The sticker and mosaic strips of the edit menu on the offscreen driver: the sticker row's
// item size and scrolling, the stickers themselves (animated ones playing, a tap reporting
// the picture with its frames), the mosaic types and back button and their reports through
// the menu; writes screens/editor/stickers.
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImage.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivImageView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingCell.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

// A photo behind the menu, as the editor shows it: a beach under an evening sky.
platform::Image beach() {
  QImage p(750, 1000, QImage::Format_ARGB32_Premultiplied);
  QPainter g(&p);
  QLinearGradient sky(0, 0, 0, 560);
  sky.setColorAt(0, QColor(250, 160, 110));
  sky.setColorAt(1, QColor(255, 220, 170));
  g.fillRect(QRect(0, 0, 750, 560), sky);
  g.fillRect(QRect(0, 560, 750, 180), QColor(60, 140, 190));
  g.fillRect(QRect(0, 740, 750, 260), QColor(235, 210, 160));
  g.setBrush(QColor(255, 240, 200));
  g.setPen(Qt::NoPen);
  g.drawEllipse(QPointF(375, 520), 90, 90);
  g.end();
  return platform::Image(p, 1.0);
}

class EditorSubmenusTest : public ::testing::Test {
 protected:
  struct Report {
    std::uint64_t code;
    platform::AnyMap info;
  };
  void SetUp() override {
    ui.root().setBackgroundColor(Qt::black);
    auto* photo =
        ui.root().addSubview(std::make_unique<platform::ImageView>(QRectF(0, 156, 375, 500)));
    photo->setImage(beach());
    menu = ui.root().addSubview(std::make_unique<QivEditMenuView>(QRectF(0, 707, 375, 105)));
    menu->selectEditMenu = [this](std::uint64_t code, const platform::AnyMap& info) {
      reports.push_back({code, info});
    };
    menu->setEditObject(2);
    ui.layout();
  }

  test::UiTestDriver ui;
  QivEditMenuView* menu = nullptr;
  std::vector<Report> reports;
};

TEST_F(EditorSubmenusTest, StickerStripShowsFourAcrossPlaysTheAnimatedOnesAndReportsATap) {
  ui.tap(test::centreInWindow(menu->menuBtns().at(1)));  // sticker tool of the video set
  ui.advance(200ms);
  QivSubmenuStickingView* stickers = menu->submenuSticking();
  EXPECT_FALSE(stickers->isHidden());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().code, 3u);
  EXPECT_FALSE(reports.back().info.at("hidden").valueOr(true));
  EXPECT_EQ(stickers->frame(), QRectF(0, 0, 375, 60));
  EXPECT_EQ(stickers->sizeForItem(), QSizeF(81.25, 60));
  ASSERT_EQ(stickers->cells().size(), 20u);
  EXPECT_EQ(stickers->cells()[1]->frame(), QRectF(10 + 81.25 + 10, 0, 81.25, 60));
  EXPECT_EQ(stickers->collectionView()->contentSize().width(), 20 + 20 * 81.25 + 19 * 10);
  EXPECT_EQ(stickers->dataSource()[19],
            QStringLiteral("Resources.bundle/StickingImages/stickers_19"));

  // Every sticker has its picture; the animated ones play in the strip.
  for (QivSubmenuStickingCell* cell : stickers->cells()) {
    EXPECT_FALSE(cell->imageView()->animatedImage().isNull());
  }
  QivImageView* beating = stickers->cells()[2]->imageView();
  EXPECT_GT(beating->animatedImage().frameCount(), 1);
  EXPECT_TRUE(beating->currentIsPlaying());
  EXPECT_FALSE(stickers->cells()[0]->imageView()->currentIsPlaying());
  ui.advanceWithWorkers(400ms, 16ms);
  EXPECT_GT(beating->currentImageIndex(), 0u);
  EXPECT_TRUE(ui.saveScreenshot("editor", "stickers"));

  // A tap reports the sticker with its frames.
  reports.clear();
  ui.tap(test::centreInWindow(stickers->cells()[2]));
  ui.advance(400ms);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].code, 3u);
  const platform::Image* chosen = reports[0].info.at("image").get<platform::Image>();
  ASSERT_NE(chosen, nullptr);
  EXPECT_GT(QivImage::fromImage(*chosen).frameCount(), 1);

  // A second tap on the tool hides the strip again; leaving the window stops the playing.
  ui.tap(test::centreInWindow(menu->menuBtns().at(1)));
  ui.advance(200ms);
  EXPECT_TRUE(stickers->isHidden());
  EXPECT_TRUE(reports.back().info.at("hidden").valueOr(false));
  EXPECT_FALSE(beating->currentIsPlaying());
}

TEST_F(EditorSubmenusTest, MosaicTypesToggleAndReport) {
  menu->hiddenView(menu->submenuMosaic());
  ui.layout();
  QivSubmenuMosaicView* mosaic = menu->submenuMosaic();
  ASSERT_EQ(mosaic->subviews().size(), 4u);  // three buttons and the separator
  auto* square = dynamic_cast<platform::Button*>(mosaic->viewWithTag(10));
  auto* brush = dynamic_cast<platform::Button*>(mosaic->viewWithTag(11));
  ASSERT_TRUE(square && brush);
  EXPECT_NEAR(square->frame().x(), (375 - 150) / 4.0, 1e-9);
  EXPECT_TRUE(square->isSelected());
  // The kit ships the strip's pictures.
  EXPECT_FALSE(square->imageForState(platform::kControlStateNormal).isNull());
  EXPECT_FALSE(brush->imageForState(platform::kControlStateSelected).isNull());

  ui.tap(test::centreInWindow(brush));
  EXPECT_EQ(mosaic->currentTypeIndex, 1);
  EXPECT_TRUE(brush->isSelected());
  EXPECT_FALSE(square->isSelected());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().code, 5u);
  EXPECT_EQ(reports.back().info.at("mosaicType").valueOr(std::int64_t{-1}), 1);

  ui.advance(200ms);
  ui.tap(test::centreInWindow(brush));  // the selected type stays selected
  EXPECT_TRUE(brush->isSelected());
  ui.advance(200ms);
  ui.tap(test::centreInWindow(mosaic->viewWithTag(12)));
  EXPECT_TRUE(reports.back().info.count("goBack"));

  // A rebuild keeps the chosen type.
  mosaic->setNeedsLayout();
  ui.layout();
  EXPECT_TRUE(dynamic_cast<platform::Button*>(mosaic->viewWithTag(11))->isSelected());
}

}  // namespace
}  // namespace ovra
