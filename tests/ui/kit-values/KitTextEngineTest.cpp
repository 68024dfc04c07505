// The kit's one text engine: HTML to text without fetching, emoji codes as line-high pictures,
// and sizes that are exactly what a rich-text label draws.
#include "OvraClientKit/Category/KitTextEngine.h"

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QColor>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextTapTarget.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Regex.h"
#include "platform/ui/EmojiLayoutFace.h"
#include "platform/ui/EmojiText.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Image.h"
#include "platform/ui/RichLabel.h"
#include "platform/ui/TextLayout.h"
#include "tests/support/ui/InkBox.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/ui/kit-values/Screens.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using platform::AttributedString;

QFont messageFont() { return platform::FontAliases::shared().font("PingFangSC-Regular", 16); }

class KitTextEngineTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxFaceManager::resetForTesting(); }
  test::UiTestDriver ui;
  const QFont font = messageFont();
  const double line = KitTextEngine::lineHeight(messageFont());
};

TEST_F(KitTextEngineTest, AKnownCodeBetweenTwoLettersMeasuresOneLineHighSquare) {
  const QSizeF plain = KitTextEngine::sizeWithMaxWidth("ab", 1000, font);
  const QSizeF withEmoji = KitTextEngine::sizeWithMaxWidth("a[微笑]b", 1000, font);
  // Sizes are whole points, so the square shows up within the rounding of both.
  EXPECT_NEAR(withEmoji.width() - plain.width(), line, 1.0);
  EXPECT_EQ(withEmoji.height(), plain.height());
  const AttributedString shown = KitTextEngine::measuredText("a[微笑]b", font);
  EXPECT_EQ(shown.string(), QStringLiteral("a\uFFFCb"));
  const auto pictures = shown.attachments();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].first, 1u);
  EXPECT_EQ(pictures[0].second->bounds.size(), QSizeF(line, line));
  EXPECT_EQ(*pictures[0].second->payload.get<std::string>(), "[微笑]");
  EXPECT_FALSE(pictures[0].second->image.isNull());
  EXPECT_EQ(pictures[0].second->image.scale(), 2.0);
  EXPECT_EQ(shown.attributesAt(1).kern, KitTextEngine::kEmojiKern);
}

TEST_F(KitTextEngineTest, CodesTheCatalogueLacksStayText) {
  struct Case {
    const char* text;
    int pictures;
    const char* shown;
  };
  const Case cases[] = {
      {"[不存在]", 0, "[不存在]"},
      {"[微 笑]", 0, "[微 笑]"},
      {"[微笑][微笑]", 2, "\uFFFC\uFFFC"},
      {"[[微笑]]", 1, "[\uFFFC]"},
      {"[OK]了", 1, "\uFFFC了"},
      {"[ok]", 0, "[ok]"},  // the pattern ignores case, the catalogue does not
      {"x[微笑", 0, "x[微笑"},
  };
  for (const auto& c : cases) {
    const AttributedString shown = KitTextEngine::measuredText(c.text, font);
    EXPECT_EQ(shown.string(), QString::fromUtf8(c.shown)) << c.text;
    EXPECT_EQ(int(shown.attachments().size()), c.pictures) << c.text;
  }
}

TEST_F(KitTextEngineTest, HtmlIsReadAsTextWithEntitiesDecoded) {
  EXPECT_EQ(KitTextEngine::plainTextOfHtml("&lt;b&gt; &amp; &#x4F60;&#22909;"),
            QStringLiteral("<b> & 你好"));
  EXPECT_EQ(KitTextEngine::plainTextOfHtml("<b>粗</b><i>斜</i><script>x()</script>"),
            QStringLiteral("粗斜"));
  EXPECT_EQ(KitTextEngine::measuredText("<p>&lt;[微笑]&gt;</p>", font).string(),
            QStringLiteral("<\uFFFC>"));
  // Text that is not UTF-8 is read with replacement characters, nothing is lost around it.
  EXPECT_EQ(KitTextEngine::plainTextOfHtml("a\xff"
                                           "b"),
            QStringLiteral("a\uFFFDb"));
  EXPECT_GT(KitTextEngine::sizeWithMaxWidth("a\xff"
                                            "b",
                                            200, font)
                .width(),
            0);
}

