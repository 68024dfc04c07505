// Screenshots of the group-detail views: a forwarding-target list, a master's group header
// with its members, and the search title above a text field being edited. Pictures are
// drawn as a chat app draws them for people and groups without a photo: a coloured tile
// with the name's first character. Each also checks one thing it shows.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatForwardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailButton.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailHeadView.h"
#include "OvraClientKit/Chat/View/cell/NoxSearchBar.h"
#include "OvraClientKit/Chat/View/cell/NoxTextField.h"
#include "OvraClientKit/Chat/View/cell/NoxTitleView.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-legacy/LegacyFixtures.h"

namespace ovra {
namespace {

using test::pixelAt;

// A 100-point tile of colour with the name's first character, at scale 2.
platform::Image initialTile(const QString& name, const QColor& colour) {
  // The scale applies only once the Image is built, so the painter works in raw pixels here: 200
  // by 200 pixels at scale 2.0 make the 100-point tile.
  QImage pixels(200, 200, QImage::Format_ARGB32_Premultiplied);
  pixels.fill(colour);
  QPainter p(&pixels);
  p.setRenderHint(QPainter::TextAntialiasing);
  QFont font = platform::FontAliases::shared().systemFont(90);
  p.setFont(font);
  p.setPen(Qt::white);
  // left(1) takes one UTF-16 unit, which is a whole character for the names used here.
  p.drawText(QRectF(0, 0, 200, 200), Qt::AlignCenter, name.left(1));
  // Painting is closed before the pixels go into the Image, so the painter no longer works on them
  // when they are handed over.
  p.end();
  return platform::Image(pixels, 2.0);
}

// Callers index this list modulo its size, so a longer list would wrap round to the first colour.
// With at most seven rows here, neighbours and all others differ. The colours are opaque, which
// lets a pixel be compared with its entry exactly.
const std::vector<QColor> kTiles = {QColor(64, 158, 255), QColor(255, 153, 0), QColor(52, 199, 89),
                                    QColor(175, 82, 222), QColor(255, 59, 48), QColor(90, 200, 250),
                                    QColor(255, 204, 0),  QColor(88, 86, 214)};

TEST(GroupDetailScreensTest, ForwardRows) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(Qt::white);
  const std::vector<std::string> targets = {"售后服务群",     "华东区渠道合作伙伴",
                                            "产品体验反馈群", "VIP客户专属服务",
                                            "技术支持-二线",  "小欧"};
  std::vector<NoxChatForwardCell*> cells;
  double y = 0;
  for (std::size_t i = 0; i < targets.size(); ++i) {
    // The root view takes ownership of the cell, and the raw pointer is only borrowed from it.
    auto* cell = ui.root().addSubview(std::make_unique<NoxChatForwardCell>());
    cell->setFrame(QRectF(0, y, 375, 60));
    auto session = std::make_shared<KoxSession>();
    session->sessionTitle = targets[i];
    session->targetId = "g-" + std::to_string(i);
    cell->setGroup(session);
    // The tile goes in after setGroup, because setGroup puts the default avatar in the same image
    // view and would replace it.
    cell->headImageView()->setImage(
        initialTile(QString::fromStdString(targets[i]), kTiles[i % kTiles.size()]));
    cells.push_back(cell);
    y += 60;
  }
  ui.layout();
  const QImage shot = ui.render();
  // The picture sits at (15, 13) in its row and row 1 starts at y = 60, so (4, 17) becomes (19,
  // 90) in the root. Four points in is past the 2-point border, and at half height the round mask
  // does not cut there.
  const QPointF centre = cells[1]->headImageView()->convertPointTo(
      QPointF(4, 17), &ui.root());  // inside the frame, left of the character
  EXPECT_EQ(pixelAt(shot, centre), kTiles[1]);
  EXPECT_TRUE(ui.saveScreenshot("cells", "forward-row"));
}

TEST(GroupDetailScreensTest, DetailHead) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  const std::vector<std::string> names = {"王经理", "李娜", "张伟", "客服小欧",
                                          "陈晨",   "刘洋", "赵敏"};
  std::vector<std::shared_ptr<KoxContactDetail>> users;
  for (const auto& name : names) {
    auto user = std::make_shared<KoxContactDetail>();
    user->userAlias = name;
    users.push_back(user);
  }
  // The header starts with no height, because that depends on its rows and is set further down.
  // The 150 points above it are room for the band, which is drawn over the header's top edge.
  auto* head = ui.root().addSubview(std::make_unique<NoxDetailHeadView>(QRectF(0, 150, 375, 0)));
  head->setBackgroundColor(Qt::white);
  head->setMaster(true);
  head->setUsers(users);
  auto group = std::make_shared<KoxSession>();
  group->sessionTitle = "售后服务群";
  head->setGroup(group);
  // Buttons follow the order of the users, so index i gives the name, the button and the tile of
  // the same member. This has to come after setUsers, which makes the buttons.
  for (std::size_t i = 0; i < names.size(); ++i) {
    head->memberButtons()[i]->setImage(
        initialTile(QString::fromStdString(names[i]), kTiles[i % kTiles.size()]));
  }
  head->topHeadBtn()->setBackgroundImage(initialTile(QStringLiteral("售"), QColor(255, 153, 0)));
  head->layoutIfNeeded();
  // Seven members with add and remove take nine places, which is three rows of (375 - 28) / 4 =
  // 86.75. contentHeight is then 260.25 and the header 270.25 high.
  head->setFrame(QRectF(0, 150, 375, head->contentHeight() + 10));
  ui.layout();
  EXPECT_FALSE(head->deleteBtn()->isHidden());
  const QImage shot = ui.render();
  // This root point is (10, -130) in the header: inside the band, left of the round picture and
  // above the group name, so the plain band colour shows.
  EXPECT_EQ(pixelAt(shot, QPointF(10, 20)), QColor(2, 121, 150));  // the band
  EXPECT_TRUE(ui.saveScreenshot("cells", "detail-head"));
}

