// Characters Qt draws from the colour emoji face by fallback, on every text path that lays text
// out outside the emoji look: a plain label (wrapped, cut to one line, shortened in the
// middle), an attributed label (cut to one line, wrapped), a text view given its text and one
// typed into, a button's title; with other text on their lines and alone on them. Each lays them
// out in the face's stand-in, which Qt measures without decoding a picture, and shows the pixels
// the colour face itself gives them.
#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QRawFont>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/AttributedString.h"
#include "platform/ui/Button.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextLayout.h"
#include "platform/ui/TextLayoutCache.h"
#include "platform/ui/TextView.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {
// Its own names: the build puts several test files in one unit.
namespace fallbackpaths {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

// A label whose laid-out text the test looks into.
class OpenLabel : public Label {
 public:
  using Label::Label;
  const TextLayout& laidOut() const { return currentLayout(); }
};

void addFaces(const QTextLayout& layout, QStringList& faces) {
  for (int i = 0; i < layout.lineCount(); ++i) {
    for (const QGlyphRun& run : layout.lineAt(i).glyphRuns()) faces << run.rawFont().familyName();
  }
}
void addFaces(const QTextDocument& doc, QStringList& faces) {
  for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
    if (block.layout()) addFaces(*block.layout(), faces);
  }
}
// The faces of the glyphs a layout laid out.
QStringList facesOf(const TextLayout& layout) {
  QStringList faces;
  if (layout.lines()) addFaces(*layout.lines(), faces);
  if (layout.document()) addFaces(*layout.document(), faces);
  return faces;
}

QFont textFont() { return FontAliases::shared().systemFont(16); }

// Turns the stand-in for fallback off for the scope (it is on again after, whatever fails).
class WithoutStandIn {
 public:
  explicit WithoutStandIn(bool off) { EmojiLayoutFace::setFallbackStandInEnabled(!off); }
  ~WithoutStandIn() { EmojiLayoutFace::setFallbackStandInEnabled(true); }
};

struct Shown {
  View* view = nullptr;
  std::function<QStringList()> faces;  // null: the path keeps no layout to look into
};

Shown label(View& parent, const QRectF& frame, const AttributedString* rich, const QString& plain,
            int lines, LineBreakMode mode) {
  auto* shown = parent.addSubview(std::make_unique<OpenLabel>(frame));
  shown->setFont(textFont());
  shown->setTextColor(QColor(40, 40, 40));
  shown->setNumberOfLines(lines);
  shown->setLineBreakMode(mode);
  if (rich) {
    shown->setAttributedText(*rich);
  } else {
    shown->setText(plain);
  }
  return {shown, [shown] { return facesOf(shown->laidOut()); }};
}

Shown textView(View& parent, const QRectF& frame, test::UiTestDriver& ui, const QString& set,
               const QString& typed) {
  auto* view = parent.addSubview(std::make_unique<TextView>(frame));
  view->setFont(textFont());
  view->setText(set);
  if (!typed.isEmpty()) {
    view->becomeFirstResponder();
    ui.typeText(typed);
    view->resignFirstResponder();
  }
  return {view, [view] {
            QStringList faces;
            addFaces(view->document(), faces);
            return faces;
          }};
}

Shown button(View& parent, const QRectF& frame, const QString& title, const QFont& font) {
  auto* shown = parent.addSubview(std::make_unique<Button>(frame));
  shown->setTitleFont(font);
  shown->setTitleColor(QColor(51, 51, 51), kControlStateNormal);
  shown->setTitle(title, kControlStateNormal);
  return {shown, nullptr};
}

AttributedString mention(const QString& prefix, const QString& rest) {
  TextAttributes all;
  all.font = textFont();
  all.foregroundColor = QColor(102, 102, 102);
  AttributedString text(prefix + rest, all);
  TextAttributes mark;
  mark.foregroundColor = QColor(249, 81, 72);
  text.addAttributes({0, std::size_t(prefix.size())}, mark);
  return text;
}

struct Case {
  const char* name;
  std::function<Shown(View&, const QRectF&)> show;
  double height;
};