TEST_F(KitTextEngineTest, MarkupPastTheImportBoundsShowsItsBeginningAndSaysItWasCut) {
  std::string deep;
  for (int i = 0; i < 300; ++i) deep += "<div>层";
  bool cut = false;
  const AttributedString shown =
      KitTextEngine::messageText(deep, font, Qt::black, line, nullptr, true, {}, &cut);
  EXPECT_TRUE(cut);
  EXPECT_GT(shown.length(), 0u);
  EXPECT_LT(shown.length(), 300u);
  EXPECT_TRUE(shown.string().startsWith(QStringLiteral("层")));
  bool plainCut = false;
  (void)KitTextEngine::messageText("<p>短</p>", font, Qt::black, line, nullptr, true, {},
                                   &plainCut);
  EXPECT_FALSE(plainCut);
}

// A loopback listener that only counts the connections it was offered.
class Listener {
 public:
  Listener() {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
  }
  ~Listener() { ::close(fd_); }
  int port() const { return port_; }
  bool wasContacted() const {
    const int c = ::accept(fd_, nullptr, nullptr);
    if (c >= 0) ::close(c);
    return c >= 0;
  }

 private:
  int fd_ = -1;
  int port_ = 0;
};

TEST_F(KitTextEngineTest, PicturesOfTheHtmlAreNeverLoaded) {
  Listener listener;
  platform::testing::TempDir dir;
  const auto local = dir.path() / "big.png";
  QImage(400, 400, QImage::Format_RGB32).save(QString::fromStdString(local.string()));
  const std::string html = "<img src=\"http://127.0.0.1:" + std::to_string(listener.port()) +
                           "/x.png\"><img src=\"file://" + local.string() +
                           "\" width=400 height=400>";
  const QSizeF size = KitTextEngine::sizeWithMaxWidth(html, 300, font);
  EXPECT_EQ(size, KitTextEngine::sizeWithMaxWidth("", 300, font));
  const AttributedString imported = KitTextEngine::importHtml(html);
  platform::RichLabel label;
  label.setAttributedText(imported);
  label.setFrame(QRectF(0, 0, 300, 400));
  (void)label.renderToImage(1);
  ui.advance(std::chrono::milliseconds(200));
  EXPECT_FALSE(listener.wasContacted());
}

// A label showing the engine's text as the message cells will.
platform::RichLabel* showLabel(platform::View& parent, std::string_view text, const QFont& font,
                               const QPointF& at, double width) {
  auto* label = parent.addSubview(std::make_unique<platform::RichLabel>());
  label->setFont(font);
  label->setNumberOfLines(0);
  label->setLineBreakMode(platform::LineBreakMode::CharWrap);
  label->setAttributedText(KitTextEngine::measuredText(text, font));
  const QSizeF size = KitTextEngine::sizeWithMaxWidth(text, width, font);
  label->setFrame(QRectF(at, size));
  return label;
}

// Bounding box of the pixels that differ from the background, in points.
QRectF inkBox(const QImage& image, double scale) {
  int left = image.width(), top = image.height(), right = -1, bottom = -1;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qAlpha(image.pixel(x, y)) == 0) continue;
      left = std::min(left, x), right = std::max(right, x);
      top = std::min(top, y), bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return QRectF(left / scale, top / scale, (right - left + 1) / scale, (bottom - top + 1) / scale);
}

const char* const kSamples[] = {
    "您好[微笑]，请问有什么可以帮您？",
    "订单 20240508ABC 已发货[强][强]，预计明天送达，请注意查收[OK]",
    ("A long English sentence that wraps across lines without spaces:"
     "https://example.com/path/to/something/really/long"),
    "<b>加粗</b>与&lt;实体&gt;，还有换行<br>第二行[爱心][玫瑰][蛋糕]",
    "[大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑][大笑]",
    "没有表情的[不存在]方括号",
};

