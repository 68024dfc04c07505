// The editor toolbox's small pieces: named timers on the virtual clock (refusals, one-shot
// forgetting its name, names never reused, asynchronous ticks that never overlap), the one-record
// user defaults, text measuring, the corner path, lenient dictionary reads, scroll-view edges and
// hex colours.
#include <gtest/gtest.h>

#include <QColor>
#include <QFont>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivExtensions.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivMethod.h"
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivTimer.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ScrollView.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using std::chrono::milliseconds;

TEST(QivTimerTest, RefusesBadTimersRunsOnTheClockAndNeverReusesANameWhileOneRuns) {
  test::UiTestDriver ui;
  EXPECT_FALSE(QivTimer::execTask({}, 0, 1, false, false));
  EXPECT_FALSE(QivTimer::execTask([] {}, -1, 1, false, false));
  EXPECT_FALSE(QivTimer::execTask([] {}, 0, 0, true, false));

  int once = 0, repeated = 0;
  const auto oneShot = QivTimer::execTask([&] { ++once; }, 0.5, 0, false, false);
  const auto repeating = QivTimer::execTask([&] { ++repeated; }, 0, 0.25, true, false);
  ASSERT_TRUE(oneShot && repeating);
  EXPECT_NE(*oneShot, *repeating);
  ui.advance(milliseconds(400));
  EXPECT_EQ(once, 0);
  ui.advance(milliseconds(200));
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(QivTimer::isRunning(*oneShot)) << "a one-shot timer forgets its name";
  EXPECT_EQ(repeated, 3);  // at 0, 0.25 and 0.5 s
  // A new timer after the one-shot ended must not take the running one's name.
  const auto later = QivTimer::execTask([] {}, 10, 0, false, false);
  ASSERT_TRUE(later);
  EXPECT_NE(*later, *repeating);
  EXPECT_NE(*later, *oneShot);
  QivTimer::cancelTask(*repeating);
  QivTimer::cancelTask(*later);
  QivTimer::cancelTask("");
  ui.advance(milliseconds(1000));
  EXPECT_EQ(repeated, 3);
}

// An asynchronous timer whose task outlasts its interval: the ticks that come meanwhile wait
// for the running one and merge into one run, never a second run beside it.
TEST(QivTimerTest, TicksOfOneAsynchronousTimerNeverOverlap) {
  test::UiTestDriver ui;
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0, most = 0, runs = 0;
  bool release = false;
  const auto name = QivTimer::execTask(
      [&] {
        std::unique_lock lock(mutex);
        most = std::max(most, ++inside);
        ++runs;
        changed.notify_all();
        // The first run holds on until the test lets it go, or until a second run came in
        // beside it (the fault; the bound only ends the wait then).
        changed.wait_for(lock, std::chrono::seconds(2), [&] { return release || inside > 1; });
        --inside;
      },
      0, 0.1, true, true);
  ASSERT_TRUE(name);
  ui.advance(milliseconds(1));
  {
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(30), [&] { return runs == 1; }));
  }
  ui.advance(milliseconds(450));  // four more ticks while the first run holds on
  {
    std::unique_lock lock(mutex);
    changed.wait_for(lock, std::chrono::seconds(2), [&] { return inside > 1; });
    release = true;
    changed.notify_all();
  }
  ASSERT_TRUE(ui.settle());
  QivTimer::cancelTask(*name);
  ASSERT_TRUE(ui.settle());
  std::lock_guard lock(mutex);
  EXPECT_EQ(most, 1);
  EXPECT_EQ(runs, 2) << "the ticks that came while it ran make one more run";
}

TEST(QivMethodTest, TheRecordHoldsOnlyTheLastKey) {
  platform::testing::TempDir dir;
  platform::UserDefaults::resetForTesting(dir.path() / "defaults.json");
  QivMethod::userDefaultsSetObject("a", "A");
  EXPECT_EQ(QivMethod::userDefaultsObjectForKey("A").value_or(nullptr), "a");
  QivMethod::userDefaultsSetObject(2, "B");
  EXPECT_FALSE(QivMethod::userDefaultsObjectForKey("A"));
  EXPECT_EQ(QivMethod::userDefaultsObjectForKey("B").value_or(nullptr), 2);
  platform::UserDefaults::resetForTesting();
}

