// The input-bar kit's keyboard manager on the offscreen driver with the platform's keyboard
// service at a phone height: where the bar and the safe-area strip start, the bar riding on the
// keyboard and on each board, the reports with their reasons, what a keyboard hiding under an
// open board leaves alone, and a data source without boards. Writes
// screens/kit/keyboard-manager-board.png.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/ThirdLibs/QInputBar/InputBoardDataSource.h"
#include "OvraClientKit/ThirdLibs/QInputBar/InputBoardDelegate.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardItemModel.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QExtendBoardView.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarView.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewDelegate.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QKeyboardManager.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using std::chrono::milliseconds;
using Report = std::pair<double, unsigned>;

// Measured from the bottom of the screen, safe area included, so a bar on the keyboard starts at
// 812 - 291 - 58 = 463.
constexpr double kKeyboardHeight = 291;
constexpr double kBarHeight = 58;
constexpr double kExtendHeight = 270;  // both rows of the extend board above its indicator
constexpr double kEmotionHeight = 220;

// Keeps each reported height with its reason, in order, so that tests can compare whole pairs or
// only the reasons.
class BoardReports : public InputBoardDelegate {
 public:
  void onWholeInputViewHeightDidChange(QKeyboardManager&, double height, unsigned reason) override {
    got.emplace_back(height, reason);
  }
  std::vector<Report> got;
};

// With give false both board views are null while the heights are still answered. The manager
// therefore can't take a height alone as a sign that there is a board.
class Boards : public InputBoardDataSource {
 public:
  explicit Boards(bool give) : give_(give) {}
  std::unique_ptr<platform::View> keyboardManagerEmotionBoardView(QKeyboardManager&) override {
    if (!give_) return nullptr;
    auto board = std::make_unique<platform::View>();
    board->setBackgroundColor(QColor(250, 250, 250));
    return board;
  }
  double keyboardManagerEmotionBoardHeight(QKeyboardManager&) override { return kEmotionHeight; }
  std::unique_ptr<platform::View> keyboardManagerExtendBoardView(QKeyboardManager&) override {
    if (!give_) return nullptr;
    auto board = std::make_unique<QExtendBoardView>();
    board->setBackgroundColor(QColor(242, 242, 242));
    const std::pair<const char*, const char*> items[] = {
        {"onlinePic", "相册"},     {"onlineCamera", "拍摄"},    {"sharemore_file", "文件"},
        {"onlineRengong", "人工"}, {"onlineCloseChat", "结束"}, {"onlinePic", "收藏"}};
    std::vector<std::shared_ptr<QExtendBoardItemModel>> models;
    for (const auto& [image, title] : items) {
      models.push_back(std::make_shared<QExtendBoardItemModel>(
          kitUtils::imageNamed(image, "OvraClient"), QString::fromUtf8(title)));
    }
    board->setExtendBoardItems(std::move(models));
    return board;
  }
  double keyboardManagerExtendBoardHeight(QKeyboardManager&) override { return kExtendHeight; }

 private:
  bool give_;
};

// Hands the bar's height changes on to the manager, as the bar's owner does.
class BarOwner : public QInputBarViewDelegate {
 public:
  void heightDidChange(QInputBarView&, platform::TextView&, double, bool bySend) override {
    // Passes on only whether the change came from a send, which decides the reason the manager
    // reports. The amount is not handed over.
    if (manager) manager->inputTextViewHeightDidChange(bySend);
  }
  QKeyboardManager* manager = nullptr;
};