TEST(GroupDetailScreensTest, TitleAndSearch) {
  test::UiTestDriver ui;
  ui.root().setBackgroundColor(QColor(243, 244, 246));
  auto* strip = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, 375, 93)));
  strip->setBackgroundColor(QColor(236, 237, 241));
  auto* title = strip->addSubview(std::make_unique<NoxTitleView>(QRectF(0, 44, 375, 49)));
  ui.layout();
  // The search bar has taken the keyboard by itself, so the typed text lands there. Typing must
  // come before the text field below is added, as that field takes the keyboard in its turn.
  ui.typeText(QStringLiteral("退款进度"));
  auto* caption = ui.root().addSubview(std::make_unique<platform::Label>(QRectF(16, 120, 343, 20)));
  caption->setText(QStringLiteral("群名称"));
  caption->setTextColor(QColor(128, 128, 128));
  caption->setFont(platform::FontAliases::shared().systemFont(13));
  auto* field = ui.root().addSubview(std::make_unique<NoxTextField>(QRectF(0, 146, 375, 44)));
  field->setPaddingLeft(16);
  field->setText(QStringLiteral("售后服务群（华东区）"));
  ui.layout();
  EXPECT_TRUE(field->isEditing());
  EXPECT_FALSE(title->searchBar()->isEditing());
  EXPECT_EQ(title->searchBar()->text(), QStringLiteral("退款进度"));
  // The button's place is used for the pixel check below, so a hidden one stops the test here.
  ASSERT_FALSE(field->clearButton()->isHidden());
  const QImage shot = ui.render();
  // The shot covers the root view, so the button's centre is converted to root coordinates before
  // it is sampled.
  const QPointF clear =
      field->clearButton()->convertPointTo(field->clearButton()->bounds().center(), &ui.root());
  EXPECT_EQ(pixelAt(shot, clear + QPointF(0, -6)), QColor(199, 199, 204));  // the clear disc
  EXPECT_TRUE(ui.saveScreenshot("cells", "title-search"));
}

}  // namespace
}  // namespace ovra