const char* const kHtmlSamples[] = {
    // HTML as office programs and editors write it: where its lines sit counts, not only how
    // long they are.
    ("<p>订单：</p><table border=1 cellpadding=4><tr><td>单号</td><td>商品</td><td>状态</td></tr>"
     "<tr><td>1024</td><td>蓝牙耳机</td><td>已发货</td></tr></table>"),
    ("<table border=1><tr><td>外层</td><td><table border=1 cellpadding=2><tr><td>内层一</td>"
     "<td>内层二</td></tr></table></td></tr></table>"),
    "<p>清单：</p><ul><li>第一项说明</li><li>第二项<ol><li>嵌套的一项</li></ol></li></ul>",
    "<p>他说：</p><blockquote>引用的一段话</blockquote>",
    "<p>短</p><p align=right>靠右的一行</p><p align=center>居中的一行</p>",
    "<table border=1 width=200><tr><td width=100>左边</td><td width=100>右边</td></tr></table>",
};

TEST_F(KitTextEngineTest, MeasuredSizeIsWhatTheRichLabelDraws) {
  for (double width : {120.0, 220.0, 260.0}) {
    std::vector<const char*> texts(std::begin(kSamples), std::end(kSamples));
    texts.insert(texts.end(), std::begin(kHtmlSamples), std::end(kHtmlSamples));
    for (const char* text : texts) {
      platform::RichLabel label;
      label.setFont(font);
      label.setNumberOfLines(0);
      label.setLineBreakMode(KitTextEngine::labelStyle(font).lineBreakMode);
      label.setAttributedText(KitTextEngine::measuredText(text, font));
      const QSizeF measured = KitTextEngine::sizeWithMaxWidth(text, width, font);
      EXPECT_EQ(label.sizeThatFits(QSizeF(width, 0)), measured) << text << " @" << width;
      EXPECT_LE(measured.width(), width) << text;
      // Everything drawn lies inside the measured box.
      auto* host = ui.root().addSubview(std::make_unique<platform::View>(
          QRectF(0, 0, measured.width() + 20, measured.height() + 20)));
      auto* shown = showLabel(*host, text, font, QPointF(10, 10), width);
      const QRectF ink = inkBox(host->renderToImage(2), 2);
      EXPECT_TRUE(QRectF(shown->frame()).adjusted(-0.5, -0.5, 0.5, 0.5).contains(ink))
          << text << " @" << width;
      host->removeFromSuperview();
      ui.drain();
      // The same text as the rows build it, its HTML kept: its box holds what it draws too.
      const AttributedString rich = KitTextEngine::messageText(
          text, font, QColor(0x33, 0x33, 0x33), KitTextEngine::lineHeight(font), nullptr);
      const QSizeF richSize =
          KitTextEngine::layoutSize(rich, KitTextEngine::labelStyle(font), width);
      EXPECT_LE(richSize.width(), width) << text;
      auto* richHost = ui.root().addSubview(
          std::make_unique<platform::View>(QRectF(0, 0, width + 20, richSize.height() + 20)));
      auto* richLabel = richHost->addSubview(std::make_unique<platform::RichLabel>());
      richLabel->setFont(font);
      richLabel->setNumberOfLines(0);
      richLabel->setLineBreakMode(KitTextEngine::labelStyle(font).lineBreakMode);
      richLabel->setAttributedText(rich);
      EXPECT_EQ(richLabel->sizeThatFits(QSizeF(width, 0)), richSize) << text << " @" << width;
      // Given the whole width, so that nothing it draws is clipped by its own box.
      richLabel->setFrame(QRectF(10, 10, width, richSize.height()));
      const QRectF richInk = inkBox(richHost->renderToImage(2), 2);
      EXPECT_TRUE(
          QRectF(QPointF(10, 10), richSize).adjusted(-0.5, -0.5, 0.5, 0.5).contains(richInk))
          << "as rows build it: " << text << " @" << width << " ink " << richInk.right();
      richHost->removeFromSuperview();
      ui.drain();
    }
  }
}

