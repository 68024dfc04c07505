/*
 * Pins down a notification center that calls the observers of a name directly on the posting
 * thread. observe() returns a token that owns the registration: destroying or resetting it ends
 * the registration, moving it hands it on. The harder tests change registrations in the middle of
 * a delivery, let a token outlive its center, or throw from an observer.
 */
#include "platform/foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ovra::platform {
namespace {

struct Message {
  std::string id;
};

TEST(NotificationCenter, DeliversObjectAndUserInfoToObserversOfTheName) {
  NotificationCenter nc;
  std::vector<std::string> got;
  ObserverToken t = nc.observe("KoxDidReceive", [&](const Notification& n) {
    auto msg = n.object.getShared<Message>();
    // A failed ASSERT leaves only this lambda, not the test; got then stays empty and the
    // comparison at the end fails.
    ASSERT_TRUE(msg);
    got.push_back(n.name + ":" + msg->id + ":" + n.userInfo.at("left").valueOr<std::string>(""));
  });
  ObserverToken other = nc.observe("Other", [&](const Notification&) { got.push_back("other"); });
  nc.post("KoxDidReceive", std::make_shared<Message>(Message{"m1"}), {{"left", "3"}});
  EXPECT_EQ(got, (std::vector<std::string>{"KoxDidReceive:m1:3"}));
}

TEST(NotificationCenter, TokenUnregistersOnDestruction) {
  NotificationCenter nc;
  int calls = 0;
  {
    ObserverToken t = nc.observe("N", [&](const Notification&) { ++calls; });
    EXPECT_EQ(nc.observerCount("N"), 1u);
    nc.post("N");
  }
  // The token ended with the block, and its destructor alone removed the observer.
  EXPECT_EQ(nc.observerCount("N"), 0u);
  nc.post("N");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, MovedTokenKeepsTheRegistration) {
  NotificationCenter nc;
  int calls = 0;
  ObserverToken outer;
  {
    ObserverToken inner = nc.observe("N", [&](const Notification&) { ++calls; });
    // When inner is destroyed, it must no longer own the registration, or the post below would
    // reach nobody.
    outer = std::move(inner);
  }
  nc.post("N");
  EXPECT_EQ(calls, 1);
  outer.reset();
  nc.post("N");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, ObserverRemovedDuringDeliveryIsNotCalled) {
  NotificationCenter nc;
  std::vector<std::string> got;
  // Declared ahead of the first observer because that callback captures it by reference; it is
  // filled in before anything is posted.
  ObserverToken second;
  ObserverToken first = nc.observe("N", [&](const Notification&) {
    got.push_back("first");
    // The second observer was registered when the post began, so delivery has to check each one
    // again just before calling it.
    second.reset();
  });
  second = nc.observe("N", [&](const Notification&) { got.push_back("second"); });
  nc.post("N");
  EXPECT_EQ(got, (std::vector<std::string>{"first"}));
}

TEST(NotificationCenter, ObserverCanDestroyItsOwnTokenInsideTheCallback) {
  NotificationCenter nc;
  int calls = 0;
  auto token = std::make_unique<ObserverToken>();
  *token = nc.observe("N", [&](const Notification&) {
    ++calls;
    // This destroys the token while its callback is still running, so the closure must stay alive
    // until the call returns. The second post then finds no observer.
    token.reset();
  });
  nc.post("N");
  nc.post("N");
  EXPECT_EQ(calls, 1);
}

TEST(NotificationCenter, DeliveryIsOnThePostingThread) {
  NotificationCenter nc;
  std::thread::id seen;
  ObserverToken t =
      nc.observe("N", [&](const Notification&) { seen = std::this_thread::get_id(); });
  std::thread::id poster;
  std::thread th([&] {
    poster = std::this_thread::get_id();
    nc.post("N");
  });
  // Both ids are written on the worker thread; the join makes them readable here.
  th.join();
  EXPECT_EQ(seen, poster);
}

TEST(NotificationCenter, TokenOutlivingTheCenterIsHarmless) {
  ObserverToken t;
  auto captured = std::make_shared<int>(0);
  std::weak_ptr<int> weak = captured;
  {
    NotificationCenter nc;
    t = nc.observe("N", [captured](const Notification&) {});
    // The closure's copy is now the sole owner, so weak shows whether the center still holds the
    // observer.
    captured.reset();
    EXPECT_FALSE(weak.expired());
  }
  // The observer went with its center; the token no longer reaches either.
  EXPECT_TRUE(weak.expired());
  // active() tells only that the token has not been reset, not that its center still exists.
  EXPECT_TRUE(t.active());
  t.reset();
  EXPECT_FALSE(t.active());
}

TEST(NotificationCenter, ThrowingObserverDoesNotStopOthers) {
  NotificationCenter nc;
  int calls = 0;
  // Registered first so that its exception comes before the counting observer's turn.
  ObserverToken a = nc.observe("N", [](const Notification&) { throw std::runtime_error("x"); });
  ObserverToken b = nc.observe("N", [&](const Notification&) { ++calls; });
  nc.post("N");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace ovra::platform
