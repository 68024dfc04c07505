// The session state tracker: every event from every phase (closing counted by the phase it
// returns to on failure), what the screen is told to do (open now, or not), and the back-off of
// the retry after failed opens on the virtual clock.
#include "OvraClientKit/Chat/Model/KoxSessionStateTracker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/foundation/ManualMainQueue.h"

// Named apart: the target is built in unity batches with the send tracker's test.
namespace ovra::session_phases {
namespace {

using namespace std::chrono_literals;
using Phase = KoxSessionStateTracker::Phase;

// A phase as the screen sees it, closing told apart by where its failure returns.
enum class Where { Closed, Opening, Open, ClosingToClosed, ClosingToOpening, ClosingToOpen };

const char* nameOf(Where w) {
  switch (w) {
    case Where::Closed:
      return "closed";
    case Where::Opening:
      return "opening";
    case Where::Open:
      return "open";
    case Where::ClosingToClosed:
      return "closing (from closed)";
    case Where::ClosingToOpening:
      return "closing (from opening)";
    case Where::ClosingToOpen:
      return "closing (from open)";
  }
  return "?";
}

Where whereOf(const KoxSessionStateTracker& t) {
  switch (t.phase()) {
    case Phase::Closed:
      return Where::Closed;
    case Phase::Opening:
      return Where::Opening;
    case Phase::Open:
      return Where::Open;
    case Phase::Closing:
      break;
  }
  switch (t.beforeClose()) {
    case Phase::Opening:
      return Where::ClosingToOpening;
    case Phase::Open:
      return Where::ClosingToOpen;
    default:
      return Where::ClosingToClosed;
  }
}

enum class Event {
  Opening,
  Opened,
  OpenFailedOnline,
  OpenFailedOffline,
  Closing,
  Closed,
  CloseFailedOnline,
  CloseFailedOffline,
};

const char* nameOf(Event e) {
  switch (e) {
    case Event::Opening:
      return "opening";
    case Event::Opened:
      return "opened";
    case Event::OpenFailedOnline:
      return "open failed, connected";
    case Event::OpenFailedOffline:
      return "open failed, offline";
    case Event::Closing:
      return "closing";
    case Event::Closed:
      return "closed";
    case Event::CloseFailedOnline:
      return "close failed, connected";
    case Event::CloseFailedOffline:
      return "close failed, offline";
  }
  return "?";
}

// The answer of the event (closeFailed's "open now"; false for the others).
bool apply(KoxSessionStateTracker& t, Event e) {
  switch (e) {
    case Event::Opening:
      t.opening();
      return false;
    case Event::Opened:
      t.opened();
      return false;
    case Event::OpenFailedOnline:
      t.openFailed(true);
      return false;
    case Event::OpenFailedOffline:
      t.openFailed(false);
      return false;
    case Event::Closing:
      t.closing();
      return false;
    case Event::Closed:
      t.closed();
      return false;
    case Event::CloseFailedOnline:
      return t.closeFailed(true);
    case Event::CloseFailedOffline:
      return t.closeFailed(false);
  }
  return false;
}

// The events that bring a new tracker to a phase.
std::vector<Event> pathTo(Where w) {
  switch (w) {
    case Where::Closed:
      return {};
    case Where::Opening:
      return {Event::Opening};
    case Where::Open:
      return {Event::Opening, Event::Opened};
    case Where::ClosingToClosed:
      return {Event::Closing};
    case Where::ClosingToOpening:
      return {Event::Opening, Event::Closing};
    case Where::ClosingToOpen:
      return {Event::Opening, Event::Opened, Event::Closing};
  }
  return {};
}

class KoxSessionStateTrackerTest : public ::testing::Test {
 protected:
  platform::ManualMainQueue queue;
  platform::ScopedMainQueue use{queue};
  int retries = 0;
};

TEST_F(KoxSessionStateTrackerTest, EveryEventFromEveryPhase) {
  struct Case {
    Where from;
    Event event;
    Where to;
    bool retry = false;    // a retry of the open is scheduled
    bool openNow = false;  // the screen is told to send visitor-ready at once
  };
  using W = Where;
  using E = Event;
  const Case cases[] = {
      // Never opened (or ended by the visitor).
      {W::Closed, E::Opening, W::Opening},
      {W::Closed, E::Opened, W::Open},
      {W::Closed, E::OpenFailedOnline, W::Closed},  // a stale answer: no retry
      {W::Closed, E::OpenFailedOffline, W::Closed},
      {W::Closed, E::Closing, W::ClosingToClosed},
      {W::Closed, E::Closed, W::Closed},
      {W::Closed, E::CloseFailedOnline, W::Closed},
      {W::Closed, E::CloseFailedOffline, W::Closed},
      // Visitor-ready is out.
      {W::Opening, E::Opening, W::Opening},
      {W::Opening, E::Opened, W::Open},
      {W::Opening, E::OpenFailedOnline, W::Closed, true},
      {W::Opening, E::OpenFailedOffline, W::Closed},
      {W::Opening, E::Closing, W::ClosingToOpening},
      {W::Opening, E::Closed, W::Closed},
      {W::Opening, E::CloseFailedOnline, W::Opening},
      {W::Opening, E::CloseFailedOffline, W::Opening},
      // Open: only the visitor's close (or the service's word on it) changes it.
      {W::Open, E::Opening, W::Open},
      {W::Open, E::Opened, W::Open},
      {W::Open, E::OpenFailedOnline, W::Open},
      {W::Open, E::OpenFailedOffline, W::Open},
      {W::Open, E::Closing, W::ClosingToOpen},
      {W::Open, E::Closed, W::Closed},
      {W::Open, E::CloseFailedOnline, W::Open},
      {W::Open, E::CloseFailedOffline, W::Open},
      // Closing a session that never opened: a failure leaves it unopened, and opens at once
      // when a connection is there.
      {W::ClosingToClosed, E::Opening, W::ClosingToOpening},
      {W::ClosingToClosed, E::Opened, W::ClosingToOpen},
      {W::ClosingToClosed, E::OpenFailedOnline, W::ClosingToClosed},
      {W::ClosingToClosed, E::OpenFailedOffline, W::ClosingToClosed},
      {W::ClosingToClosed, E::Closing, W::ClosingToClosed},
      {W::ClosingToClosed, E::Closed, W::Closed},
      {W::ClosingToClosed, E::CloseFailedOnline, W::Closed, false, true},
      {W::ClosingToClosed, E::CloseFailedOffline, W::Closed},
      // Closing while visitor-ready is out: its answer decides what a failed close returns to.
      {W::ClosingToOpening, E::Opening, W::ClosingToOpening},
      {W::ClosingToOpening, E::Opened, W::ClosingToOpen},
      {W::ClosingToOpening, E::OpenFailedOnline, W::ClosingToClosed},
      {W::ClosingToOpening, E::OpenFailedOffline, W::ClosingToClosed},
      {W::ClosingToOpening, E::Closing, W::ClosingToOpening},
      {W::ClosingToOpening, E::Closed, W::Closed},
      {W::ClosingToOpening, E::CloseFailedOnline, W::Opening},
      {W::ClosingToOpening, E::CloseFailedOffline, W::Opening},
      // Closing an open session: a failure leaves it open.
      {W::ClosingToOpen, E::Opening, W::ClosingToOpen},
      {W::ClosingToOpen, E::Opened, W::ClosingToOpen},
      {W::ClosingToOpen, E::OpenFailedOnline, W::ClosingToOpen},
      {W::ClosingToOpen, E::OpenFailedOffline, W::ClosingToOpen},
      {W::ClosingToOpen, E::Closing, W::ClosingToOpen},
      {W::ClosingToOpen, E::Closed, W::Closed},
      {W::ClosingToOpen, E::CloseFailedOnline, W::Open},
      {W::ClosingToOpen, E::CloseFailedOffline, W::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(nameOf(c.from)) + " + " + nameOf(c.event));
    KoxSessionStateTracker t([this] { ++retries; });
    for (Event e : pathTo(c.from)) (void)apply(t, e);
    ASSERT_EQ(whereOf(t), c.from);
    EXPECT_EQ(apply(t, c.event), c.openNow);
    EXPECT_EQ(whereOf(t), c.to) << "now " << nameOf(whereOf(t));
    EXPECT_EQ(t.retryPending(), c.retry);
    EXPECT_EQ(t.isOpen(), c.to == Where::Open);
  }
}

TEST_F(KoxSessionStateTrackerTest, AConnectionOpensOnlyWhatIsNeitherOpenNorClosing) {
  struct Case {
    Where where;
    bool opens;
  };
  const Case cases[] = {{Where::Closed, true},
                        {Where::Opening, true},
                        {Where::Open, false},
                        {Where::ClosingToClosed, false},
                        {Where::ClosingToOpening, false},
                        {Where::ClosingToOpen, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(nameOf(c.where));
    KoxSessionStateTracker t([this] { ++retries; });
    for (Event e : pathTo(c.where)) (void)apply(t, e);
    EXPECT_EQ(t.connected(), c.opens);
  }
}

TEST_F(KoxSessionStateTrackerTest, FailedOpensAreRetriedLaterEachTimeUntilOneSucceeds) {
  KoxSessionStateTracker t([&] {
    ++retries;
    t.opening();
  });
  t.opening();
  // 2 s, then doubling, up to a minute.
  const std::vector<std::chrono::seconds> delays = {2s, 4s, 8s, 16s, 32s, 60s, 60s};
  for (std::size_t i = 0; i < delays.size(); ++i) {
    SCOPED_TRACE(i);
    t.openFailed(true);
    queue.advance(delays[i] - 100ms);
    EXPECT_EQ(retries, static_cast<int>(i));
    queue.advance(100ms);
    EXPECT_EQ(retries, static_cast<int>(i) + 1);
    EXPECT_EQ(t.phase(), Phase::Opening);
  }
  EXPECT_EQ(t.failures(), 7);
  t.opened();
  EXPECT_EQ(t.failures(), 0);
  queue.advance(5min);
  EXPECT_EQ(retries, 7) << "an open session is not opened again";

  // A retry waiting when the visitor ends the chat is dropped; the back-off starts over once
  // the service took the close.
  KoxSessionStateTracker ended([&] { ++retries; });
  ended.opening();
  ended.openFailed(true);
  ended.opening();
  ended.openFailed(true);
  ASSERT_TRUE(ended.retryPending());
  ended.closing();
  EXPECT_FALSE(ended.retryPending());
  queue.advance(5min);
  EXPECT_EQ(retries, 7);
  ended.closed();
  EXPECT_EQ(ended.failures(), 0);
}

}  // namespace
}  // namespace ovra::session_phases
