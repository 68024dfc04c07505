// The input-bar kit's bar on the offscreen driver: where its parts go for each configuration,
// return sending or typing a newline, growth up to the content cap with the last line kept in
// sight, shrinking back after a send, and the voice / emoji / extend switches with the text
// they set aside. Writes screens/kit/input-bar.png and input-bar-voice.png.
#include <gtest/gtest.h>

#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionAttachment.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarView.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewConfiguration.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewDataSource.h"
#include "OvraClientKit/ThirdLibs/QInputBar/QInputBarViewDelegate.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using std::chrono::milliseconds;

// Records each callback so a test can check it afterwards. Beginning to edit goes into the same
// list as the button taps, which lets a test see whether the text view took focus before or after
// a tap was reported. Every height change adds one entry to changes and one to bySends, so equal
// indexes belong to the same report.
class Reports : public QInputBarViewDelegate {
 public:
  void onVoiceSwitchButtonClick(QInputBarView&, platform::Button&) override {
    taps.push_back("voice");
  }
  void onEmotionButtonClick(QInputBarView&, platform::Button&) override { taps.push_back("emoji"); }
  void onExtendButtonClick(QInputBarView&, platform::Button&) override { taps.push_back("extend"); }
  void inputTextViewDidBeginEditing(QInputBarView&, platform::TextView&) override {
    taps.push_back("begin");
  }
  void onKeyboardSendClick(QInputBarView&, const QString& text) override { sent.push_back(text); }
  void heightDidChange(QInputBarView&, platform::TextView&, double change, bool bySend) override {
    changes.push_back(change);
    bySends.push_back(bySend);
  }
  std::vector<std::string> taps;
  std::vector<QString> sent;
  std::vector<double> changes;
  std::vector<bool> bySends;
};

// Stands in for an owner that either supplies the text view or declines by returning null, in
// which case the bar has to make its own.
class OwnTextView : public QInputBarViewDataSource {
 public:
  explicit OwnTextView(bool give) : give_(give) {}
  std::unique_ptr<platform::TextView> textViewForInputBarView(QInputBarView&) override {
    if (!give_) return nullptr;
    auto tv = std::make_unique<platform::TextView>();
    // The address is kept before ownership moves out, so the test can compare it with the view the
    // bar ends up using. It is valid only as long as that view lives.
    given = tv.get();
    return tv;
  }
  platform::TextView* given = nullptr;

 private:
  bool give_;
};

class InputBarTest : public ::testing::Test {
 protected:
  static constexpr double kBarHeight = 58;
  static constexpr double kWidth = 375;

  // The screen profile is shared by the whole process, and the layout test changes its insets, so
  // it is put back before the next test reads it.
  void TearDown() override { platform::ScreenProfile::main().resetToDefault(); }

  // Builds a bar standing on the bottom safe-area edge. The delegate and data source are set
  // before setupWithConfiguration so that both are in place when the bar builds its parts.
  QInputBarView* addBar(QInputBarViewConfiguration config,
                        std::shared_ptr<QInputBarViewDataSource> source = nullptr) {
    // The bar's bottom is the screen height less the bottom inset. With an inset of 34 that is 812
    // - 34 = 778, and the 58-high bar starts at 720. The 812 is fixed, so a test that configures
    // another screen height would misplace the bar.
    const double bottom = 812 - platform::ScreenProfile::main().safeAreaInsets().bottom;
    auto made = std::make_unique<QInputBarView>(QRectF(0, bottom - kBarHeight, kWidth, kBarHeight));
    made->setDelegate(reports);
    if (source) made->setDataSource(source);
    made->setupWithConfiguration(std::move(config));
    // The root view owns the bar from here on and the fixture keeps a plain pointer. After
    // removeFromSuperview and drain that pointer must not be used until the next addBar.
    bar = ui.root().addSubview(std::move(made));
    ui.layout();
    return bar;
  }
  QInputBarView* addDefaultBar() {
    return addBar(QInputBarViewConfiguration::defaultInputBarViewConfiguration());
  }
  // A plain screen with the bar's colour in the bottom safe-area strip, as a visitor sees it.
  void stageScene() {
    ui.root().setBackgroundColor(QColor(245, 245, 245));
    // Covers y 778 to 812, directly under a bar placed by addBar when the bottom inset is 34.
    auto strip = std::make_unique<platform::View>(QRectF(0, 812 - 34, kWidth, 34));
    strip->setBackgroundColor(QColor(242, 242, 242));
    ui.root().addSubview(std::move(strip));
  }
  // Taps the middle of the view as it stands now, then moves the test clock on 300 ms so that what
  // the tap started can play out before the next check.
  void tapView(platform::View* view) {
    ui.tap(test::centreInWindow(view));
    ui.advance(milliseconds(300));
  }
  // A failing ASSERT in here leaves just this helper, not the test that called it, so the checks
  // after it still run.
  void focusText() {
    tapView(bar->inputTextView());
    ASSERT_TRUE(bar->inputTextView()->isFirstResponder());
  }

