// The input bar's phrase button: the bar goes to the keyboard state (reported only when it
// changes), the picker comes as an alert through the delegate with the chat screen's phrases
// or the built-in ones, a chosen phrase replaces the typed text as a typed change would, and
// closing changes nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "OvraClientKit/Chat/View/chatBox/CommonWordsCell.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsItem.h"
#include "OvraClientKit/Chat/View/chatBox/CommonWordsView.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/alert/CommonWordsAlertController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

// Plays the chat screen's part: it presents the alert the bar hands over and dismisses it when the
// same callback comes with cancel set. Both are done without animation, so tests need not wait for
// them.
class Host : public platform::ViewController, public NoxChatBoxDelegate {
 public:
  void chatBoxChangeStatusForm(NoxChatBox&, std::int64_t from, std::int64_t to) override {
    reports.emplace_back(from, to);
  }
  void chatBoxChangeChatBoxAlert(NoxChatBox&, std::shared_ptr<platform::ViewController> alert,
                                 bool cancel) override {
    if (cancel) {
      // Counts every request to close, whether a phrase was chosen or the close button was tapped.
      ++cancels;
      dismissViewController(false);
      return;
    }
    // Null if the bar passes another kind of controller. The pointer is kept after dismissal, so a
    // test must not take it as a sign that the picker is still on screen.
    shown = std::dynamic_pointer_cast<CommonWordsAlertController>(alert);
    presentViewController(alert, false);
  }
  void chatBoxChangeChatBoxTextViewHeight(NoxChatBox&, double h) override { heights.push_back(h); }

  std::vector<std::pair<std::int64_t, std::int64_t>> reports;
  std::shared_ptr<CommonWordsAlertController> shown;
  std::vector<double> heights;
  int cancels = 0;
};

class PhrasePickerOpeningTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_shared<Host>();
    ui.setRootViewController(host);
    // The host's view owns the bar, and the fixture's pointer is good as long as that view keeps
    // it.
    bar = host->view()->addSubview(std::make_unique<NoxChatBox>(QRectF(0, 722, 375, 56)));
    bar->setDelegate(host.get());
    ui.layout();
  }
  // Needs a picker that has been shown and laid out. The result is null if the table has no cell
  // there or the cell is of another type.
  CommonWordsCell* row(int i) {
    return dynamic_cast<CommonWordsCell*>(
        host->shown->customView()->tableView()->cellForRowAtIndexPath(platform::IndexPath{0, i}));
  }
  test::UiTestDriver ui;
  std::shared_ptr<Host> host;
  NoxChatBox* bar = nullptr;
};

TEST_F(PhrasePickerOpeningTest, FromTheKeyboardStateNothingIsReportedAndTheBuiltInPhrasesShow) {
  ASSERT_EQ(bar->status(), NoxChatBoxStatusKeyboard);
  EXPECT_FALSE(bar->wordsButton()->currentImage().isNull());
  bar->wordsButtonDown();
  ui.layout();
  EXPECT_TRUE(host->reports.empty());
  ASSERT_TRUE(host->shown);
  EXPECT_EQ(host->shown->customViewSize(), QSizeF(375, 444));
  // (812 - 444) / 2 = 184, so the picker stands in the middle of the screen's height.
  EXPECT_EQ(host->shown->customView()->frame(), QRectF(0, 184, 375, 444));
  // commonWords is left unset in this test, which is what brings up the built-in phrases.
  EXPECT_EQ(host->shown->customView()->tableView()->numberOfRowsInSection(0), 19);
  EXPECT_EQ(row(0)->foodNmaeLabel()->text(), "您的爱车已经开工");
  EXPECT_TRUE(ui.saveScreenshot("kit", "phrase-picker"));
}

TEST_F(PhrasePickerOpeningTest, FromVoiceItShowsTheTextViewAndAChosenPhraseReplacesTheText) {
  bar->voiceButtonDown();
  ASSERT_EQ(bar->status(), NoxChatBoxStatusVoice);
  // Going into voice is a status change of its own. Clearing here leaves only what the phrase
  // button causes.
  host->reports.clear();
  bar->textView()->setText("旧的文字");
  // Set before the button is pressed, so the picker is opened with these two phrases.
  bar->commonWords = std::vector<std::string>{"马上到", "请稍等片刻"};
  bar->wordsButtonDown();
  ui.layout();
  ASSERT_EQ(host->reports.size(), 1u);
  // From voice, 0, to the keyboard state, 3.
  EXPECT_EQ(host->reports[0], std::make_pair(std::int64_t(0), std::int64_t(3)));
  EXPECT_FALSE(bar->textView()->isHidden());
  EXPECT_TRUE(bar->talkButton()->isHidden());
  ASSERT_EQ(host->shown->customView()->tableView()->numberOfRowsInSection(0), 2);
  // Taken after the picker is open, so that only height reports caused by choosing a phrase count
  // below.
  const size_t heightsBefore = host->heights.size();
  ui.tap(test::centreInWindow(row(1)));
  ui.advance(test::UiTestDriver::kNextTapDelay);
  // The old text is gone completely. The phrase is not added to it.
  EXPECT_EQ(bar->textView()->text(), "请稍等片刻");
  EXPECT_GT(host->heights.size(), heightsBefore) << "the bar measured itself as for typing";
  // Choosing closes the picker through the same cancel callback as the close button, and does so
  // once.
  EXPECT_EQ(host->cancels, 1);
  EXPECT_FALSE(host->presentedViewController());
}

TEST_F(PhrasePickerOpeningTest, ClosingChangesNothingAndAnEmptyListShowsNoRows) {
  bar->textView()->setText("保留");
  // A list that was set but is empty must show no rows. It must not fall back to the built-in
  // phrases, which appear when no list was set.
  bar->commonWords = std::vector<std::string>{};
  bar->wordsButtonDown();
  ui.layout();
  EXPECT_EQ(host->shown->customView()->tableView()->numberOfRowsInSection(0), 0);
  ui.tap(test::centreInWindow(host->shown->customView()->topCloseBtn()));
  EXPECT_EQ(host->cancels, 1);
  // Closing takes the same cancel path as choosing, so this shows that the path itself leaves the
  // text alone.
  EXPECT_EQ(bar->textView()->text(), "保留");
}

}  // namespace
}  // namespace ovra