// Where a layout draws when nothing clips it, from its origin.
QRectF unclippedInk(const platform::TextLayout& layout) {
  QImage image(1200, static_cast<int>(std::ceil(layout.usedSize().height())) * 2 + 8,
               QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  {
    QPainter painter(&image);
    painter.scale(2, 2);
    layout.draw(painter, QPointF(0, 0));
  }
  return inkBox(image, 2);
}

// A table's own widths hold while they fit the width; past it the table is laid out within
// the width, not drawn past it.
TEST_F(KitTextEngineTest, ATableKeepsItsSetWidthsOnlyWhileTheyFit) {
  const std::string html =
      "<table border=1 width=200><tr><td width=100>左</td><td width=100>右</td></tr></table>";
  const auto laidOut = [&](double width) {
    auto layout = std::make_unique<platform::TextLayout>();
    layout->setText(KitTextEngine::messageText(html, font, QColor(0x33, 0x33, 0x33),
                                               KitTextEngine::lineHeight(font), nullptr));
    layout->setStyle(KitTextEngine::labelStyle(font));
    layout->layout(width);
    return layout;
  };
  const double natural = laidOut(0)->usedSize().width();
  EXPECT_GE(natural, 200);
  for (double width : {natural, 260.0, natural - 1, 120.0, 60.0}) {
    const auto layout = laidOut(width);
    const double used = layout->usedSize().width();
    EXPECT_EQ(used, std::min(natural, width)) << width;
    EXPECT_LE(unclippedInk(*layout).right(), used + 0.5) << width;
  }
  // Laid out again wider, the same layout has its widths back.
  const auto layout = laidOut(120);
  layout->layout(260);
  EXPECT_EQ(layout->usedSize().width(), natural);
}

// A paragraph aligned its own way is drawn where the whole width puts it: the label reaches
// as far as that, and shows it. A label aligned as its paragraphs are keeps its natural width.
TEST_F(KitTextEngineTest, AParagraphAlignedItsOwnWayIsMeasuredWhereItIsDrawn) {
  const struct {
    platform::TextAlignment label;
    platform::TextAlignment paragraph;
    bool wholeWidth;
  } cases[] = {
      {platform::TextAlignment::Left, platform::TextAlignment::Right, true},
      {platform::TextAlignment::Left, platform::TextAlignment::Center, true},
      {platform::TextAlignment::Center, platform::TextAlignment::Center, false},
      {platform::TextAlignment::Right, platform::TextAlignment::Right, false},
      {platform::TextAlignment::Left, platform::TextAlignment::Left, false},
  };
  const double width = 240;
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.label) * 10 + static_cast<int>(c.paragraph));
    platform::TextAttributes look;
    look.font = font;
    look.foregroundColor = QColor(0x33, 0x33, 0x33);
    AttributedString text(QStringLiteral("第一段\n另起的第二段"), look);
    platform::ParagraphStyle paragraph;
    paragraph.alignment = c.paragraph;
    text.setParagraphStyle({4, 6}, paragraph);
    auto* host =
        ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, width + 20, 100)));
    const auto labelOf = [&](platform::RichLabel& label) {
      label.setFont(font);
      label.setNumberOfLines(0);
      label.setTextAlignment(c.label);
      label.setAttributedText(text);
    };
    platform::RichLabel unbounded;
    labelOf(unbounded);
    const double natural = unbounded.sizeThatFits(QSizeF(0, 0)).width();
    // Measured at the width, as a row measures it before it is drawn.
    auto* label = host->addSubview(std::make_unique<platform::RichLabel>());
    labelOf(*label);
    const QSizeF size = label->sizeThatFits(QSizeF(width, 0));
    if (c.wholeWidth) {
      // To the right edge of the aligned paragraph: all of it for a right one.
      EXPECT_GT(size.width(), natural);
      EXPECT_LE(size.width(), width);
      if (c.paragraph == platform::TextAlignment::Right) {
        EXPECT_EQ(size.width(), width);
      }
    } else {
      EXPECT_EQ(size.width(), natural);
    }
    label->setFrame(QRectF(QPointF(10, 10), size));
    const double lineHeight = size.height() / 2;
    // Each paragraph shows, inside the box.
    const QImage image = host->renderToImage(2);
    for (int line = 0; line < 2; ++line) {
      const QRectF ink =
          test::inkIn(image, QRectF(0, 10 + line * lineHeight, width + 20, lineHeight));
      EXPECT_GT(ink.width(), 30) << "line " << line;
      EXPECT_TRUE(label->frame().adjusted(-0.5, -0.5, 0.5, 0.5).contains(ink)) << line;
    }
    host->removeFromSuperview();
    ui.drain();
  }
}

