// The text HUD: where it sits, that touches pass through it, that other threads hand it to
// the main queue, and that several texts stack and each goes after its own two seconds.
#include "OvraClientKit/Category/KoxShowError.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Hud.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
namespace hud = kit::showerror;

// Steps the UI clock by hand and reads how many text bubbles are up, where they sit and how opaque
// they are at chosen moments. The fixture covers the root with a button that counts taps and lays
// a label on top, so each test shows its bubbles over ordinary content. Every check depends on the
// time advanced so far in its test, so adding or changing one ui.advance shifts what all later
// checks see.
class KoxShowErrorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ui.root().setBackgroundColor(QColor(245, 245, 245));
    button = ui.root().addSubview(std::make_unique<platform::Button>(QRectF(0, 0, 375, 812)));
    button->addTarget(platform::kControlEventTouchUpInside, [this](platform::Control&) { ++taps; });
    auto* label = ui.root().addSubview(std::make_unique<platform::Label>(QRectF(20, 120, 335, 30)));
    label->setText(QStringLiteral("聊天内容在提示下面"));
  }
  test::UiTestDriver ui;
  // Not owned here: the root view took the unique_ptr, so this is valid only while ui keeps that
  // view.
  platform::Button* button = nullptr;
  int taps = 0;
};

TEST_F(KoxShowErrorTest, TheBubbleSitsAQuarterBelowTheCentreAndLetsTouchesThrough) {
  hud::kox_showMBErrorView("当前网络不畅通");
  platform::View* shown = nullptr;
  ASSERT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  for (platform::View* v : ui.root().subviews()) {
    // The fixture's label, 30 high, passes this filter too. The loop keeps the last match, which
    // is the bubble because it was added after the label; stopping at the first match would pick
    // the label.
    if (v != button && v->frame().height() < 100) shown = v;
  }
  ASSERT_NE(shown, nullptr);
  const QSizeF screen = platform::ScreenProfile::main().size();
  EXPECT_DOUBLE_EQ(shown->center().x(), screen.width() / 2);
  // Three quarters of the way down: a height of 812 gives 406 + 203 = 609, well clear of the label
  // at 120 to 150.
  EXPECT_DOUBLE_EQ(shown->center().y(), screen.height() / 2 + screen.height() / 4);
  EXPECT_FALSE(shown->isUserInteractionEnabled());
  // It fades in over 0.3 s.
  EXPECT_LT(shown->presentationAlpha(), 0.1);
  ui.advance(150ms);
  // Loose bounds on purpose: halfway through, they show that the fade is under way without fixing
  // its curve.
  EXPECT_GT(shown->presentationAlpha(), 0.2);
  EXPECT_LT(shown->presentationAlpha(), 0.8);
  ui.advance(150ms);
  EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 1.0);
  ui.saveScreenshot("hud", "text");
  const QImage shot = ui.render();
  const double scale = platform::ScreenProfile::main().scale();
  // Frames are in points and the image in device pixels, hence the scale. Three points inside the
  // left edge the fill is expected, not a glyph.
  EXPECT_EQ(shot.pixelColor(static_cast<int>((shown->frame().left() + 3) * scale),
                            static_cast<int>(shown->center().y() * scale)),
            QColor(51, 51, 51))
      << "the bubble is drawn";
  ui.tap(shown->center());
  EXPECT_EQ(taps, 1) << "the screen under the bubble gets the touch";
  // Two seconds after it was shown it starts to fade out, and leaves once faded.
  ui.advance(1699ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_DOUBLE_EQ(shown->presentationAlpha(), 1.0);
  ui.advance(151ms);
  // At 300 + 1699 + 151 = 2150 ms the bubble is mid-fade and still counted. This must be an
  // ASSERT, since the next lines read through shown, which may be gone once the bubble has left.
  ASSERT_EQ(platform::Hud::visibleCount(&ui.root()), 1);
  EXPECT_LT(shown->presentationAlpha(), 0.8);
  EXPECT_GT(shown->presentationAlpha(), 0.2);
  ui.advance(151ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

TEST_F(KoxShowErrorTest, OtherThreadsAndEmptyTextsStackAndEachLeavesOnItsOwn) {
  hud::kox_showMBErrorView(std::nullopt);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1) << "an empty text still shows a bubble";
  hud::kox_showMBErrorView("请输入您要咨询的问题，客服马上为您解答");
  ui.advance(500ms);
  std::thread worker([] { hud::kox_showMBErrorView("来自后台的提示"); });
  worker.join();
  // The join guarantees that the worker's call has returned, so a count still at 2 means the
  // bubble is waiting on the main queue until drain runs it.
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 2) << "not shown off the main thread";
  ui.drain();
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 3);
  std::vector<QRectF> frames;
  for (platform::View* v : ui.root().subviews()) {
    // Bubbles are told apart by their fill colour. The frames are copied, so the later checks
    // don't depend on the views.
    if (v->backgroundColor() == QColor(51, 51, 51)) frames.push_back(v->frame());
  }
  ASSERT_EQ(frames.size(), 3u);
  for (std::size_t i = 0; i < frames.size(); ++i) {
    for (std::size_t j = i + 1; j < frames.size(); ++j) {
      EXPECT_FALSE(frames[i].intersects(frames[j])) << "a later text stands above, not over";
    }
  }
  // Once the last one has faded in, all three are drawn whole.
  ui.advance(300ms);
  for (platform::View* v : ui.root().subviews()) {
    if (v->backgroundColor() == QColor(51, 51, 51)) {
      EXPECT_DOUBLE_EQ(v->presentationAlpha(), 1.0);
    }
  }
  const QImage shot = ui.render();
  const double scale = platform::ScreenProfile::main().scale();
  for (const QRectF& f : frames) {
    EXPECT_EQ(shot.pixelColor(static_cast<int>((f.left() + 3) * scale),
                              static_cast<int>(f.center().y() * scale)),
              QColor(51, 51, 51))
        << "each bubble is drawn";
  }
  ui.saveScreenshot("hud", "stacked");
  // Now 500 + 300 + 1501 = 2301 ms: the first two, shown at 0, have held and faded, while the
  // third, shown at 500, is only 1801 ms old. The next 500 ms bring it to 2301 as well.
  ui.advance(1501ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 1) << "the two earlier ones are gone";
  ui.advance(500ms);
  EXPECT_EQ(platform::Hud::visibleCount(&ui.root()), 0);
}

}  // namespace
}  // namespace ovra