class KeyboardManagerTest : public ::testing::Test {
 protected:
  // The keyboard service is shared by the whole process. It is reset before the height is set, so
  // that the height is what remains for the test.
  void SetUp() override {
    platform::KeyboardService::shared().resetForTesting();
    platform::KeyboardService::shared().setHeight(kKeyboardHeight);
    screen = std::make_shared<platform::ViewController>();
    ui.setRootViewController(screen);
    screen->view()->setBackgroundColor(QColor(245, 245, 245));
  }
  // The manager goes first, so that it is no longer there while the shared keyboard service is
  // being reset.
  void TearDown() override {
    manager.reset();
    platform::KeyboardService::shared().resetForTesting();
    platform::ScreenProfile::main().resetToDefault();
  }
  // Builds the manager and its bar in the order they depend on each other. The delegate is set
  // before the bar is added, because adding it already sends the first report. The bar is set up
  // before bindTextView, which needs its text view.
  void makeManager(bool boards = true, bool below = false) {
    manager = std::make_unique<QKeyboardManager>(screen);
    manager->setDelegate(reports);
    source = std::make_shared<Boards>(boards);
    manager->setDataSource(source);
    // The position is a placeholder: addBottomInputBarView moves the bar to its place, and just
    // the size matters here.
    auto made = std::make_unique<QInputBarView>(QRectF(0, 0, 375, kBarHeight));
    auto config = QInputBarViewConfiguration::defaultInputBarViewConfiguration();
    // Return then types a line break, which the text height test uses to make the bar grow.
    config.keyboardSendEnabled = false;
    made->setDelegate(owner);
    made->setupWithConfiguration(std::move(config));
    owner->manager = manager.get();
    // Ownership passes to the manager's call, which returns the same view under a general type.
    // The cast holds because a QInputBarView was handed in.
    bar = static_cast<QInputBarView*>(manager->addBottomInputBarView(std::move(made), below));
    manager->bindTextView(bar->inputTextView());
    ui.layout();
  }
  // Goes through a real tap, so the text view gains focus and the keyboard comes up as it would
  // for a user.
  void focus() {
    const platform::View* text = bar->inputTextView();
    ui.tap(test::centreInWindow(text));
  }
  void resign() { bar->textViewResignFirstResponder(); }
  // The boards are opened by calling the manager directly. BarOwner handles height changes only,
  // so tapping the bar's own switches would not reach the manager.
  void openExtend() { manager->switchToExtendBoardKeyboard(); }
  void openEmotion() { manager->switchToEmotionBoardKeyboard(); }
  void closeAll() { manager->hideAllBoardView(); }
  // Long enough for a move to end. The closing test relies on this by looking once at 100 ms and
  // again after settling.
  void settle() { ui.advance(milliseconds(400)); }
  double barTop() const { return bar->frame().top(); }

  test::UiTestDriver ui;
  std::shared_ptr<platform::ViewController> screen;
  std::shared_ptr<BoardReports> reports = std::make_shared<BoardReports>();
  std::shared_ptr<BarOwner> owner = std::make_shared<BarOwner>();
  std::unique_ptr<QKeyboardManager> manager;
  QInputBarView* bar = nullptr;
  std::shared_ptr<Boards> source;  // the manager holds it weakly
};