TEST_F(KitTextEngineTest, PlainTextSizesWrapByWordsOrRunOnOneLine) {
  const QSizeF one = KitTextEngine::plainTextSize("hello", font, 0);
  EXPECT_GT(one.width(), 0);
  EXPECT_EQ(kit::stringext::contentWidthWithFont("hello hello", font, 20),
            KitTextEngine::plainTextSize("hello hello", font, 0).width());
  const double narrow =
      kit::stringext::contentHeightWithFont("hello hello hello", font, one.width() + 4);
  EXPECT_EQ(narrow, 3 * one.height());
  // Codes are not pictures in plain measuring.
  EXPECT_GT(kit::stringext::contentWidthWithFont("[微笑]", font, 20),
            KitTextEngine::sizeWithMaxWidth("[微笑]", 1000, font).width());
  EXPECT_EQ(kit::stringext::sizeWithMaxWidth("[微笑]", 1000, font),
            KitTextEngine::sizeWithMaxWidth("[微笑]", 1000, font));
}

TEST_F(KitTextEngineTest, TheSimpleBuilderColoursTextAndPlacesOnePicturePerCode) {
  const QColor grey(0x99, 0x99, 0x99);
  const AttributedString s =
      NoxFaceManager::transferMessageString("撤回了[微笑]和[微笑]，<b>[无]</b>", font, grey, 20);
  EXPECT_EQ(s.string(), QStringLiteral("撤回了\uFFFC和\uFFFC，<b>[无]</b>"));
  const auto pictures = s.attachments();
  ASSERT_EQ(pictures.size(), 2u);
  EXPECT_EQ(pictures[0].first, 3u);
  EXPECT_EQ(pictures[1].first, 5u);
  for (const auto& [at, picture] : pictures) {
    EXPECT_EQ(picture->bounds.size(), QSizeF(20, 20));
    EXPECT_EQ(picture->alignment, platform::TextAttachment::Alignment::Bottom);
  }
  EXPECT_EQ(s.attributesAt(0).foregroundColor, grey);
  EXPECT_EQ(s.attributesAt(s.length() - 1).foregroundColor, grey);
  EXPECT_EQ(s.attributesAt(0).font->family(), font.family());
}

TEST_F(KitTextEngineTest, ACatalogueNamingOneCodeTwiceStillGivesOnePicturePerCode) {
  platform::testing::TempDir dir;
  const auto bundle = dir.path() / "OvraClient.bundle";
  std::filesystem::create_directories(bundle);
  std::ofstream(bundle / "osNormal_face.plist")
      << "<plist><array>"
         "<dict><key>face_name</key><string>[a]</string><key>code</key><string>1</string></dict>"
         "<dict><key>face_name</key><string>[a]</string><key>code</key><string>2</string></dict>"
         "</array></plist>";
  // The kit's own bundle comes back for the tests after this one.
  const char* kept = std::getenv("OVRA_RESOURCE_DIR");
  const std::string bundleDir = kept ? kept : "";
  struct Restore {
    const char* had;
    const std::string& dir;
    ~Restore() {
      if (had) {
        ::setenv("OVRA_RESOURCE_DIR", dir.c_str(), 1);
      } else {
        ::unsetenv("OVRA_RESOURCE_DIR");
      }
      NoxFaceManager::resetForTesting();
    }
  } restore{kept, bundleDir};
  ::setenv("OVRA_RESOURCE_DIR", dir.path().c_str(), 1);
  NoxFaceManager::resetForTesting();
  const AttributedString shown = KitTextEngine::measuredText("x[a]yz[a]w", font);
  EXPECT_EQ(shown.string(), QStringLiteral("x\uFFFCyz\uFFFCw"));
  // Without a picture in the bundle, the square keeps its place.
  ASSERT_EQ(shown.attachments().size(), 2u);
  EXPECT_TRUE(shown.attachments()[0].second->image.isNull());
  EXPECT_EQ(shown.attachments()[0].second->bounds.size(), QSizeF(line, line));
}

