// The audio session's category bookkeeping and its route-change events.
#include "platform/media/audio/AudioSession.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/foundation/ManualMainQueue.h"
#include "platform/media/audio/AudioInput.h"
#include "tests/unit/media-audio/AudioFixtures.h"

namespace ovra::platform::media {
namespace {
using Reason = AudioSession::RouteChangeReason;

// Checks that the shared AudioSession turns category changes and noted device changes into
// route-change events for its observers. Events are posted, not delivered inside the call, so
// tests drain the queue before looking at what arrived. An observer lasts as long as its token.
// The session is one object for the whole process, so tests that change it reset it before and
// after.
TEST(AudioSession, CategoryChangesAreRouteChangesReportedOnTheMainQueue) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  AudioSession& session = AudioSession::shared();
  session.resetForTesting();
  std::vector<Reason> seen;
  auto token = session.observeRouteChange([&](Reason r) { seen.push_back(r); });

  EXPECT_EQ(session.category(), AudioSession::Category::SoloAmbient);
  EXPECT_TRUE(session.setCategory(AudioSession::Category::PlayAndRecord));
  EXPECT_TRUE(seen.empty());
  queue.drain();
  EXPECT_EQ(seen, std::vector<Reason>{Reason::CategoryChange});
  EXPECT_TRUE(session.setCategory(AudioSession::Category::PlayAndRecord));  // same: no event
  session.noteRouteChange(Reason::NewDeviceAvailable);
  queue.drain();
  EXPECT_EQ(seen, (std::vector<Reason>{Reason::CategoryChange, Reason::NewDeviceAvailable}));

  token.reset();
  EXPECT_TRUE(session.setCategory(AudioSession::Category::Playback));
  queue.drain();
  // The switch to Playback is a real change, but the token is gone, so the count stays at the two
  // earlier events.
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_TRUE(session.setActive(true));
  EXPECT_TRUE(session.isActive());
  session.resetForTesting();
}

// With a Qt application the session watches Qt's device lists, and lets go of them when
// the application goes.
TEST(AudioSession, WatchesQtDevicesWhileTheApplicationLives) {
  ManualMainQueue queue;
  ScopedMainQueue use(queue);
  AudioSession& session = AudioSession::shared();
  session.resetForTesting();
  std::vector<Reason> seen;
  ObserverToken token;
  {
    testing::ScopedQtApplication app;
    token = session.observeRouteChange([&](Reason r) { seen.push_back(r); });
    QCoreApplication::processEvents();
  }
  // The application was destroyed at the closing brace above, while the token is still held. The
  // session must go on delivering events without it.
  session.noteRouteChange(Reason::OldDeviceUnavailable);
  queue.drain();
  EXPECT_EQ(seen, std::vector<Reason>{Reason::OldDeviceUnavailable});
  token.reset();
  session.resetForTesting();
}

TEST(AudioSession, RouteNamesTheDefaultDevices) {
  const auto route = AudioSession::shared().currentRoute();
  ASSERT_EQ(route.inputs.size(), 1u);
  ASSERT_EQ(route.outputs.size(), 1u);
  // The input's name is predictable only when no system device exists; on a machine with a real
  // microphone just the count is checked.
  if (!AudioInput::hasSystemDevice()) {
    EXPECT_EQ(route.inputs[0], "Synthetic microphone");
  }
  EXPECT_FALSE(route.outputs[0].empty());
}

}  // namespace
}  // namespace ovra::platform::media
