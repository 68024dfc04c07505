// The sticker and mosaic strips of the edit menu on the offscreen driver: the sticker row's
// item size and scrolling, a missing sticker reporting nothing, the mosaic types and back
// button and their reports through the menu; writes screens/editor/mosaic with stand-in
// pictures a host application would ship under the strip's plain names.
#include <gtest/gtest.h>

#include <QDir>
#include <QPainter>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "OvraClientKit/Chat/Tool/QivEditImage/QivEditMenuView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuMosaicView.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingCell.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/QivSubmenuStickingView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;

QPointF centreInWindow(platform::View* v) {
  return v->convertPointTo(v->bounds().center(), nullptr);
}

class EditorSubmenusTest : public ::testing::Test {
 protected:
  struct Report {
    std::uint64_t code;
    platform::AnyMap info;
  };
  void SetUp() override {
    ui.root().setBackgroundColor(Qt::black);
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

TEST_F(EditorSubmenusTest, StickerStripShowsFourAcrossAndScrolls) {
  ui.tap(centreInWindow(menu->menuBtns().at(1)));  // sticker tool of the video set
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

  // No sticker pictures ship with the kit: a tap has nothing to report.
  reports.clear();
  ui.tap(centreInWindow(stickers->cells()[0]));
  ui.advance(400ms);
  EXPECT_TRUE(reports.empty());

  // A second tap on the tool hides the strip again.
  ui.tap(centreInWindow(menu->menuBtns().at(1)));
  ui.advance(200ms);
  EXPECT_TRUE(stickers->isHidden());
  EXPECT_TRUE(reports.back().info.at("hidden").valueOr(false));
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

  ui.tap(centreInWindow(brush));
  EXPECT_EQ(mosaic->currentTypeIndex, 1);
  EXPECT_TRUE(brush->isSelected());
  EXPECT_FALSE(square->isSelected());
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().code, 5u);
  EXPECT_EQ(reports.back().info.at("mosaicType").valueOr(std::int64_t{-1}), 1);

  ui.advance(200ms);
  ui.tap(centreInWindow(brush));  // the selected type stays selected
  EXPECT_TRUE(brush->isSelected());
  ui.advance(200ms);
  ui.tap(centreInWindow(mosaic->viewWithTag(12)));
  EXPECT_TRUE(reports.back().info.count("goBack"));

  // A rebuild keeps the chosen type.
  mosaic->setNeedsLayout();
  ui.layout();
  EXPECT_TRUE(dynamic_cast<platform::Button*>(mosaic->viewWithTag(11))->isSelected());
}

// Draws the strip's pictures into a resource folder of the test's own, as a host would ship.
class HostPictures {
 public:
  HostPictures() {
    const char* previous = std::getenv("OVRA_RESOURCE_DIR");
    previous_ = previous ? previous : "";
    const QDir dir(folder_.path());
    if (!previous_.empty()) {
      std::error_code ec;
      std::filesystem::create_directory_symlink(
          std::filesystem::path(previous_) / "OvraClient.bundle",
          std::filesystem::path(folder_.path().toStdString()) / "OvraClient.bundle", ec);
    }
    draw(dir, "EditMenuMosaic", Qt::white, false);
    draw(dir, "EditMenuMosaicSelected", QColor(28, 105, 212), false);
    draw(dir, "EditBrushMosaic", Qt::white, true);
    draw(dir, "EditBrushMosaicSelected", QColor(28, 105, 212), true);
    draw(dir, "QivEditImage_EditMenuGraffitiBack", Qt::white, true, true);
    setenv("OVRA_RESOURCE_DIR", folder_.path().toUtf8().constData(), 1);
  }
  ~HostPictures() {
    if (previous_.empty()) {
      unsetenv("OVRA_RESOURCE_DIR");
    } else {
      setenv("OVRA_RESOURCE_DIR", previous_.c_str(), 1);
    }
  }

 private:
  static void draw(const QDir& dir, const char* name, const QColor& colour, bool round,
                   bool arrow = false) {
    QImage p(100, 100, QImage::Format_ARGB32_Premultiplied);
    p.fill(Qt::transparent);
    QPainter painter(&p);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 6));
    if (arrow) {
      painter.drawLine(30, 50, 75, 50);
      painter.drawLine(30, 50, 48, 32);
      painter.drawLine(30, 50, 48, 68);
    } else if (round) {
      painter.drawEllipse(QRectF(25, 25, 50, 50));
    } else {
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          if ((i + j) % 2 == 0) painter.fillRect(QRectF(25 + i * 17, 25 + j * 17, 16, 16), colour);
    }
    painter.end();
    p.save(dir.filePath(QString::fromLatin1(name) + QStringLiteral("@2x.png")));
  }

  QTemporaryDir folder_;
  std::string previous_;
};

TEST_F(EditorSubmenusTest, MosaicStripScreenshot) {
  HostPictures pictures;
  platform::Image::clearNamedCache();
  menu->setEditObject(1);  // the photo tools, whose pictures the kit ships
  ui.root().setBackgroundColor(QColor(70, 110, 60));
  menu->setBackgroundColor(QColor(0, 0, 0, 160));
  menu->hiddenView(menu->submenuMosaic());
  ui.layout();
  auto* square = dynamic_cast<platform::Button*>(menu->submenuMosaic()->viewWithTag(10));
  ASSERT_NE(square, nullptr);
  EXPECT_FALSE(square->imageForState(platform::kControlStateNormal).isNull());
  EXPECT_TRUE(ui.saveScreenshot("editor", "mosaic"));
  platform::Image::clearNamedCache();
}

}  // namespace
}  // namespace ovra
