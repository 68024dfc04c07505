/*
 * Checks how tags are laid out as chips and how taps find them. The layout cases pass tags, a
 * config and a width to static calls, so they need the application for font metrics but no view.
 * The tap case places a real view under the driver's root and aims at the frames that view
 * reports.
 */
#include "platform/ui/TagCloudView.h"

#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <cmath>
#include <vector>

#include "platform/ui/FontAliases.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using test::UiTestDriver;

TagCloudView::Config config() {
  TagCloudView::Config c;
  c.horizontalSpacing = 8;
  c.verticalSpacing = 8;
  c.contentInsets = EdgeInsets{8, 0, 8, 0};
  return c;
}

TagCloudView::Tag tag(const QString& text) {
  TagCloudView::Tag t;
  t.text = text;
  t.style.font = FontAliases::shared().font("PingFangSC-Regular", 12);
  // The attachment repeats the text, so a tap handler's result can be compared with the tag's
  // label.
  t.attachment = text.toStdString();
  return t;
}

// The font height is rounded up before the padding is added: 16.4 would give 17 + 8 = 25.
double chipHeight() {
  return std::ceil(QFontMetricsF(FontAliases::shared().font("PingFangSC-Regular", 12)).height()) +
         8;
}

TEST(TagCloudView, TagsFlowIntoLinesWithinTheInsets) {
  UiTestDriver::ensureApplication();
  const std::vector<TagCloudView::Tag> tags = {tag("物流"), tag("退货"), tag("发票怎么开"),
                                               tag("人工客服")};
  const double h = chipHeight();
  struct Case {
    double width;
    int lines;
  };
  // At 10 even the 16 of side padding does not fit, so each chip takes its own line: 8 + 4h + 3 *
  // 8 + 8 = 4h + 40.
  for (const Case& c : {Case{1000, 1}, Case{10, 4}}) {
    const auto frames = TagCloudView::tagFrames(tags, config(), c.width);
    ASSERT_EQ(frames.size(), tags.size());
    EXPECT_DOUBLE_EQ(frames.front().topLeft().y(), 8);
    EXPECT_DOUBLE_EQ(frames.front().x(), 0);
    for (const QRectF& f : frames) EXPECT_LE(f.right(), std::max(c.width, f.width()));
    EXPECT_DOUBLE_EQ(TagCloudView::contentHeight(tags, config(), c.width),
                     8 + c.lines * h + (c.lines - 1) * 8 + 8)
        << c.width;
  }
  // A narrow line keeps each chip within the width.
  for (const QRectF& f : TagCloudView::tagFrames(tags, config(), 30)) EXPECT_LE(f.width(), 30);
}

TEST(TagCloudView, NoTagsNeedNoRoomAndSpacingSeparatesChips) {
  UiTestDriver::ensureApplication();
  // With no tags the insets are dropped too: 0, not 8 + 8.
  EXPECT_EQ(TagCloudView::contentHeight({}, config(), 300), 0);
  const auto frames = TagCloudView::tagFrames({tag("a"), tag("b")}, config(), 300);
  EXPECT_DOUBLE_EQ(frames[1].x(), frames[0].right() + 8);
  EXPECT_DOUBLE_EQ(frames[0].width(),
                   std::ceil(QFontMetricsF(FontAliases::shared().font("PingFangSC-Regular", 12))
                                 .horizontalAdvance("a")) +
                       16);
}

TEST(TagCloudView, ATapReportsTheTagUnderTheFingerWhileSelectionIsOn) {
  UiTestDriver ui;
  auto* cloud = ui.root().addSubview(std::make_unique<TagCloudView>(config()));
  cloud->setFrame(QRectF(10, 100, 300, 100));
  cloud->setTags({tag("物流"), tag("退货")});
  std::vector<std::string> tapped;
  cloud->onTagTapped = [&](int, const TagCloudView::Tag& t) { tapped.push_back(t.attachment); };
  const QRectF second = cloud->tagFrames()[1];
  // Chip frames are relative to the view, so its origin is added to get a root point.
  ui.tap(QPointF(10, 100) + second.center());
  ui.advance(std::chrono::milliseconds(400));
  ui.tap(QPointF(10 + 295, 100 + 90));  // empty space
  ui.advance(std::chrono::milliseconds(400));
  TagCloudView::Config off = config();
  off.selectionEnabled = false;
  cloud->setConfig(off);
  ui.tap(QPointF(10, 100) + second.center());
  ui.advance(std::chrono::milliseconds(400));
  // A single entry shows that the empty-space tap and the tap with selection off both reported
  // nothing.
  EXPECT_EQ(tapped, std::vector<std::string>{"退货"});
}

}  // namespace
}  // namespace ovra::platform