  test::UiTestDriver ui;
  // One recorder serves every bar a test adds. A test that loops over cases has to clear the lists
  // it compares, or it would see the reports of earlier cases.
  std::shared_ptr<Reports> reports = std::make_shared<Reports>();
  QInputBarView* bar = nullptr;
};

TEST_F(InputBarTest, PartsSitWhereTheConfigurationPutsThem) {
  struct Case {
    const char* name;
    bool voiceHidden, emotionHidden, extendHidden, sendButton;
    // Order is top, left, bottom, right, so the landscape row has 44 on both sides and 21 at the
    // bottom.
    platform::EdgeInsets insets;  // the first window's safe area
    // Edges of the text view in the bar's own coordinates. Parts sit 6 from the bar's edge and
    // from each other, and the text keeps 8 from its neighbour: the voice button ends at 46, so
    // text starts at 54. With only emoji shown, that button takes 329..369 and the text ends at
    // 321. With no buttons the margins are 16 on the left and 8 on the right, inside any side
    // insets.
    double textLeft, textRight;
  };
  const platform::EdgeInsets phone{44, 0, 34, 0};
  const platform::EdgeInsets landscape{0, 44, 21, 44};
  const Case cases[] = {
      // voice 6..46, text from 54; extend 329..369, emoji 283..323, text to 275.
      {"all shown", false, false, false, false, phone, 54, 275},
      {"all hidden", true, true, true, false, phone, 16, 367},
      {"all hidden, side insets", true, true, true, false, landscape, 44 + 16, 375 - 44 - 8},
      // A 60-wide send button at 309..369, emoji at 263..303.
      {"send button", false, false, true, true, phone, 54, 255},
      {"only emoji", true, false, true, false, phone, 16, 321},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Has to come before addBar, which reads the bottom inset to place the bar.
    platform::ScreenProfile::main().configure(QSizeF(375, 812), 2, c.insets);
    auto config = QInputBarViewConfiguration::defaultInputBarViewConfiguration();
    config.voiceButtonHidden = c.voiceHidden;
    config.emotionButtonHidden = c.emotionHidden;
    config.extendButtonHidden = c.extendHidden;
    if (c.sendButton) {
      // The configuration owns the button through a unique_ptr, so it can't be copied and is moved
      // into addBar.
      config.rightSendButton = std::make_unique<platform::Button>(QRectF(0, 0, 60, 40));
      config.rightSendButton->setTitle("发送");
    }
    addBar(std::move(config));
    const QRectF text = bar->inputTextView()->frame();
    EXPECT_DOUBLE_EQ(text.left(), c.textLeft);
    EXPECT_DOUBLE_EQ(text.right(), c.textRight);
    EXPECT_DOUBLE_EQ(text.top(), 8);
    EXPECT_DOUBLE_EQ(text.height(), QInputBarView::kTextViewHeight);
    EXPECT_EQ(bar->voiceSwitchButton() != nullptr, !c.voiceHidden);
    EXPECT_EQ(bar->recordButton() != nullptr, !c.voiceHidden);
    EXPECT_EQ(bar->emotionSwitchButton() != nullptr, !c.emotionHidden);
    EXPECT_EQ(bar->extendSwitchButton() != nullptr, !c.extendHidden && !c.sendButton);
    if (c.sendButton) {
      ASSERT_NE(bar->rightSendButton(), nullptr);
      // 375 - 6 - 60 = 309 across, and (58 - 40) / 2 = 9 down: the button keeps the size it was
      // given and is centred in the bar's height.
      EXPECT_EQ(bar->rightSendButton()->frame(), QRectF(309, 9, 60, 40));
    }
    if (bar->recordButton()) {
      // The record button lies exactly over the text view and starts transparent. Voice mode swaps
      // the two by alpha, so their frames have to agree.
      EXPECT_EQ(bar->recordButton()->frame(), text);
      EXPECT_EQ(bar->recordButton()->titleForState(platform::kControlStateNormal), "按住说话");
      EXPECT_EQ(bar->recordButton()->alpha(), 0);
    }
    // The bar is taken off before the next case so that each one is laid out and measured alone.
    bar->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(InputBarTest, ReturnSendsThePlainTextOrTypesANewline) {
  struct Case {
    bool sendEnabled;
    const char* typed;
    std::vector<QString> sent;
    // What the text view must begin with after return. The comparison is by prefix, because in the
    // sending case an inserted picture follows the typed characters.
    const char* textAfter;
  };
  const Case cases[] = {
      {true, "你好", {"你好[笑脸]"}, "你好"},  // the picture reads back as its code
      {false, "你好", {}, "你好\n"},
      {true, "", {}, ""},  // nothing to send: return does nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed + std::string(c.sendEnabled ? " sends" : " types"));
    auto config = QInputBarViewConfiguration::defaultInputBarViewConfiguration();
    config.keyboardSendEnabled = c.sendEnabled;
    // The recorder outlives the case, so a message sent by the previous one would otherwise be
    // counted here.
    reports->sent.clear();
    addBar(std::move(config));
    focusText();
    ui.typeText(QString::fromUtf8(c.typed));
    // The picture goes in only where a send is expected with text. The empty case has to stay
    // empty, and the newline case would no longer have its line break right after the typed text.
    if (c.sendEnabled && *c.typed) {
      bar->insertEmotionAttributedString(platform::AttributedString::withAttachment(
          QEmotionAttachment::make(kitUtils::imageNamed("[笑脸]", "OvraClient"), "[笑脸]",
                                   bar->inputTextView()->font())));
    }
    ui.pressKey(Qt::Key_Return);
    EXPECT_EQ(reports->sent, c.sent);
    const QString expected = QString::fromUtf8(c.textAfter);
    // In the sending case this also shows that return leaves the typed text in the view. Clearing
    // it is a separate call, clearInputTextBySend.
    EXPECT_EQ(bar->inputTextView()->text().left(expected.size()), expected);
    // For the empty case the prefix check above compares two empty strings and can't fail, so this
    // line is what shows that return typed no newline.
    EXPECT_FALSE(bar->inputTextView()->text().startsWith("\n"));
    bar->textViewResignFirstResponder();
    bar->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(InputBarTest, GrowsUpToTheCapThenScrollsKeepingTheLastLineInSight) {
  auto config = QInputBarViewConfiguration::defaultInputBarViewConfiguration();
  config.keyboardSendEnabled = false;  // return types a newline
  addBar(std::move(config));
  const QRectF start = bar->frame();
  // Taken before any typing, as the starting point for the sum of the reported changes.
  const double firstContent = bar->previousTextViewContentHeight();
  focusText();
  for (int line = 1; line <= 9; ++line) {
    // The first line needs no return before it, so nine lines take eight returns.
    if (line > 1) ui.pressKey(Qt::Key_Return);
    ui.typeText(QString::fromUtf8("第%1行").arg(line));
    ui.advance(milliseconds(250));
  }
  // The bar kept its bottom edge and grew by what the text view grew.
  EXPECT_DOUBLE_EQ(bar->frame().bottom(), start.bottom());
  // The recorded content height stops at the cap, even though nine lines need more room.
  EXPECT_DOUBLE_EQ(bar->previousTextViewContentHeight(), QInputBarView::kMaxContentHeight);
  // Each report is the difference from the height before it, so the sum depends only on the first
  // and last heights, however many steps it took. Since the last height is the cap, the sum must
  // be the cap less the starting height.
  double grown = 0;
  for (double d : reports->changes) grown += d;
  EXPECT_DOUBLE_EQ(grown, QInputBarView::kMaxContentHeight - firstContent);
  EXPECT_DOUBLE_EQ(bar->frame().height(), start.height() + grown);
  EXPECT_DOUBLE_EQ(bar->inputTextView()->frame().height(), QInputBarView::kTextViewHeight + grown);
  // Content past the cap scrolls inside the text view, the last line at its bottom.
  platform::TextView* tv = bar->inputTextView();
  // Makes sure there is something to scroll. If the content fitted, the offset check below would
  // say nothing about keeping the last line in view.
  EXPECT_GT(tv->contentSize().height(), tv->bounds().height());
  // Gives the scroll to the last line time to finish before the offset is read.
  ui.advance(milliseconds(500));
  // Content height less visible height is the furthest the view can scroll, which puts the last
  // line at the bottom. One point of difference is allowed.
  EXPECT_NEAR(tv->contentOffset().y(), tv->contentSize().height() - tv->bounds().height(), 1);
  EXPECT_TRUE(
      std::all_of(reports->bySends.begin(), reports->bySends.end(), [](bool b) { return !b; }));
}

TEST_F(InputBarTest, ClearingAfterASendShrinksBackOverTheSendDuration) {
  struct Case {
    const char* text;
    // Seconds that clearInputTextBySend returns. A single line never made the bar grow, so there
    // is nothing to animate and the result is 0.
    double duration;
  };
  // Nine lines are past the cap: the text view had scrolled to the last one.
  const char* nine = "1\n2\n3\n4\n5\n6\n7\n8\n9";
  for (const Case& c : {Case{"一行", 0}, Case{"第一行\n第二行\n第三行", 0.1}, Case{nine, 0.1}}) {
    SCOPED_TRACE(c.text);
    reports->changes.clear();
    reports->bySends.clear();
    addDefaultBar();
    const QRectF start = bar->frame();
    focusText();
    // The whole text goes in as one edit with its line breaks, so return is not pressed and
    // nothing is sent.
    bar->inputTextView()->replaceSelection(QString::fromUtf8(c.text));
    ui.advance(milliseconds(300));
    // Growing has already added reports. Counting them first lets the check below ask for exactly
    // one more from the clearing.
    const std::size_t before = reports->changes.size();
    EXPECT_DOUBLE_EQ(bar->clearInputTextBySend(), c.duration);
    if (c.duration > 0) {
      ASSERT_EQ(reports->changes.size(), before + 1);
      EXPECT_TRUE(reports->bySends.back());
      EXPECT_LT(reports->changes.back(), 0);
      // Half-way through the send duration it is still on its way down.
      ui.advance(milliseconds(50));
      // y runs downwards, so a smaller top means the bar is still taller than at the start. The
      // presentation frame is read because it follows the running animation.
      EXPECT_LT(bar->presentationFrame().top(), start.top());
      // 50 + 60 = 110 ms in total, just past the 0.1 s duration.
      ui.advance(milliseconds(60));
    } else {
      // No change in height means no report at all, not a report of zero.
      EXPECT_EQ(reports->changes.size(), before);
    }
    // In the one-line case no time has passed since the clearing, so the bar must already be at
    // its starting frame.
    EXPECT_EQ(bar->presentationFrame(), start);
    EXPECT_EQ(bar->inputTextView()->frame().height(), QInputBarView::kTextViewHeight);
    const platform::TextView* tv = bar->inputTextView();
    // After nine lines the text view was scrolled down. An offset left over from that would put
    // the caret of the now empty text above the visible bounds.
    EXPECT_TRUE(tv->bounds().contains(tv->caretRectForPosition(0))) << "the caret is in sight";
    bar->textViewResignFirstResponder();
    bar->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(InputBarTest, SwitchesKeepVoiceModeTextAsideUntilVoiceIsOff) {
  stageScene();
  addDefaultBar();
  focusText();
  bar->inputTextView()->replaceSelection("稍后再说");
  tapView(bar->voiceSwitchButton());
  EXPECT_TRUE(bar->voiceSwitchButton()->isSelected());
  // Voice mode empties the view and sets the text aside. inputedText gives it back further down.
  EXPECT_EQ(bar->inputTextView()->text(), "");
  EXPECT_FALSE(bar->inputTextView()->isFirstResponder());
  EXPECT_EQ(bar->recordButton()->alpha(), 1);
  EXPECT_EQ(bar->inputTextView()->alpha(), 0);
  if (ui.saveScreenshot("kit", "input-bar-voice")) {
    EXPECT_EQ(bar->recordButton()->currentTitle(), "按住说话");
  }

  // Extend keeps voice; emoji ends it but the text stays aside.
  tapView(bar->extendSwitchButton());
  // Both switches are selected at once here, so extend and voice do not exclude each other,
  // whereas emoji clears both.
  EXPECT_TRUE(bar->voiceSwitchButton()->isSelected());
  EXPECT_TRUE(bar->extendSwitchButton()->isSelected());
  tapView(bar->emotionSwitchButton());
  EXPECT_FALSE(bar->voiceSwitchButton()->isSelected());
  EXPECT_FALSE(bar->extendSwitchButton()->isSelected());
  EXPECT_TRUE(bar->emotionSwitchButton()->isSelected());
  EXPECT_EQ(bar->inputTextView()->alpha(), 1);
  EXPECT_EQ(bar->recordButton()->alpha(), 0);
  EXPECT_EQ(bar->inputTextView()->text(), "");
  // The text view shows nothing although voice is off, because leaving voice through emoji does
  // not restore the text. Code that needs the whole draft in this state has to look at inputedText
  // too.
  EXPECT_EQ(bar->inputedText().string(), "稍后再说");

  // Voice on and off again brings the text back, ready to type; what was typed in emoji mode
  // joins it rather than replacing it.
  bar->inputTextView()->setText("，谢谢");
  tapView(bar->voiceSwitchButton());
  // Going into voice a second time must add to the text already set aside. Overwriting it would
  // lose the first part.
  EXPECT_EQ(bar->inputTextView()->text(), "");
  tapView(bar->voiceSwitchButton());
  EXPECT_EQ(bar->inputTextView()->text(), "稍后再说，谢谢");
  // Once the text is back in the view nothing may stay aside, or the next switch would bring it
  // back twice.
  EXPECT_TRUE(bar->inputedText().isEmpty());
  EXPECT_TRUE(bar->inputTextView()->isFirstResponder());
  // The second begin comes before the last voice: turning voice off focuses the text view before
  // the delegate hears of the tap. The emoji tap, which also leaves voice, causes no begin.
  EXPECT_EQ(reports->taps, (std::vector<std::string>{"begin", "voice", "extend", "emoji", "voice",
                                                     "begin", "voice"}));
  // Beginning to type deselects every switch.
  tapView(bar->emotionSwitchButton());
  // Gives up focus so that focusText starts a new round of editing, which is what clears the
  // switches.
  bar->textViewResignFirstResponder();
  focusText();
  EXPECT_FALSE(bar->emotionSwitchButton()->isSelected());
}

TEST_F(InputBarTest, UsesTheDataSourcesTextViewOrItsOwn) {
  for (bool give : {true, false}) {
    auto source = std::make_shared<OwnTextView>(give);
    addBar(QInputBarViewConfiguration::defaultInputBarViewConfiguration(), source);
    if (give) {
      EXPECT_EQ(bar->inputTextView(), source->given);
    } else {
      ASSERT_NE(bar->inputTextView(), nullptr);
      EXPECT_EQ(bar->inputTextView()->returnKeyType(), platform::ReturnKeyType::Send);
    }
    // From 54 to 275, as in the layout test with all buttons shown. The supplied view is created
    // without a frame, so the bar has to size it just as it sizes its own.
    EXPECT_DOUBLE_EQ(bar->inputTextView()->frame().width(), 221);
    bar->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(InputBarTest, Screenshot) {
  stageScene();
  addDefaultBar();
  focusText();
  ui.typeText("请问这件外套有L码吗？今天下单明天能送到吗");
  bar->insertEmotionAttributedString(
      platform::AttributedString::withAttachment(QEmotionAttachment::make(
          kitUtils::imageNamed("[笑脸]", "OvraClient"), "[笑脸]", bar->inputTextView()->font())));
  ui.advance(milliseconds(300));
  EXPECT_GT(bar->frame().height(), kBarHeight) << "two lines grow the bar";
  ASSERT_TRUE(ui.saveScreenshot("kit", "input-bar"));
  // The hairline at the top of the bar is drawn in its colour.
  const QImage shot = ui.render();
  // The image has two pixels to a point, so the bar's top is doubled to reach its first pixel row.
  // The x of 100 is already in pixels.
  const QColor hairline = shot.pixelColor(100, int(bar->frame().top() * 2));
  // The scene's backgrounds have red values of 242 and 245, so a value below 235 can't come from
  // either of them.
  EXPECT_LT(hairline.red(), 235);
}

}  // namespace
}  // namespace ovra
