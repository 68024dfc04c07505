/*
 * Checks what text becomes on its way to the clipboard and back, first on the pasteboard alone and
 * then through a text view's copy and paste keys. An attachment is written as the string in its
 * payload, and that string comes back as ordinary characters.
 */
#include <gtest/gtest.h>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/EmojiPicture.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

TEST(PasteboardTest, PlainTextRoundTripsThroughTheClipboard) {
  // Qt's clipboard needs an application object, and this test builds no driver.
  test::UiTestDriver::ensureApplication();
  Pasteboard& board = Pasteboard::general();
  board.setString(QString::fromUtf8("订单号 123"));
  EXPECT_TRUE(board.hasStrings());
  EXPECT_EQ(board.string(), QString::fromUtf8("订单号 123"));
  // Setting an empty string leaves the board without strings instead of holding an empty one.
  board.setString("");
  EXPECT_FALSE(board.hasStrings());
}

TEST(PasteboardTest, AttachmentsGoOnItAsTheCodesTheyCarry) {
  test::UiTestDriver::ensureApplication();
  AttributedString text(QString::fromUtf8("好"));
  text.append(test::emojiPicture("[微笑]"));
  text.append(AttributedString("ok"));
  TextAttachment bare;  // a picture with no code adds nothing
  bare.image = Image::filled(Qt::red, {16, 16}, 2);
  text.append(AttributedString::withAttachment(bare));
  Pasteboard::general().setAttributedString(text);
  EXPECT_EQ(Pasteboard::general().string(), QString::fromUtf8("好[微笑]ok"));
}

TEST(PasteboardTest, TextViewCopiesCodesAndPastesThemAsText) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 300, 80)));
  AttributedString text("ab");
  text.insert(1, test::emojiPicture("[微笑]"));
  view->setAttributedText(text);
  ASSERT_TRUE(view->becomeFirstResponder());
  // The text is "a", the picture, "b", so the range 1,2 takes the picture and "b" and the copy
  // reads "[微笑]b".
  view->setSelectedRange({1, 2});
  ASSERT_TRUE(ui.pressKey(Qt::Key_C, Qt::ControlModifier));
  EXPECT_EQ(Pasteboard::general().string(), QString::fromUtf8("[微笑]b"));
  view->setSelectedRange({3, 0});
  ASSERT_TRUE(ui.pressKey(Qt::Key_V, Qt::ControlModifier));
  EXPECT_EQ(view->text(), QString::fromUtf8("a\uFFFCb[微笑]b"));
  // The one attachment is the original at index 1.
  EXPECT_EQ(view->attributedText().attachments().size(), 1u) << "pasted codes stay text";
}

}  // namespace
}  // namespace ovra::platform