std::vector<Case> cases(test::UiTestDriver& ui) {
  const AttributedString preview = mention(u("[有人@我]"), u("小王😀：明天见👋🎉🎂🎁🎈🎈🎈🎈🎈"));
  const AttributedString wrapped =
      mention(u("客服小美💁："), u("您的包裹📦已到达驿站，取件码 "
                                  "1️⃣2️⃣3️⃣，请尽快领取🏃‍♀️❤️ "
                                  "祝您愉快☺ ✂️"));
  const AttributedString emoji = mention(u("🎉🎂🎁"), u("🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈🎈"));
  return {
      {"one line of plain text cut at its end",
       [](View& p, const QRectF& f) {
         return label(p, f, nullptr,
                      u("订单已发货😀👍🏽 请注意查收❤️ "
                        "有问题随时联系我们🇨🇳✈️ "
                        "祝您生活愉快☺ "
                        "1️⃣"),
                      1, LineBreakMode::TruncateTail);
       },
       22},
      {"plain text wrapped",
       [](View& p, const QRectF& f) {
         return label(
             p, f, nullptr,
             u("感谢您的耐心等待🙏 退款已原路返回💰，预计1-3个工作日到账。"
               "如有疑问请回复「人工」👩‍💻✨ ❤ ✂️ 👨‍👩‍👧"),
             0, LineBreakMode::WordWrap);
       },
       70},
      {"plain text shortened in the middle",
       [](View& p, const QRectF& f) {
         return label(p, f, nullptr,
                      u("年终总结📊😀最终版✅✅✅再也不改了🙅‍♂️.pdf"),
                      1, LineBreakMode::TruncateMiddle);
       },
       22},
      {"attributed text cut at its end",
       [preview](View& p, const QRectF& f) {
         return label(p, f, &preview, QString(), 1, LineBreakMode::TruncateTail);
       },
       22},
      {"attributed text wrapped",
       [wrapped](View& p, const QRectF& f) {
         return label(p, f, &wrapped, QString(), 0, LineBreakMode::WordWrap);
       },
       70},
      {"a text view's text",
       [&ui](View& p, const QRectF& f) {
         return textView(
             p, f, ui,
             u("你好😀 我想问一下订单📦什么时候发货？🙏❤️ 🇨🇳"),
             QString());
       },
       60},
      {"an emoji board's button",
       [](View& p, const QRectF& f) {
         // As the older board's buttons give their emoji the colour face after the system's.
         QFont font = FontAliases::shared().systemFont(32);
         font.setFamilies({font.family(), FontAliases::emojiFamily()});
         return button(p, QRectF(f.topLeft(), QSizeF(48, 48)), u("😀"), font);
       },
       48},
      {"a button's title",
       [](View& p, const QRectF& f) {
         return button(p, f, u("物流很快🚚👍🏻 包装完好"),
                       FontAliases::shared().systemFont(14));
       },
       30},
      // Lines of emoji alone stay as high as the text face makes them.
      {"plain emoji alone",
       [](View& p, const QRectF& f) {
         return label(p, f, nullptr, u("😀👍🏽❤️"), 1, LineBreakMode::TruncateTail);
       },
       40},
      {"attributed emoji alone, wrapped",
       [emoji](View& p, const QRectF& f) {
         return label(p, f, &emoji, QString(), 0, LineBreakMode::WordWrap);
       },
       90},
      {"a text view's lines of emoji alone",
       [&ui, emoji](View& p, const QRectF& f) {
         return textView(p, f, ui, u("好的") + emoji.string(), QString());
       },
       110},
      {"typed into a text view",
       [&ui](View& p, const QRectF& f) {
         return textView(p, f, ui, u("在吗"), u("😀好的👌 谢谢😊a👍🏻b❤️"));
       },
       60},
  };
}

}  // namespace fallbackpaths

using fallbackpaths::Case;
using fallbackpaths::Shown;
using fallbackpaths::WithoutStandIn;

TEST(EmojiFallbackStandInTest, EveryTextPathLaysColourGlyphsOutInTheStandInWithTheSamePixels) {
  test::UiTestDriver ui(QSizeF(375, 812));
  ASSERT_TRUE(EmojiLayoutFace::isStandIn());
  for (const Case& c : fallbackpaths::cases(ui)) {
    SCOPED_TRACE(c.name);
    QStringList faces[2];
    QImage shots[2][2];
    std::int64_t pictures[2] = {0, 0};
    for (int standIn = 0; standIn < 2; ++standIn) {
      const WithoutStandIn mode(standIn == 0);
      TextLayoutCache::shared().clear();
      const Shown shown = c.show(ui.root(), QRectF(16, 40, 300, c.height));
      ui.layout();
      const std::int64_t before = EmojiLayoutFace::picturesDrawn();
      for (int scale = 1; scale <= 2; ++scale) {
        shots[standIn][scale - 1] = ui.render(shown.view, scale);
      }
      pictures[standIn] = EmojiLayoutFace::picturesDrawn() - before;
      if (shown.faces) faces[standIn] = shown.faces();
      shown.view->removeFromSuperview();
      ui.drain();
    }
    EXPECT_EQ(pictures[0], 0);
    EXPECT_GT(pictures[1], 0) << "the colour glyphs are drawn where the stand-in's went";
    if (!faces[0].isEmpty()) {
      EXPECT_TRUE(faces[0].contains(FontAliases::emojiFamily())) << "the path reaches the face";
      EXPECT_FALSE(faces[1].contains(FontAliases::emojiFamily()))
          << faces[1].join(", ").toStdString();
      EXPECT_TRUE(faces[1].contains(EmojiLayoutFace::family()));
    }
    EXPECT_TRUE(shots[1][0] == shots[0][0]) << "scale 1";
    EXPECT_TRUE(shots[1][1] == shots[0][1]) << "scale 2";
  }
}

// The same paths on one screen, as a visitor sees them.
TEST(EmojiFallbackStandInTest, Screenshot) {
  test::UiTestDriver ui(QSizeF(375, 812));
  ui.root().setBackgroundColor(Qt::white);
  double y = 20;
  for (const Case& c : fallbackpaths::cases(ui)) {
    c.show(ui.root(), QRectF(16, y, 300, c.height));
    y += c.height + 16;
  }
  ui.layout();
  EXPECT_TRUE(ui.saveScreenshot("platform-widgets", "emoji-fallback-paths"));
}

}  // namespace
}  // namespace ovra::platform
