// The send state tracker: each change of a row's delivery state (shown, sending, taken by the
// service, failed, acknowledged by UUID, found in the history), the one-outcome rule, rows
// that left the table, and which failed rows may be sent again.
#include "OvraClientKit/Chat/Model/KoxSendStateTracker.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Model/KoxNoxMessage.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using Phase = KoxSendStateTracker::Phase;
using Row = KoxSendStateTracker::Row;

// A row as the frame factory makes it; the tracker reads only its model.
Row makeRow(bool visitor, std::string text = "你好", std::string fileKey = "",
            std::string type = std::string(TypeText)) {
  auto record = std::make_shared<KoxNoxMessage>();
  record->type = std::move(type);
  record->content = std::move(text);
  record->fileKey = std::move(fileKey);
  // Every row starts with the same id, so a different id later on can only have come from the
  // tracker, and rows must be told apart by pointer, text or fileKey.
  record->messageId = "local-1";
  // No tracker is involved yet: a visitor's text or picture starts as Sending and a received row
  // as Sent, with byYourself fixed to false.
  record->deliveryState = KoxSendStateTracker::initialState(visitor, false, record->type);
  auto model = std::make_shared<KoxMessageModel>();
  model->isSender = visitor;
  model->message = record;
  auto frame = std::make_shared<KoxMessageFrame>();
  frame->setModel(model);
  return frame;
}

// Reads through the row's own model, so the tests see what the tracker wrote into the row rather
// than what it answers about it.
DeliveryState stateOf(const Row& row) { return row->model()->message->deliveryState; }

// Each test builds its own tracker and rows; the fixture just sees to it that the application
// exists before any frame is made.
class KoxSendStateTrackerTest : public ::testing::Test {
 protected:
  void SetUp() override { test::UiTestDriver::ensureApplication(); }
};

TEST_F(KoxSendStateTrackerTest, TheFactoryStartsOnlyTheVisitorsOwnSendsAsSending) {
  struct Case {
    bool isSender;
    bool byYourself;
    std::string_view type;
    DeliveryState state;
  };
  // Sending needs all three: isSender true, byYourself false, and a type other than TypeRevoke or
  // TypeUnsupport. Each Sent row below breaks at least one of these.
  const Case cases[] = {
      {true, false, TypeText, DeliveryState::Sending},
      {true, false, TypePic, DeliveryState::Sending},
      {false, false, TypeText, DeliveryState::Sent},
      {true, true, TypeText, DeliveryState::Sent},
      {false, true, TypeText, DeliveryState::Sent},
      {true, false, TypeRevoke, DeliveryState::Sent},
      {true, false, TypeUnsupport, DeliveryState::Sent},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KoxSendStateTracker::initialState(c.isSender, c.byYourself, c.type), c.state)
        << c.isSender << c.byYourself << c.type;
  }
}

TEST_F(KoxSendStateTrackerTest, EachStepOfASendShowsItsStateAndNamesItsRow) {
  KoxSendStateTracker tracker;
  auto row = makeRow(true);
  tracker.shown(row);
  // makeRow left this row as Sending, so the Sent seen here was written by shown(). The phase is
  // still Shown, not Taken: two phases share one visible state, and phaseOf() tells them apart.
  EXPECT_EQ(stateOf(row), DeliveryState::Sent) << "a row just added looks sent";
  EXPECT_EQ(tracker.phaseOf(row), Phase::Shown);
  EXPECT_TRUE(tracker.sending(row));
  EXPECT_EQ(stateOf(row), DeliveryState::Sending);
  EXPECT_TRUE(tracker.failed(row));
  EXPECT_EQ(stateOf(row), DeliveryState::Failed);
  // The retry mark: sending again, then the service takes it under its id.
  EXPECT_TRUE(tracker.sending(row));
  EXPECT_EQ(stateOf(row), DeliveryState::Sending);
  EXPECT_TRUE(tracker.succeeded(row, "srv-9"));
  EXPECT_EQ(stateOf(row), DeliveryState::Sent);
  EXPECT_EQ(tracker.phaseOf(row), Phase::Taken);
  // The service's id replaces "local-1" in the row's own record.
  EXPECT_EQ(row->model()->message->messageId, "srv-9");
  // A blank id leaves the one the row has.
  EXPECT_TRUE(tracker.succeeded(row));
  EXPECT_EQ(row->model()->message->messageId, "srv-9");
}

TEST_F(KoxSendStateTrackerTest, AFailureAfterTheServiceTookTheMessageChangesNothing) {
  KoxSendStateTracker tracker;
  auto row = makeRow(true);
  tracker.shown(row);
  tracker.sending(row);
  tracker.succeeded(row, "srv-1");
  // False means the outcome was turned down. Taken is final for both failed() and sending(), so a
  // late error cannot put a failure mark on a message the service holds.
  EXPECT_FALSE(tracker.failed(row));
  EXPECT_EQ(stateOf(row), DeliveryState::Sent);
  EXPECT_FALSE(tracker.sending(row)) << "nothing is sent again once taken";
  EXPECT_EQ(stateOf(row), DeliveryState::Sent);
  // The other way round a success wins: the message is there.
  auto other = makeRow(true);
  tracker.shown(other);
  tracker.sending(other);
  tracker.failed(other);
  // Failed is not final: a success that comes after it is still accepted, without another
  // sending() in between.
  EXPECT_TRUE(tracker.succeeded(other));
  EXPECT_EQ(stateOf(other), DeliveryState::Sent);
}