TEST_F(KeyboardManagerTest, BarAndStripStartAtTheBottom) {
  struct Case {
    const char* name;
    double inset;
    bool below;
    double barY;
    bool strip;
    // The report sent when the bar is added, with reason 0. The height leaves out the safe area:
    // 812 - 720 - 34 = 58. A bar below the screen takes up nothing and reports 0.
    Report first;
  };
  const Case cases[] = {
      {"safe area", 34, false, 812 - kBarHeight - 34, true, {kBarHeight, 0}},
      {"no safe area: flush with the bottom", 0, false, 812 - kBarHeight, false, {kBarHeight, 0}},
      {"below the screen", 34, true, 812, false, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScreenProfile::main().configure(QSizeF(375, 812), 2,
                                              platform::EdgeInsets{44, 0, c.inset, 0});
    reports->got.clear();
    makeManager(true, c.below);
    EXPECT_EQ(bar->frame(), QRectF(0, c.barY, 375, kBarHeight));
    EXPECT_EQ(manager->inputBarBelowViewController(), c.below);
    // An ASSERT, since the checks below use the strip and would follow a null pointer if it were
    // missing.
    ASSERT_EQ(manager->belowInputBarXView() != nullptr, c.strip);
    if (c.strip) {
      EXPECT_EQ(manager->belowInputBarXView()->frame(), QRectF(0, 812 - 34, 375, 34));
      EXPECT_EQ(manager->belowInputBarXView()->backgroundColor(), bar->backgroundColor());
    }
    EXPECT_EQ(reports->got, std::vector<Report>{c.first});
    // The bar sits in the screen's view and is still used after the manager is gone, so it has to
    // be removed by hand before the next case.
    manager.reset();
    bar->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(KeyboardManagerTest, BarRidesOnTheKeyboardAndOnEachBoard) {
  makeManager();
  // 812 - 58 - 34 = 720, the bar standing on the safe area with nothing open.
  const double rest = 812 - kBarHeight - 34;
  const double onKeyboard = 812 - kKeyboardHeight - kBarHeight;
  struct Step {
    const char* name;
    std::function<void()> act;
    // As the steps show, 0 is nothing open, 1 typing, 2 the emoji board and 3 the extend board.
    unsigned state;
    double barY;
    // Must match exactly, so an empty list means the step may not report anything, as when
    // everything is already closed.
    std::vector<unsigned> reasons;  // reported by the step
  };
  auto typeIn = [this] { focus(); };
  auto extend = [this] { openExtend(); };
  auto emotion = [this] { openEmotion(); };
  auto stopTyping = [this] { resign(); };
  auto closeAll = [this] { manager->hideAllBoardView(); };
  // The steps form one sequence, each starting from where the last one ended, so their order can't
  // be changed freely. The extend board puts the bar at 812 - 270 - 58 = 484 and the emoji board
  // at 812 - 220 - 58 = 534. When the keyboard goes down by itself the bar returns to rest but the
  // state stays 1.
  const Step steps[] = {
      {"typing", typeIn, 1, onKeyboard, {5}},
      // The keyboard goes down under the board: its hiding changes nothing.
      {"extend board while typing", extend, 3, 812 - kExtendHeight - kBarHeight, {3}},
      {"emoji board", emotion, 2, 812 - kEmotionHeight - kBarHeight, {3}},
      {"typing over the emoji board", typeIn, 1, onKeyboard, {5}},
      {"keyboard down while typing", stopTyping, 1, rest, {6}},
      {"extend board", extend, 3, 812 - kExtendHeight - kBarHeight, {3}},
      {"close all", closeAll, 0, rest, {4}},
      {"close all again", closeAll, 0, rest, {}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    reports->got.clear();
    s.act();
    settle();
    EXPECT_EQ(manager->currentInputState(), s.state);
    EXPECT_DOUBLE_EQ(barTop(), s.barY);
    // The strip moves with the bar, so no gap opens between them at any height.
    EXPECT_DOUBLE_EQ(manager->belowInputBarXView()->frame().top(), bar->frame().bottom());
    std::vector<unsigned> reasons;
    for (const Report& r : reports->got) {
      reasons.push_back(r.second);
      // The bar's top is read after the animation, so this shows that a report carries the final
      // height and not one on the way. On the keyboard that is 812 - 463 - 34 = 315.
      EXPECT_DOUBLE_EQ(r.first, 812 - barTop() - 34) << "whole height for reason " << r.second;
    }
    EXPECT_EQ(reasons, s.reasons);
    // Only the open board shows, right under the bar.
    platform::View* emotionBoard = manager->emotionBoardView();
    platform::View* extendBoard = manager->extendBoardView();
    // A closed board stays in place as a view and is hidden by its alpha, so both pointers can be
    // read at every step.
    EXPECT_EQ(emotionBoard->alpha(), s.state == 2 ? 1 : 0);
    EXPECT_EQ(extendBoard->alpha(), s.state == 3 ? 1 : 0);
    if (s.state == 2) {
      EXPECT_DOUBLE_EQ(emotionBoard->frame().top(), bar->frame().bottom());
    }
    // When closed, the extend board waits just below the screen at 812.
    EXPECT_DOUBLE_EQ(extendBoard->frame().top(), s.state == 3 ? bar->frame().bottom() : 812);
  }
}

// Closing from an open board gives a single report with reason 4. From the keyboard there are two
// moves to report, since the keyboard's own hiding comes first with reason 6.
TEST_F(KeyboardManagerTest, ClosingFromTheKeyboardReportsBothMovesAndEndsAfterTheAnimation) {
  makeManager();
  focus();
  settle();
  reports->got.clear();
  manager->hideAllBoardView();
  EXPECT_EQ(manager->currentInputState(), 1u) << "state 0 only once the animation is over";
  // Part of the way through the animation the old state must still stand, so code reading it then
  // sees typing, not closed.
  ui.advance(milliseconds(100));
  EXPECT_EQ(manager->currentInputState(), 1u);
  settle();
  EXPECT_EQ(manager->currentInputState(), 0u);
  ASSERT_EQ(reports->got.size(), 2u);
  EXPECT_EQ(reports->got[0].second, 6u);
  // Back at rest the whole height is the bar alone: 812 - 720 - 34 = 58.
  EXPECT_EQ(reports->got[1], Report(kBarHeight, 4));
}

TEST_F(KeyboardManagerTest, TextHeightChangesAreReportedWithTheirReason) {
  makeManager();
  focus();
  settle();
  reports->got.clear();
  ui.typeText("第一行");
  ui.pressKey(Qt::Key_Return);
  ui.typeText("第二行");
  settle();
  ASSERT_FALSE(reports->got.empty());
  // Reason 1 marks growth from typing, and reason 2 below marks a change made by a send. The flag
  // comes from the bar through BarOwner.
  EXPECT_EQ(reports->got.back().second, 1u);
  EXPECT_DOUBLE_EQ(reports->got.back().first, 812 - barTop() - 34);
  // 291 + 58 - 34 = 315 is the whole height with a one-line bar on the keyboard. Two lines have to
  // report more.
  EXPECT_GT(reports->got.back().first, kKeyboardHeight + kBarHeight - 34);
  bar->clearInputTextBySend();
  settle();
  EXPECT_EQ(reports->got.back().second, 2u);
}

// The data source still answers 220 for the emoji board here, but with no view behind it the bar
// must not be lifted by that height.
TEST_F(KeyboardManagerTest, WithoutBoardsOnlyTheBarMoves) {
  makeManager(false);
  focus();
  settle();
  reports->got.clear();
  manager->switchToEmotionBoardKeyboard();
  settle();
  EXPECT_EQ(manager->emotionBoardView(), nullptr);
  // The state changes to emoji all the same, so state 2 does not prove that a board is showing.
  EXPECT_EQ(manager->currentInputState(), 2u);
  EXPECT_DOUBLE_EQ(barTop(), 812 - kBarHeight - 34) << "rests where it rests with nothing open";
  ASSERT_FALSE(reports->got.empty());
  // Just the last report is compared, since the keyboard may have reported on its way down.
  EXPECT_EQ(reports->got.back(), Report(kBarHeight, 3));
}

TEST_F(KeyboardManagerTest, KeyboardCurvesMapToAnimationOptions) {
  // Curves 1 to 3 are moved up 16 bits, so 2 becomes 131072. Every other value tried, negative
  // ones included, gives no option bits and does not spill into other flags.
  const std::pair<long, unsigned> cases[] = {{1, 1u << 16}, {2, 2u << 16}, {3, 3u << 16}, {7, 0},
                                             {0, 0},        {4, 0},        {-1, 0}};
  for (const auto& [curve, options] : cases)
    EXPECT_EQ(QKeyboardBaseManager::animationOptionsForCurve(curve), options) << curve;
}

TEST_F(KeyboardManagerTest, Screenshot) {
  makeManager();
  openExtend();
  settle();
  ASSERT_TRUE(ui.saveScreenshot("kit", "keyboard-manager-board"));
  // The board's first item sits under the bar's bottom edge.
  const QImage shot = ui.render();
  // Two pixels to a point: the bar's bottom is at 484 + 58 = 542, so the row is (542 + 4) * 2 =
  // 1092. The x of 4 is in pixels and stays near the left edge.
  const QColor board = shot.pixelColor(4, int((bar->frame().bottom() + 4) * 2));
  EXPECT_EQ(board, QColor(242, 242, 242));
}

}  // namespace
}  // namespace ovra
