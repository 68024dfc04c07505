/*
 * Follows inline pictures and links through AttributedString edits, then through the Label and
 * TextView that show them. A picture takes one U+FFFC character in the string, and its text code
 * travels in the attachment's payload, so the tests compare both the string and the payload list.
 * The widget tests build a UiTestDriver before any view, then go through typing, the clipboard or
 * rendered pixels to see what a user would get.
 */
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/EmojiPicture.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

// Payloads in the order attachments() gives them. One that holds no string becomes an empty entry
// instead of being dropped, so the list also shows how many attachments there are.
std::vector<std::string> payloads(const AttributedString& s) {
  std::vector<std::string> out;
  for (const auto& [pos, a] : s.attachments()) out.push_back(a->payload.valueOr<std::string>(""));
  return out;
}

TEST(AttachmentRoundTrip, PayloadSurvivesCopiesEditsAndSubstrings) {
  AttributedString s("ab");
  s.insert(1, test::emojiPicture("[smile]"));
  s.append(test::emojiPicture("[cry]"));
  EXPECT_EQ(s.length(), 4u);
  EXPECT_EQ(s.string(), QString("a\uFFFCb\uFFFC"));
  const AttributedString copy = s;
  EXPECT_EQ(payloads(copy), (std::vector<std::string>{"[smile]", "[cry]"}));
  AttributedString edited = copy;
  // Three units replace one, so the first picture moves from 1 to 3 and the text reads x y z
  // picture b picture. The substring {3, 2} then takes that picture and the b, leaving out the
  // second picture at 5.
  edited.replaceCharacters({0, 1}, QString("xyz"));
  EXPECT_EQ(payloads(edited), (std::vector<std::string>{"[smile]", "[cry]"}));
  EXPECT_EQ(edited.attachments().front().first, 3u);
  EXPECT_EQ(payloads(edited.substring({3, 2})), (std::vector<std::string>{"[smile]"}));
}

TEST(AttachmentRoundTrip, TextTypedAfterAnAttachmentIsPlainText) {
  AttributedString s = test::emojiPicture("[smile]");
  // An empty range at 1 inserts right behind the picture, where new text could wrongly inherit its
  // attachment.
  s.replaceCharacters({1, 0}, QString("hi"));
  EXPECT_EQ(s.string(), QString("\uFFFChi"));
  EXPECT_EQ(s.attachments().size(), 1u);
}

TEST(AttachmentRoundTrip, RangesAreUtf16Units) {
  AttributedString s(QString::fromUtf8("你😀b"));
  EXPECT_EQ(s.length(), 4u);
  EXPECT_EQ(s.find("b"), (TextRange{3, 1}));
  // The emoji is a surrogate pair at units 1 and 2, so {1, 2} replaces it whole: 4 - 2 + 1 = 3
  // units.
  s.replaceCharacters({1, 2}, test::emojiPicture("[x]"));
  EXPECT_EQ(s.length(), 3u);
  EXPECT_EQ(s.attachments().front().first, 1u);
}

TEST(AttachmentRoundTrip, HtmlLinksKeepTheirTargets) {
  const AttributedString s =
      AttributedString::fromHtml("go <a href=\"https://a.example/x\">here</a>");
  const TextRange here = s.find("here");
  ASSERT_TRUE(here.found());
  const TextAttributes a = s.attributesAt(here.location);
  ASSERT_TRUE(a.link.has_value());
  EXPECT_EQ(*a.link, "https://a.example/x");
  EXPECT_FALSE(s.attributesAt(0).link.has_value());
}

TEST(AttachmentRoundTrip, TextViewKeepsAttachmentsAndCopiesTheirCodes) {
  test::UiTestDriver ui;
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 0, 300, 80)));
  AttributedString s("hi ");
  s.append(test::emojiPicture("[smile]"));
  s.append(AttributedString("!"));
  view->setAttributedText(s);
  EXPECT_EQ(payloads(view->attributedText()), (std::vector<std::string>{"[smile]"}));
  ASSERT_TRUE(view->becomeFirstResponder());
  ui.typeText("x");  // caret at the end
  EXPECT_EQ(payloads(view->attributedText()), (std::vector<std::string>{"[smile]"}));
  // The text is now "hi ", picture, "!x"; units 1 to 4 leave out the h and the typed x.
  view->setSelectedRange({1, 4});
  view->copy();
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "i [smile]!");
}

// Pixels of the magenta test picture in image.
int magentaPixels(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const QColor c = image.pixelColor(x, y);
      n += c.red() > 200 && c.green() < 60 && c.blue() > 200;
    }
  }
  return n;
}

TEST(AttachmentRoundTrip, HtmlPicturesAreNeverReadNorDrawn) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString path = dir.filePath(QStringLiteral("local.png"));
  QImage picture(40, 40, QImage::Format_ARGB32);
  picture.fill(QColor(255, 0, 255));
  // Without a readable picture on disk, finding no magenta later would prove nothing.
  ASSERT_TRUE(picture.save(path));
  // By URL, by absolute path, and sized by the markup: none is read.
  const AttributedString s = AttributedString::fromHtml(
      "<img src=\"file://" + path + "\">a<img src=\"" + path + "\" width=40 height=40>b");
  test::UiTestDriver ui;
  auto* label = ui.root().addSubview(std::make_unique<Label>(QRectF(0, 0, 300, 80)));
  label->setNumberOfLines(0);
  label->setAttributedText(s);
  auto* view = ui.root().addSubview(std::make_unique<TextView>(QRectF(0, 100, 300, 80)));
  view->setAttributedText(s);
  ui.layout();
  EXPECT_EQ(magentaPixels(ui.render()), 0) << "a local picture was read and drawn";
  EXPECT_GE(label->sizeThatFits(QSizeF(300, 1000)).height(), 40) << "the markup's size stays";
}

}  // namespace
}  // namespace ovra::platform
