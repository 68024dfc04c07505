// Edits of the input box beside many emoji: a key press, an emoji from the board, a paste and a
// draft put back each cost the same number of layouts whatever else the box holds, and work
// that grows with the text only as its length does. Counted, not timed.
#include <gtest/gtest.h>

#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/ThirdLibs/Category/UITextView/TextViewYodEmotion.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/ViewController.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/input/InputAreaHost.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using platform::WorkMeter;

// Mounts a chat box under a root controller and focuses its text view, so that typed text and
// backspace sent through ui reach it. sandbox is declared first, so it is built before the driver
// and the controllers and destroyed after them.
class ChatBoxEmojiEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = std::make_shared<platform::ViewController>();
    ui.setRootViewController(host);
    box = std::make_shared<KoxChatBoxViewController>();
    test::mountInputArea(*host, box, &delegate);
    box->viewWillAppear(false);
    ui.advance(std::chrono::milliseconds(400));
    ui.layout();
    tv = box->chatBox()->textView();
    tv->becomeFirstResponder();
    ui.drain();
  }
  platform::testing::TempDir sandbox;
  test::UiTestDriver ui;
  KoxChatBoxViewControllerDelegate delegate;
  std::shared_ptr<platform::ViewController> host;
  std::shared_ptr<KoxChatBoxViewController> box;
  // Borrowed from the chat box, so it must not be used once box is gone.
  platform::TextView* tv = nullptr;
};

// Runs each edit in a box of 20 emoji and in one of 200 and compares the work counted by
// WorkMeter.
TEST_F(ChatBoxEmojiEditTest, AnEditCostsTheSameBesideTwentyOrTwoHundredEmoji) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const YodEmotion picture = *(*catalogue)[0];
  struct Case {
    // The argument is the number of emoji in the box. Only the draft case uses it, because a draft
    // replaces the whole text; the other edits have a fixed size.
    const char* name;
    std::function<void(int)> edit;
  };
  const Case cases[] = {
      {"a key press", [&](int) { ui.typeText(QStringLiteral("a")); }},
      {"an emoji typed", [&](int) { ui.typeText(QString::fromUtf8("👍")); }},
      {"backspace", [&](int) { ui.deleteBackward(); }},
      {"an emoji from the board", [&](int) { sw_insertEmoticon(*tv, picture); }},
      {"a paste",
       [&](int) {
         platform::Pasteboard::general().setString(QString::fromUtf8("😀好😀"));
         tv->paste();
       }},
      {"a draft of emoji and codes put back",
       [&](int emoji) {
         transalteStringEmoticonAttributedWithString(
             *tv,
             (QString::fromUtf8("😀") + QString::fromStdString(picture.face_name)).repeated(emoji));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The box is filled and drained before the first snapshot, so filling it is not counted. The
    // drain after the edit brings the layout it caused into the count.
    const auto cost = [&](int emoji) {
      tv->setText(QString::fromUtf8("😀").repeated(emoji));
      ui.drain();
      const auto before = WorkMeter::snapshot();
      c.edit(emoji);
      ui.drain();
      return WorkMeter::snapshot() - before;
    };
    const WorkMeter::Counts small = cost(20), large = cost(200);
    EXPECT_EQ(large.textLayouts, small.textLayouts);
    // Ten times the emoji may cost up to twelve times the characters, which leaves some room above
    // linear growth. If the small box handles 100 characters, the large one may handle 1200;
    // quadratic work would come near 10000.
    EXPECT_LE(large.textCharacters, 12 * small.textCharacters);
  }
}

}  // namespace
}  // namespace ovra