// Records the router events the highlights raise.
class EventSink : public platform::View {
 public:
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo) override {
    const auto* content = userInfo.at("content").get<std::string>();
    events.push_back(name + ":" + (content ? *content : std::string()));
  }
  std::vector<std::string> events;
};

// "<event>:<tapped text>" for each tappable run of text, in order.
std::vector<std::string> tappedRuns(const char* text, const QFont& font, double line) {
  auto target = std::make_shared<KitTextTapTarget>();
  EventSink sink;
  target->setView(&sink);
  const AttributedString s = KitTextEngine::messageText(text, font, Qt::black, line, target);
  for (const auto& [range, highlight] : s.highlights()) {
    highlight->tapAction(range, s.substring(range).string());
  }
  return sink.events;
}

// Only links, order numbers and phone numbers are tappable, each whole and as its own kind:
// words, e-mail addresses and digits glued to a longer number are text.
TEST_F(KitTextEngineTest, OnlyLinksOrderAndPhoneNumbersAreHighlightedEachWhole) {
  const std::string url(LumvoRouterClickEventUrl), order(LumvoRouterClickEventOrderNumber),
      phone(LumvoRouterClickEventPhone);
  struct Case {
    const char* text;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      // Words of any length are text, in English and beside Chinese.
      {"hello, where is my order? Thanks", {}},
      {"请核对您的order号码和address", {}},
      {"Please check the status", {}},
      // Links: with a scheme (any case), from "www.", an IPv4 address; a bare domain is text.
      {"看 https://example.com/o/1?id=2 吧", {url + ":https://example.com/o/1?id=2"}},
      {"http://shop.example.cn:8080/a", {url + ":http://shop.example.cn:8080/a"}},
      {"HTTPS://EXAMPLE.COM/A", {url + ":HTTPS://EXAMPLE.COM/A"}},
      {"www.example.com/help", {url + ":www.example.com/help"}},
      {"ftp://files.example.org/x", {url + ":ftp://files.example.org/x"}},
      {"192.168.1.10:80", {url + ":192.168.1.10:80"}},
      {"example.com", {}},
      // E-mail addresses are text, digits in them too.
      {"发邮件到 service@example.com 或 kefu2024@qq.com", {}},
      {"13800138000@163.com", {}},
      // Order numbers hold a digit.
      {"订单号A20251215001请查收", {order + ":A20251215001"}},
      {"20251215ABC", {order + ":20251215ABC"}},
      // Phone numbers, whole: mobiles, landlines with three- and four-digit area codes.
      {"0755-12345678", {phone + ":0755-12345678"}},
      {"0755-1234567", {phone + ":0755-1234567"}},
      {"010-12345678", {phone + ":010-12345678"}},
      {"13800138000", {phone + ":13800138000"}},
      {"电话0755-12345678，谢谢", {phone + ":0755-12345678"}},
      {"请拨 021-87654321 或 13912345678。", {phone + ":021-87654321", phone + ":13912345678"}},
      {"座机0571-88886666转分机", {phone + ":0571-88886666"}},
      {"手机 159 1234 5678", {}},  // spaced groups are not one number
      // A longer run of digits is one run, never a phone number cut out of it.
      {"+8613800138000", {phone + ":8613800138000"}},
      {"138001380001", {phone + ":138001380001"}},
      {"0755-123456789", {phone + ":123456789"}},
      // A number ending a paragraph is tapped without the paragraph's end.
      {"<p>电话 13912345678</p><div>订单A2024</div><p>再见</p>",
       {phone + ":13912345678", order + ":A2024"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(tappedRuns(c.text, font, line), c.runs);
  }
  // No highlight of a number stops before a digit.
  auto target = std::make_shared<KitTextTapTarget>();
  for (const char* text : {"0755-123456789", "010-123456789", "138001380001", "0755-12345678901"}) {
    SCOPED_TRACE(text);
    const AttributedString s = KitTextEngine::messageText(text, font, Qt::black, line, target);
    for (const auto& [range, highlight] : s.highlights()) {
      EXPECT_TRUE(range.end() >= s.length() || !s.string().at(qsizetype(range.end())).isDigit())
          << s.substring(range).string().toStdString();
    }
  }
}

TEST_F(KitTextEngineTest, LinesBreakBetweenIdeographsButNeverInsideAWordOrBeforeClosingMarks) {
  const char* texts[] = {
      "您可以在“我的订单”里查看物流信息，也可以直接回复单号A20251215001。",
      "请核对您的order号码和收货地址，我们会尽快处理。谢谢您的耐心等待！",
      "客服电话13800138000，工作时间九点到六点。他说：“好的，马上处理。”",
      "Please check the order status in the app, 或者直接回复“人工”[微笑]。",
      "您好，订单已发货[微笑]，详情见订单页[爱心]。请查收[微笑]！有问题随时联系我们[OK]，谢谢",
  };
  const auto inWord = [](QChar c) { return c.isDigit() || (c.unicode() < 0x80 && c.isLetter()); };
  const QString closing = QStringLiteral("。，、；：？！”’）》」』】");
  auto target = std::make_shared<KitTextTapTarget>();
  for (const char* text : texts) {
    bool brokeBetweenIdeographs = false;
    for (double width = 100; width <= 330; width += 3) {
      SCOPED_TRACE(std::string(text) + " @" + std::to_string(width));
      platform::TextLayout layout;
      layout.setText(KitTextEngine::messageText(text, font, Qt::black, line, target));
      layout.setStyle(KitTextEngine::labelStyle(font));
      layout.layout(width);
      EXPECT_LE(layout.usedSize().width(), width);
      const QString shown = layout.text().string();
      const auto lines = layout.lineRanges();
      for (std::size_t i = 1; i < lines.size(); ++i) {
        const auto at = static_cast<qsizetype>(lines[i].location);
        const QChar before = shown.at(at - 1), after = shown.at(at);
        if (inWord(before) && inWord(after)) {
          // Only a word longer than the line may be split.
          qsizetype from = at, to = at;
          while (from > 0 && inWord(shown.at(from - 1))) --from;
          while (to < shown.size() && inWord(shown.at(to))) ++to;
          EXPECT_GT(QFontMetricsF(font).horizontalAdvance(shown.mid(from, to - from)), width)
              << shown.left(at).toStdString() << "|" << shown.mid(at).toStdString();
        }
        if (closing.contains(after)) {
          // Only where the mark and the word before it could not share a line at all.
          qsizetype from = at - 1;
          while (from > 0 && inWord(shown.at(from - 1)) && inWord(shown.at(from))) --from;
          EXPECT_GT(QFontMetricsF(font).horizontalAdvance(shown.mid(from, at + 1 - from)), width)
              << shown.mid(at).toStdString();
        }
        if (before.script() == QChar::Script_Han && after.script() == QChar::Script_Han) {
          brokeBetweenIdeographs = true;
        }
      }
    }
    EXPECT_TRUE(brokeBetweenIdeographs) << text;
  }
  // A word longer than a line still breaks, inside the width.
  platform::TextLayout layout;
  layout.setText(KitTextEngine::messageText("编号ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789ABCDEFGHIJ",
                                            font, Qt::black, line, target));
  layout.setStyle(KitTextEngine::labelStyle(font));
  layout.layout(150);
  EXPECT_GE(layout.lineCount(), 3);
  EXPECT_LE(layout.usedSize().width(), 150);
}

using test::inkIn;

// Emoji typed from the keyboard are drawn from the colour font; on a line with the kit's emoji
// pictures they take the same square: as high, on the same middle.
TEST_F(KitTextEngineTest, FontEmojiMatchThePicturesOnTheirLine) {
  auto target = std::make_shared<KitTextTapTarget>();
  const AttributedString text = KitTextEngine::messageText("好\U0001F600[微笑]\U0001F44D[大笑]的",
                                                           font, Qt::black, line, target);
  ASSERT_EQ(text.attachments().size(), 2u);
  auto* host = ui.root().addSubview(std::make_unique<platform::View>(QRectF(0, 0, 375, 120)));
  host->setBackgroundColor(Qt::white);
  auto* label = host->addSubview(std::make_unique<platform::RichLabel>(QRectF(20, 40, 300, 40)));
  label->setAttributedText(text);
  label->setLineBreakMode(KitTextEngine::labelStyle(font).lineBreakMode);
  const QImage shot = host->renderToImage(2);
  const auto box = [&](std::size_t at) {
    const auto rects = label->glyphRectsForRange({at, at == 1 || at == 4 ? 2u : 1u});
    EXPECT_EQ(rects.size(), 1u);
    return rects.empty() ? QRectF()
                         : inkIn(shot, label->convertRectTo(rects[0], host).adjusted(0, -6, 0, 6));
  };
  // "好", then 😀 (two units), a picture, 👍 (two units), a picture.
  const QRectF grin = box(1), smile = box(3), thumb = box(4), laugh = box(6);
  for (const QRectF& font : {grin, thumb}) {
    for (const QRectF& picture : {smile, laugh}) {
      EXPECT_NEAR(font.height(), picture.height(), 1.5) << "as high";
      EXPECT_NEAR(font.center().y(), picture.center().y(), 1.5) << "on the same middle";
    }
  }
  ASSERT_TRUE(shot.save(test::screenPath("text", "font-and-picture-emoji")));
  host->removeFromSuperview();
}

// Every text the engine gives typed emoji the look in lays them out in the stand-in of the
// colour face, which Qt measures without decoding a picture per glyph: a row's text with its
// final font and without it (the survey invitation's), and the text a row is measured by.
TEST_F(KitTextEngineTest, TypedEmojiAreLaidOutInTheStandInOnEveryPath) {
  ASSERT_TRUE(platform::EmojiLayoutFace::isStandIn());
  const std::string text =
      "好\U0001F600[微笑]\U0001F468\u200D\U0001F469\u200D\U0001F467的\U0001F44D";
  auto target = std::make_shared<KitTextTapTarget>();
  struct Case {
    const char* path;
    AttributedString made;
  };
  const Case cases[] = {
      {"row text", KitTextEngine::messageText(text, font, Qt::black, line, target)},
      {"row text without the final font",
       KitTextEngine::messageText(text, font, Qt::black, line, target, false)},
      {"measure", KitTextEngine::measuredText(text, font)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto runs = platform::emojitext::emojiRuns(c.made.string());
    ASSERT_EQ(runs.size(), 3u);
    for (const platform::TextRange& run : runs) {
      const auto face = c.made.attributesAt(run.location).font;
      ASSERT_TRUE(face);
      EXPECT_EQ(face->family(), platform::EmojiLayoutFace::family()) << run.location;
    }
  }
}

TEST_F(KitTextEngineTest, Screenshot) {
  ui.root().setBackgroundColor(QColor(0xF3, 0xF4, 0xF6));
  auto* outlines = ui.root().addSubview(std::make_unique<test::OutlineView>(ui.root().bounds()));
  double y = 60;
  const double widths[] = {240, 260, 200, 250, 300, 180};
  int i = 0;
  for (const char* text : kSamples) {
    const double width = widths[i++];
    auto* label = showLabel(ui.root(), text, font, QPointF(20, y), width);
    // The allowed width in blue, the measured box in red.
    outlines->addOutline(QRectF(19.5, y - 0.5, width + 1, label->frame().height() + 1),
                         QColor(0x3C, 0x8C, 0xFF));
    outlines->addOutline(label->frame().adjusted(-0.5, -0.5, 0.5, 0.5), Qt::red);
    y += label->frame().height() + 28;
  }
  ui.root().bringSubviewToFront(outlines);
  ui.layout();
  EXPECT_TRUE(ui.savePng(test::screenPath("text", "emoji-measure")));
}

}  // namespace
}  // namespace ovra