TEST_F(KoxSendStateTrackerTest, AnAcknowledgementFindsTheRowByItsUuid) {
  KoxSendStateTracker tracker;
  // The third argument lands in fileKey, which is where acknowledged() finds the UUID. This row is
  // never passed to sending(), so the match below also shows that an acknowledgement can settle a
  // row straight from Shown.
  auto gif = makeRow(true, "[图片]", "UUID-A", std::string(TypePic));
  auto text = makeRow(true, "你好", "UUID-B");
  auto received = makeRow(false, "客服", "UUID-C");
  for (const auto& r : {gif, text, received}) tracker.shown(r);
  tracker.sending(text);
  EXPECT_EQ(tracker.acknowledged("UUID-A", "srv-a"), gif);
  EXPECT_EQ(gif->model()->message->messageId, "srv-a");
  EXPECT_EQ(stateOf(text), DeliveryState::Sending) << "only the row of that UUID";
  EXPECT_EQ(tracker.acknowledged("UUID-X", "srv-x"), nullptr);
  // An empty UUID has to match nothing, since rows made without a fileKey carry an empty one too.
  EXPECT_EQ(tracker.acknowledged("", "srv-x"), nullptr);
  EXPECT_EQ(tracker.acknowledged("UUID-C", "srv-c"), nullptr) << "received rows send nothing";
}

TEST_F(KoxSendStateTrackerTest, OutcomesOfRowsThatLeftTheTableNameNoRow) {
  KoxSendStateTracker tracker;
  // The test holds this pointer to the end, so the null answers below come from forget() and not
  // from the row having been destroyed.
  auto trimmed = makeRow(true, "早先的", "UUID-T");
  tracker.shown(trimmed);
  tracker.sending(trimmed);
  tracker.forget(trimmed);
  EXPECT_EQ(tracker.acknowledged("UUID-T", "srv-t"), nullptr);
  // The text equals the row's and the row was still Sending, so without forget() this call would
  // have matched it.
  EXPECT_EQ(tracker.historyArrived("srv-t", "早先的"), nullptr);
  EXPECT_FALSE(tracker.canRetry(trimmed));
  // A row nobody holds any more is dropped by itself: the tracker stays as big as the table.
  for (int i = 0; i < 500; ++i) {
    // The loop variable is the test's sole reference, released at the end of each pass. A tracker
    // that owned its rows would keep all 500 alive.
    auto gone = makeRow(true, "第" + std::to_string(i));
    tracker.shown(gone);
    tracker.sending(gone);
  }
  auto kept = makeRow(true, "留下的");
  tracker.shown(kept);
  // The bound leaves room for dead entries to be cleared in batches: 501 rows were shown since the
  // forgotten one, and fewer than 200 may still be counted.
  EXPECT_LT(tracker.trackedCount(), 200u);
  // Clearing dead entries must leave a live row's phase alone.
  EXPECT_EQ(tracker.phaseOf(kept), Phase::Shown);
}

TEST_F(KoxSendStateTrackerTest, TheHistorySettlesTheOldestTextStillOnItsWay) {
  KoxSendStateTracker tracker;
  // Three rows share one text, so matching by text alone is ambiguous; the order in which they are
  // shown decides which is the oldest.
  auto acked = makeRow(true, "好的");
  auto first = makeRow(true, "好的");
  auto second = makeRow(true, "好的");
  auto failed = makeRow(true, "别的");
  for (const auto& r : {acked, first, second, failed}) {
    tracker.shown(r);
    tracker.sending(r);
  }
  // Taken before the history arrives, so this row is passed over although it is the oldest with
  // that text. "srv-1" therefore goes to first and "srv-2" to second, after which no row with the
  // text is left waiting.
  tracker.succeeded(acked, "srv-0");
  tracker.failed(failed);
  EXPECT_EQ(tracker.historyArrived("srv-1", "好的"), first);
  EXPECT_EQ(first->model()->message->messageId, "srv-1");
  EXPECT_EQ(stateOf(first), DeliveryState::Sent);
  EXPECT_EQ(stateOf(second), DeliveryState::Sending);
  EXPECT_EQ(tracker.historyArrived("srv-2", "好的"), second);
  EXPECT_EQ(tracker.historyArrived("srv-3", "好的"), nullptr) << "no third row";
  // A failed send was never published: the history cannot hold it.
  EXPECT_EQ(tracker.historyArrived("srv-4", "别的"), nullptr);
  // The row must keep its failure mark, or the visitor would take an unsent message for a
  // delivered one.
  EXPECT_EQ(stateOf(failed), DeliveryState::Failed);
}

TEST_F(KoxSendStateTrackerTest, OnlyFailedRowsThisScreenSentCanBeSentAgain) {
  KoxSendStateTracker tracker;
  auto mine = makeRow(true);
  auto host = makeRow(true);
  for (const auto& r : {mine, host}) tracker.shown(r);
  // Marks just this row as sent from here; host goes through the same shown() and failed() calls
  // without the mark, so the mark alone explains the different canRetry() answers.
  tracker.startedHere(mine);
  tracker.sending(mine);
  EXPECT_FALSE(tracker.canRetry(mine)) << "while its request is out";
  tracker.failed(mine);
  // Goes from Shown to failed with no sending() before it.
  tracker.failed(host);
  EXPECT_TRUE(tracker.canRetry(mine));
  EXPECT_FALSE(tracker.canRetry(host)) << "a host's own send has no recipe here";
  tracker.sending(mine);
  tracker.succeeded(mine);
  // The mark from startedHere() is not enough by itself: the row must also be in the failed state,
  // which the success ended.
  EXPECT_FALSE(tracker.canRetry(mine));
}

}  // namespace
}  // namespace ovra
