// The group-detail views: the forward row's framed picture and centred title, the header's
// member grid (places by count and by master), its band above the top edge and the taps it
// reports, the member button's round picture and title strip, the search title's keyboard,
// search and cancel, and the text field that takes the keyboard with a clear button.
#include <gtest/gtest.h>

#include <QImage>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/cell/NoxChatForwardCell.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailButton.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailHeadDelegate.h"
#include "OvraClientKit/Chat/View/cell/NoxDetailHeadView.h"
#include "OvraClientKit/Chat/View/cell/NoxSearchBar.h"
#include "OvraClientKit/Chat/View/cell/NoxTextField.h"
#include "OvraClientKit/Chat/View/cell/NoxTitleView.h"
#include "OvraClientKit/Chat/View/cell/NoxTitleViewDelegate.h"
#include "OvraClientLib/Src/Contact/KoxContactDetail.h"
#include "OvraClientLib/Src/Session/KoxSession.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-legacy/LegacyFixtures.h"

namespace ovra {
namespace {

using test::imageName;

// Aliases count from 1 while positions count from 0, so the member at index 2 is named with a 3.
// No picture is set, which leaves the buttons on their placeholder, and a count of 0 gives an
// empty list.
std::vector<std::shared_ptr<KoxContactDetail>> members(std::size_t count) {
  std::vector<std::shared_ptr<KoxContactDetail>> list;
  for (std::size_t i = 0; i < count; ++i) {
    auto user = std::make_shared<KoxContactDetail>();
    user->userAlias = "成员" + std::to_string(i + 1);
    list.push_back(user);
  }
  return list;
}

TEST(GroupDetailViewsTest, TheForwardRowCentresItsFramedPictureAndTitle) {
  test::UiTestDriver ui;
  auto table = std::make_unique<platform::TableView>(QRectF(0, 0, 375, 600));
  auto owned = NoxChatForwardCell::cellWithTableView(*table);
  // These checks come before the move below, which leaves owned empty.
  EXPECT_EQ(owned->reuseIdentifier(), QStringLiteral("forwarCell"));
  EXPECT_EQ(owned->leftFreeSpace, 70);
  EXPECT_EQ(owned->selectionStyle(), platform::TableViewCellSelectionStyle::None);
  auto* cell = ui.root().addSubview(std::move(owned));
  cell->setFrame(QRectF(0, 0, 375, 60));
  struct Case {
    std::string title, target, shown;
  } cases[] = {
      {"售后服务群", "g-1", "售后服务群"}, {"", "g-2", "g-2"},  // an untitled target shows its id
  };
  // Both cases run on the same cell, so the second also shows that an empty title does not leave
  // the first row's text standing.
  for (const auto& c : cases) {
    auto session = std::make_shared<KoxSession>();
    session->sessionTitle = c.title;
    session->targetId = c.target;
    cell->setGroup(session);
    EXPECT_EQ(cell->titleLabel()->text().toStdString(), c.shown);
    EXPECT_EQ(imageName(cell->headImageView()->image()), "default_avatar");
  }
  ui.layout();
  auto* head = cell->headImageView();
  // The picture is centred in the 60-point row, (60 - 34) / 2 = 13, and a radius of half its side
  // makes it a circle. The title starts 15 points after it, at 15 + 34 + 15 = 64, and runs to the
  // row's right edge.
  EXPECT_EQ(head->frame(), QRectF(15, 13, 34, 34));
  EXPECT_EQ(head->cornerRadius(), 17);
  EXPECT_EQ(head->borderWidth(), 2);
  EXPECT_EQ(head->borderColor(), QColor(227, 227, 227));
  EXPECT_TRUE(head->clipsToBounds());
  const QRectF title = cell->titleLabel()->frame();
  EXPECT_EQ(title.left(), 64);
  EXPECT_EQ(title.right(), 375);
  EXPECT_DOUBLE_EQ(title.center().y(), 30);
  EXPECT_EQ(cell->titleLabel()->textColor(), QColor(33, 33, 33));
}

// Each callback adds one word to a single list, so one comparison covers which calls came, in what
// order and for which member.
class HeadRecorder : public NoxDetailHeadDelegate {
 public:
  std::vector<std::string> calls;
  void addBtnClicked() override { calls.push_back("add"); }
  void deleteBtnClicked() override { calls.push_back("delete"); }
  void headBtnClicked(int index) override { calls.push_back("member " + std::to_string(index)); }
  void changeGroupName() override { calls.push_back("rename"); }
  void changeGroupHeadImg() override { calls.push_back("picture"); }
};

// The remove button needs both a master and at least three users: two users with a master and
// three without one both leave it hidden. The cases with seven and eight users push the extra
// buttons into a third row.
TEST(GroupDetailViewsTest, TheHeaderPlacesMembersInRowsOfFourThenAddAndForAMasterRemove) {
  struct Case {
    std::size_t users;
    bool master;
    bool remove;  // the remove button shows
  } cases[] = {
      {0, false, false}, {2, true, false}, {3, true, true},
      {3, false, false}, {7, true, true},  {8, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.users << " users, master " << c.master);
    // A new header for each case keeps buttons from one case out of the next. It is in no window,
    // so the layout is asked for directly.
    NoxDetailHeadView head(QRectF(0, 150, 375, 300));
    head.setMaster(c.master);
    head.setUsers(members(c.users));
    head.layoutIfNeeded();
    // The side is what remains of 375 after a 14-point margin at both ends, split in four: 86.75.
    // The integer division i / 4 picks the row, so place 5 is column 1 of row 1, at (100.75,
    // 86.75).
    const double s = (375 - 28) / 4.0;
    auto place = [s](std::size_t i) { return QRectF((i % 4) * s + 14, (i / 4) * s, s, s); };
    ASSERT_EQ(head.memberButtons().size(), c.users);
    for (std::size_t i = 0; i < c.users; ++i) {
      EXPECT_EQ(head.memberButtons()[i]->frame(), place(i));
      EXPECT_EQ(head.memberButtons()[i]->tag(), static_cast<int>(i));
      EXPECT_EQ(head.memberButtons()[i]->currentTitle().toStdString(),
                "成员" + std::to_string(i + 1));
      EXPECT_EQ(imageName(head.memberButtons()[i]->currentImage()), "loadImage");
    }
    // Add takes the place right after the last member, which is the first place when there are no
    // users. Remove, when shown, comes one place later.
    EXPECT_EQ(head.addBtn()->frame(), place(c.users));
    EXPECT_FALSE(head.addBtn()->isHidden());
    EXPECT_EQ(head.deleteBtn()->isHidden(), !c.remove);
    if (c.remove) {
      EXPECT_EQ(head.deleteBtn()->frame(), place(c.users + 1));
    }
    EXPECT_EQ(head.changeNameBtn()->isHidden(), !c.master);
    // Adding 3 before the integer division rounds the rows up. Eight users with add are nine
    // places, (9 + 3) / 4 = 3 rows; three users with add and remove are five places, 2 rows.
    EXPECT_DOUBLE_EQ(head.contentHeight(), ((c.users + (c.remove ? 2 : 1) + 3) / 4) * s);
  }
}

TEST(GroupDetailViewsTest, TheHeaderBandSitsAboveItsTopAndEveryTapReachesTheDelegate) {
  test::UiTestDriver ui;
  auto* head = ui.root().addSubview(std::make_unique<NoxDetailHeadView>(QRectF(0, 150, 375, 200)));
  head->setMaster(true);
  head->setUsers(members(3));
  head->setUsers(members(4));  // a second list replaces the first
  auto group = std::make_shared<KoxSession>();
  group->sessionTitle = "售后服务群";
  head->setGroup(group);
  ui.layout();
  EXPECT_EQ(head->memberButtons().size(), 4u);
  // The frame is in the header's coordinates. With the header at y = 150, a top of -150 makes the
  // band reach the root's upper edge.
  EXPECT_EQ(head->topView()->frame(), QRectF(0, -150, 375, 150));
  EXPECT_EQ(head->topView()->backgroundColor(), QColor(2, 121, 150));
  EXPECT_EQ(head->nameLabel()->frame(), QRectF(0, 105, 375, 40));
  EXPECT_EQ(head->nameLabel()->text(), QStringLiteral("售后服务群"));
  // The picture is centred across the width, (375 - 80) / 2 = 147.5, and ends at 95, ten points
  // above the name.
  EXPECT_EQ(head->topHeadBtn()->frame(), QRectF(147.5, 15, 80, 80));
  EXPECT_EQ(head->topHeadBtn()->cornerRadius(), 40);
  const QRectF rename = head->changeNameBtn()->frame();
  EXPECT_EQ(rename.size(), QSizeF(40, 40));
  EXPECT_DOUBLE_EQ(rename.center().y(), head->nameLabel()->frame().center().y());
  EXPECT_GT(rename.left(), 375 / 2.0);
  EXPECT_LE(rename.right(), 375);  // beside the name, on screen
  // Without a group the label falls back to a fixed text instead of keeping the last group's name.
  head->setGroup(nullptr);
  EXPECT_EQ(head->nameLabel()->text(), QStringLiteral("这个名字"));

  auto listener = std::make_shared<HeadRecorder>();
  head->headDelegate = listener;
  // Taps are given in root coordinates, while the buttons lie in the header or in its band, so
  // each centre is converted first. Four members, add and remove fill two rows of 86.75, 173.5 in
  // all, which fits in the header's height of 200.
  auto at = [&](platform::View* v) { return v->convertPointTo(v->bounds().center(), &ui.root()); };
  ui.tap(at(head->memberButtons()[2]));
  ui.tap(at(head->addBtn()));
  ui.tap(at(head->deleteBtn()));
  ui.tap(at(head->changeNameBtn()));
  // The button's centre is 55 points down the band, which is y = -95 in the header. The tap
  // arrives only if hit testing also accepts points outside the header's own bounds.
  ui.tap(at(head->topHeadBtn()));  // in the band, above the header's top edge
  EXPECT_EQ(listener->calls,
            (std::vector<std::string>{"member 2", "add", "delete", "rename", "picture"}));
  // The calls are compared before this line, as listener is null afterwards. The last tap has no
  // expectation of its own: completing it is the check.
  listener.reset();
  ui.tap(at(head->addBtn()));  // a gone delegate is not called
}

TEST(GroupDetailViewsTest, TheMemberButtonDrawsARoundPictureAboveItsTitle) {
  test::UiTestDriver ui;
  auto* button = ui.root().addSubview(std::make_unique<NoxDetailButton>(QRectF(0, 0, 86, 86)));
  QImage red(100, 100, QImage::Format_ARGB32);
  red.fill(Qt::red);
  // 100 pixels at scale 2.0 are 50 points, the size of the picture's place in the button.
  button->setImage(platform::Image(red, 2.0));
  button->setTitle(QStringLiteral("张经理"));
  // The picture is centred in the 86-point button, (86 - 50) / 2 = 18 on both axes, and the title
  // strip begins where it ends, at 18 + 50 = 68.
  EXPECT_EQ(button->imageRect(), QRectF(18, 18, 50, 50));
  EXPECT_EQ(button->titleRect(), QRectF(18, 68, 50, 20));
  EXPECT_EQ(button->titleColorForState(platform::kControlStateNormal), QColor(Qt::black));
  // The shot is at scale 2, so the point coordinates below are doubled. (43, 43) is the middle of
  // the picture, while (19, 19) is about 34 points away from it, beyond the circle's radius of 25.
  const QImage shot = ui.render(button, 2);
  EXPECT_EQ(shot.pixelColor(43 * 2, 43 * 2), QColor(Qt::red));  // the picture's middle
  EXPECT_NE(shot.pixelColor(19 * 2, 19 * 2), QColor(Qt::red));  // its corner is cut round
}

// The searched text is kept behind the word, so a search with empty text would still leave an
// entry and be noticed.
class SearchRecorder : public NoxTitleViewDelegate {
 public:
  std::vector<std::string> calls;
  void cancelBtnClicked() override { calls.push_back("cancel"); }
  void searchText(const std::string& text) override { calls.push_back("search " + text); }
};

TEST(GroupDetailViewsTest, TheSearchTitleTakesTheKeyboardSearchesNonEmptyTextAndCancels) {
  test::UiTestDriver ui;
  auto* title = ui.root().addSubview(std::make_unique<NoxTitleView>(QRectF(0, 44, 375, 49)));
  ui.layout();
  auto* bar = title->searchBar();
  // Nothing here asks for the keyboard: the bar has it once the title is in a window and laid out.
  EXPECT_TRUE(bar->isEditing());
  // Bar and button are centred in the 49 points, (49 - 25) / 2 = 12. The button ends at 323 + 40 =
  // 363, which leaves the same 12 points at the right as the bar has at the left.
  EXPECT_EQ(bar->frame(), QRectF(12, 12, 296, 25));
  EXPECT_EQ(title->cancelButton()->frame(), QRectF(323, 12, 40, 25));
  EXPECT_EQ(title->cancelButton()->currentTitle(), QStringLiteral("取消"));
  EXPECT_EQ(title->cancelButton()->titleColorForState(platform::kControlStateNormal),
            QColor(255, 107, 0));
  EXPECT_EQ(bar->placeholder(), QStringLiteral("搜索"));
  EXPECT_EQ(bar->font(), platform::FontAliases::shared().systemFont(13));
  EXPECT_EQ(bar->returnKeyType(), platform::ReturnKeyType::Search);
  EXPECT_EQ(bar->cornerRadius(), 5);
  EXPECT_TRUE(bar->clipsToBounds());
  // The lines below use the view without a further check, and the cast there relies on it being an
  // ImageView. A different kind of left view would need that line changed too.
  ASSERT_NE(bar->leftView(), nullptr);
  EXPECT_EQ(bar->leftView()->bounds().size(), QSizeF(30, 30));
  EXPECT_FALSE(bar->leftView()->isHidden());
  EXPECT_EQ(imageName(static_cast<platform::ImageView*>(bar->leftView())->image()),
            "icon--sousuotubiao");

  auto listener = std::make_shared<SearchRecorder>();
  title->delegate = listener;
  ui.pressKey(Qt::Key_Return);  // nothing typed: no search, the editing ends
  EXPECT_FALSE(bar->isEditing());
  // Return has ended the editing, so the bar must take the keyboard again or the typed text would
  // not reach it.
  ASSERT_TRUE(bar->becomeFirstResponder());
  ui.typeText(QStringLiteral("退款进度"));
  ui.pressKey(Qt::Key_Return);
  EXPECT_FALSE(bar->isEditing());
  ui.tap(
      title->cancelButton()->convertPointTo(title->cancelButton()->bounds().center(), &ui.root()));
  // The exact list also settles the first Return: had it searched with empty text, an extra entry
  // would come first.
  EXPECT_EQ(listener->calls, (std::vector<std::string>{"search 退款进度", "cancel"}));
}

TEST(GroupDetailViewsTest, TheTextFieldTakesTheKeyboardInAWindowAndClearsWhileEdited) {
  test::UiTestDriver ui;
  // Created outside a window, the field does not edit. It takes the keyboard when addSubview
  // brings it into one, so a screen that adds it moves the focus away from any other field.
  auto detached = std::make_unique<NoxTextField>(QRectF(20, 100, 335, 40));
  EXPECT_FALSE(detached->isEditing());
  auto* field = ui.root().addSubview(std::move(detached));
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(field->backgroundColor(), QColor(Qt::white));
  EXPECT_EQ(field->clearButtonMode(), platform::TextFieldViewMode::WhileEditing);
  ui.typeText(QStringLiteral("新的群名称"));
  ui.layout();
  EXPECT_FALSE(field->clearButton()->isHidden());
  // The test ends the editing without removing the text, so the button goes because of the
  // WhileEditing mode and not because the field is empty.
  field->resignFirstResponder();
  ui.layout();
  EXPECT_TRUE(field->clearButton()->isHidden());
}

}  // namespace
}  // namespace ovra