TEST(QivMethodTest, MeasuringAndTheCornerPath) {
  test::UiTestDriver::ensureApplication();
  const QFont font = platform::FontAliases::shared().systemFont(15);
  EXPECT_EQ(QivMethod::sizeFromText(std::nullopt, font, {200, 100}), QSizeF(0, 0));
  EXPECT_EQ(QivMethod::sizeFromText(QString(" \n "), font, {200, 100}), QSizeF(0, 0));
  const QSizeF one = QivMethod::sizeFromText(QString("你好"), font, {200, 1000});
  EXPECT_GT(one.width(), 0);
  EXPECT_EQ(one.width(), std::ceil(one.width()));
  const QSizeF wrapped =
      QivMethod::sizeFromText(QString("很长的一段文字，会折成好几行来显示"), font, {60, 1000});
  EXPECT_LE(wrapped.width(), 60);
  EXPECT_GT(wrapped.height(), one.height());

  const QPainterPath path =
      QivMethod::cornerPathCreateWithRoundedRect(QRectF(0, 0, 100, 60), {20, 0, 0, 10});
  EXPECT_FALSE(path.contains(QPointF(2, 2))) << "the round top left corner is cut";
  EXPECT_TRUE(path.contains(QPointF(99, 1))) << "the square top right corner stays";
  EXPECT_FALSE(path.contains(QPointF(99, 59))) << "the round bottom right corner is cut";
  EXPECT_TRUE(path.contains(QPointF(1, 59))) << "the square bottom left corner stays";
  EXPECT_TRUE(path.contains(QPointF(50, 30)));
}

TEST(QivExtensionsTest, DictionaryScrollAndColourHelpers) {
  const nlohmann::json dict = {{"n", 12}, {"s", "x"}, {"a", {1, 2}}, {"d", {{"k", 1}}}};
  struct Case {
    const char* key;
    std::string text;
  };
  for (const Case& c : {Case{"n", "12"}, Case{"s", "x"}, Case{"a", ""}, Case{"none", ""}}) {
    EXPECT_EQ(qivdict::decodeStringFormDictWithKey(dict, c.key), c.text) << c.key;
  }
  EXPECT_EQ(qivdict::decodeStringFormDictWithKey(nlohmann::json::array(), "n"), "");
  EXPECT_EQ(qivdict::decodeArrayFormDictWithKey(dict, "a").size(), 2u);
  EXPECT_TRUE(qivdict::decodeArrayFormDictWithKey(dict, "s").empty());
  EXPECT_TRUE(qivdict::decodeDictionaryFormDictWithKey(dict, "a").is_object());

  test::UiTestDriver ui;
  auto* scroll =
      ui.root().addSubview(std::make_unique<platform::ScrollView>(QRectF(0, 0, 100, 200)));
  scroll->setContentSize(QSizeF(100, 150));
  EXPECT_EQ(qivscroll::maxContentOffsetY(*scroll), 0);
  EXPECT_TRUE(qivscroll::isTop(*scroll) && qivscroll::isBottom(*scroll));
  scroll->setContentSize(QSizeF(100, 500));
  EXPECT_EQ(qivscroll::maxContentOffsetY(*scroll), 300);
  scroll->setContentOffset(QPointF(0, 299.6));
  EXPECT_TRUE(qivscroll::isBottom(*scroll));
  EXPECT_FALSE(qivscroll::isTop(*scroll));
  qivscroll::scrollToTopWithAnimated(*scroll, false);
  EXPECT_TRUE(qivscroll::isTop(*scroll));

  const QColor c = qivcolor::colorWithHex(0xFD524F, 1);
  EXPECT_EQ(c.red(), 253);
  EXPECT_EQ(c.green(), 82);
  EXPECT_EQ(c.blue(), 79);
  EXPECT_EQ(qivcolor::hexValueWithColor(c), 0xFD524Fu);
  const QColor grey = QColor::fromHsvF(0, 0, 0.5);
  EXPECT_FALSE(qivcolor::rgbaValueWithColor(grey));
  EXPECT_EQ(qivcolor::hexValueWithColor(grey), 0u);
}

}  // namespace
}  // namespace ovra
