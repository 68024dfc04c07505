// Local banners: pending until their interval passed on the clock, then delivered to
// observers with the badge applied; bad requests refused with a reason.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/ui/Application.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra::platform {
namespace {

using namespace std::chrono_literals;

// Adds requests to the shared notification center and moves the driver's clock to see when they
// are delivered and with what. A request stays pending for its interval, then moves to the
// delivered list, reaches the observers and sets its badge if it has one. The completion given to
// add runs later from the queue, with an empty string for success or a reason for a refusal, so
// tests drain before reading it. The center and the badge number outlive a test, so the fixture
// resets both before and after.
LocalNotificationRequest request(const std::string& id, Duration interval,
                                 std::optional<int> badge = std::nullopt) {
  LocalNotificationRequest r;
  r.identifier = id;
  r.title = QStringLiteral("标题");
  r.subtitle = QStringLiteral("副标题");
  r.sound = true;
  r.badge = badge;
  r.interval = interval;
  // Stored as a std::string because the test reads it back as that type.
  r.userInfo["msg_id"] = std::string("m1");
  return r;
}

class LocalNotificationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LocalNotificationCenter::shared().resetForTesting();
    Application::shared().setApplicationIconBadgeNumber(0);
  }
  // Runs before the fixture's members are destroyed, so requests still pending are dropped while
  // the driver exists.
  void TearDown() override {
    LocalNotificationCenter::shared().resetForTesting();
    Application::shared().setApplicationIconBadgeNumber(0);
  }
  test::UiTestDriver ui;
  LocalNotificationCenter& center = LocalNotificationCenter::shared();
};

TEST_F(LocalNotificationTest, DeliversOnTheClockWithItsFieldsAndBadge) {
  std::vector<std::string> completions;
  std::vector<DeliveredLocalNotification> seen;
  ObserverToken token =
      center.observe([&](const DeliveredLocalNotification& d) { seen.push_back(d); });
  // Read from the queue's clock, the same one that delivery dates are compared with below.
  const TimePoint start = ui.queue().now();
  center.add(request("a", 999ms, 3),
             [&](const std::string& error) { completions.push_back(error); });
  EXPECT_TRUE(completions.empty());  // never inside add
  ui.drain();
  // One empty string: the completion ran once and the request was accepted.
  ASSERT_EQ(completions, std::vector<std::string>{""});
  ASSERT_EQ(center.pendingRequests().size(), 1u);

  // One millisecond short of the interval, so neither the observer nor the badge has changed; the
  // next step reaches 999 ms exactly.
  ui.advance(998ms);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
  ui.advance(1ms);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].request.identifier, "a");
  EXPECT_EQ(seen[0].request.title, QStringLiteral("标题"));
  EXPECT_EQ(seen[0].request.subtitle, QStringLiteral("副标题"));
  EXPECT_TRUE(seen[0].request.sound);
  EXPECT_EQ(seen[0].request.userInfo.at("msg_id").valueOr<std::string>(""), "m1");
  EXPECT_EQ(seen[0].date - start, Duration(999ms));
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 3);
  // Delivery takes the request off the pending list.
  EXPECT_TRUE(center.pendingRequests().empty());
  ASSERT_EQ(center.deliveredNotifications().size(), 1u);

  center.removeAllDeliveredNotifications();
  EXPECT_TRUE(center.deliveredNotifications().empty());
}

TEST_F(LocalNotificationTest, SameIdentifierReplacesAndRemovedOnesNeverFire) {
  std::vector<std::string> seen;
  ObserverToken token = center.observe([&](const DeliveredLocalNotification& d) {
    seen.push_back(d.request.identifier + d.request.title.toStdString());
  });
  center.add(request("a", 1s));
  LocalNotificationRequest again = request("a", 2s);
  again.title = QStringLiteral("新");
  // Has the same identifier as the 1 s request, which it replaces together with its time, so "a"
  // is due at 2 s only.
  center.add(again);
  center.add(request("b", 1s));
  center.add(request("c", 1s));
  center.removePendingRequest("b");
  // The new "a" and "c" are left.
  ASSERT_EQ(center.pendingRequests().size(), 2u);
  ui.advance(1s);
  // Only "c" arrives at 1 s: "b" was removed and the first "a" replaced.
  EXPECT_EQ(seen, std::vector<std::string>{"c标题"});
  ui.advance(1s);
  EXPECT_EQ(seen, (std::vector<std::string>{"c标题", "a新"}));

  center.add(request("d", 1s));
  center.removeAllPendingRequests();
  // Ends the observation, so "e" reaches the delivered list but not the vector.
  token.reset();
  center.add(request("e", 1s));
  ui.advance(2s);
  EXPECT_EQ(seen.size(), 2u);  // d removed; e delivered without an observer
  // These are "c", "a" and "e".
  EXPECT_EQ(center.deliveredNotifications().size(), 3u);
  // No badge in any request: the number stays.
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
}

TEST_F(LocalNotificationTest, RefusesRequestsWithoutIdentifierOrWithoutInterval) {
  struct Case {
    std::string id;
    Duration interval;
  };
  for (const Case& c : {Case{"", 1s}, Case{"x", 0ms}, Case{"y", -1ms}}) {
    // Starts empty, so the check below fails both for an accepted request and for a completion
    // that never ran.
    std::string error;
    center.add(request(c.id, c.interval), [&](const std::string& e) { error = e; });
    ui.drain();
    EXPECT_FALSE(error.empty()) << c.id;
  }
  EXPECT_TRUE(center.pendingRequests().empty());
  // Well past the 1 s of the request without an identifier, which would have been delivered by now
  // had it been kept.
  ui.advance(5s);
  EXPECT_TRUE(center.deliveredNotifications().empty());
}

TEST(ApplicationBadgeTest, NeverNegative) {
  // Negative numbers are clamped to 0.
  Application::shared().setApplicationIconBadgeNumber(-4);
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 0);
  Application::shared().setApplicationIconBadgeNumber(7);
  EXPECT_EQ(Application::shared().applicationIconBadgeNumber(), 7);
  // This test has no fixture to reset the shared number, so it does so itself.
  Application::shared().setApplicationIconBadgeNumber(0);
}

}  // namespace
}  // namespace ovra::platform
