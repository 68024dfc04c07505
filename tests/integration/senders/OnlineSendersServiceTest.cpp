// The visitor's text end to end: online start-up and connect flow at the stand-in, TLS
// connect to the real broker, the text published and acknowledged by the service.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineEventSendManager.h"
#include "OvraClientLib/OnLine/OnLineMessage/MessageSend/OnlineMessageSendManager.h"
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Http.h"
#include "tests/support/client/ClientStateRecorder.h"
#include "tests/support/client/StandInSettings.h"

#include <unistd.h>

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;

using Events = test::ClientStateRecorder;

class OnlineSendersServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run = test::readStandInRun();
    // A fatal failure here skips the rest of SetUp and the test body, but TearDown still runs.
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    defaults = std::filesystem::temp_directory_path() /
               ("senders-it-" + std::to_string(::getpid()) + ".json");
    // The test stores go in before the library is initialised, so the settings and the secret
    // given below are saved in them and not in the user's own.
    platform::UserDefaults::resetForTesting(defaults);
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    test::useStandInSettings(run);
    KoxClient::resetForTesting();
    OnlineInitOption::shareOnlineInitOption().initWithOptionIsDebug(
        false, run["apiUrl"].get<std::string>(), run["onlineUrl"].get<std::string>(),
        run["online"]["accessSecret"].get<std::string>(),
        run["online"]["accessId"].get<std::string>(),
        run["online"]["enterpriseId"].get<std::string>());
    // Set before any test logs in, so the recorder hears of the connection from its first event.
    KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(events);
    KoxClient::sharedKoxClient().setKoxReceiveMessageDelegate(events);
  }
  void TearDown() override {
    KoxClient::resetForTesting();
    platform::UserDefaults::resetForTesting();
    std::filesystem::remove(defaults);
  }
  // Runs the main loop until the condition holds and gives false when the time is up. Blocking the
  // thread in another way would keep the callbacks waited for from being delivered.
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 15s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }

  bool control(const std::string& route, const Json& body) {
    const platform::HttpResponse reply = test::postStandInControl(run, route, body);
    if (!reply.ok()) ADD_FAILURE() << "control " << reply.status << " " << reply.body;
    return reply.ok();
  }

  // The queue is declared before the scope that installs it: members are built in this order and
  // destroyed in reverse, so the queue outlives its use as the main queue.
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  Json run;
  std::filesystem::path defaults;
  std::shared_ptr<Events> events = std::make_shared<Events>();
};

TEST_F(OnlineSendersServiceTest, VisitorTextIsAcknowledgedOnceWithTheAcknowledgedEnvelope) {
  auto& manager = OnlineRequestManager::sharedCustomerManager();
  std::vector<std::string> errors;
  // The calls of this test share one error handler, and most waits below also end when it has been
  // called. A failed request then shows its code and text at once instead of running into the
  // timeout.
  auto onError = [&](std::int64_t code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  manager.getUserInfoWithUserId("senders-visitor-1", "访客", "13800000000", "", {}, onError, {});
  ASSERT_TRUE(waitFor([&] { return events->has("connected") || !errors.empty(); }));
  // The text after << is evaluated only when the check fails, that is when there is an element to
  // read.
  ASSERT_TRUE(errors.empty()) << errors[0];

  std::string session;
  // Kept apart from the session id, so a reply with no model or an empty id ends the wait and
  // fails the check on session, instead of looking like a reply that never came.
  bool opened = false;
  manager.visitorReadyWithDict(
      Json::object(),
      [&](std::shared_ptr<OvraSessionInfoModel> m) {
        session = m ? m->mainUniqueId : "";
        opened = true;
      },
      onError);
  ASSERT_TRUE(waitFor([&] { return opened || !errors.empty(); }));
  ASSERT_FALSE(session.empty());

  // The announcement is not waited for here: the text is sent while it may still be under way, and
  // its success is checked further down.
  int online = 0;
  OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
      [&] { ++online; }, onError);

  int acked = 0;
  std::shared_ptr<OvraMessage> envelope;
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      "你好",
      [&](std::shared_ptr<OvraMessage> m) {
        ++acked;
        // Keeps the message handed to the success callback, so that the acknowledged state can be
        // checked below and not the one at sending.
        envelope = std::move(m);
      },
      onError);
  ASSERT_TRUE(waitFor([&] { return acked > 0 || !errors.empty(); }));
  EXPECT_TRUE(errors.empty()) << errors[0];
  EXPECT_TRUE(waitFor([&] { return online > 0; }, 5s));
  // No second success for the same message: a later message's ack comes after a duplicate
  // of the first one's would have.
  int laterAcked = 0;
  OnlineMessageSendManager::sharedOnlineMessageSendManager().sendTextMessageWithMessageStr(
      "再见", [&](std::shared_ptr<OvraMessage>) { ++laterAcked; }, onError);
  ASSERT_TRUE(waitFor([&] { return laterAcked > 0 || !errors.empty(); }));
  EXPECT_EQ(acked, 1);
  ASSERT_TRUE(envelope);
  EXPECT_EQ(envelope->status, 2);
  EXPECT_EQ(envelope->msg_from, 3);
  // The receiver has to be the endpoint id that the library holds in its saved online data.
  EXPECT_EQ(envelope->receiverId, OnlineDataSave::shareOnlineDataSave().getEndpointId());
  auto text = envelope->contentAs<KoxTextMessage>();
  ASSERT_TRUE(text);
  // The extra field of the text message holds a JSON payload. It has to carry the text unchanged,
  // the id of the session opened above and the event name.
  const Json payload = platform::parseJsonOptional(text->extra).value_or(Json());
  EXPECT_EQ(payload.value("content", ""), "你好");
  EXPECT_EQ(payload.value("mainUniqueId", ""), session);
  EXPECT_EQ(payload.value("event", ""), "chatMessage");
}

// A new visitor's start as the terminal visitor does it: the session is opened from the
// connect callback, while the broker connection is still being made. Nothing publishes into
// a connection that is not there yet.
TEST_F(OnlineSendersServiceTest, CleanStartPublishesNothingThatFails) {
  // Created before the login, so the records of the whole start are held and not just those after
  // the connection.
  platform::LogCapture capture(false);
  auto& manager = OnlineRequestManager::sharedCustomerManager();
  std::vector<std::string> errors;
  auto onError = [&](std::int64_t code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  bool opened = false;
  // The success callback is passed here, unlike in the other tests: it opens the session without
  // waiting for "connected".
  manager.getUserInfoWithUserId(
      "senders-visitor-start", "访客", "13800000000", "",
      [&] {
        manager.visitorReadyWithDict(
            Json::object(), [&](std::shared_ptr<OvraSessionInfoModel>) { opened = true; }, onError);
      },
      onError, {});
  // The session and the subscription are finished independently and in either order, so the wait
  // needs both.
  ASSERT_TRUE(waitFor([&] { return (opened && events->has("synced")) || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];
  for (const auto& record : capture.records()) {
    // Levels compare by their order, so a record at Warning or above fails the test and shows its
    // text.
    EXPECT_LT(record.level, platform::LogLevel::Warning) << record.text;
  }
}

// Announces the visitor from onConnected once its session is open, as the kit and the
// terminal visitor do: the service answers that at once.
class Announcer : public test::ClientStateRecorder {
 public:
  // False during the first connection, whose session does not exist yet. The test then calls
  // announce() itself and sets this, and from the second connection on onConnected does it.
  bool sessionOpen = false;
  std::vector<std::string> errors;
  void onConnected() override {
    // The base class records the event, and the test's count of "connected" rests on that.
    ClientStateRecorder::onConnected();
    if (sessionOpen) announce();
  }
  void announce() {
    OnlineEventSendManager::sharedOnlineEventSendManager().chatOnlineEventWithSuccess(
        {}, [this](std::int64_t code, const std::string& text) {
          errors.push_back("chatOnline " + std::to_string(code) + " " + text);
        });
  }
  // Counts received messages of one model type over the whole test, passing over null entries.
  int countOf(const std::string& type) const {
    return static_cast<int>(std::count_if(received.begin(), received.end(),
                                          [&](const auto& m) { return m && m->type == type; }));
  }
};

// Twenty new connections of one visitor whose session is open, each announcing the visitor
// from onConnected: every one gets its whole opening (the open event, the robot's bridge and
// its greeting). A broker that routes sessions concurrently (a cluster) dropped these answers
// whenever the announcement left before the subscription.
TEST_F(OnlineSendersServiceTest, EveryConnectionGetsItsOpeningAnswers) {
  auto announcer = std::make_shared<Announcer>();
  // Takes the place of the fixture's recorder in both roles, so events stays unused in this test.
  KoxClient::sharedKoxClient().setKoxConnectionStatusChangeDelegate(announcer);
  KoxClient::sharedKoxClient().setKoxReceiveMessageDelegate(announcer);
  auto& manager = OnlineRequestManager::sharedCustomerManager();
  auto onError = [&](std::int64_t code, const std::string& text) {
    announcer->errors.push_back(std::to_string(code) + " " + text);
  };
  // The process id gives a new visitor in each run of the test program, so an earlier run's
  // session does not play into this one.
  const std::string visitor = "senders-visitor-opening-" + std::to_string(::getpid());
  constexpr int kRounds = 20;
  std::vector<int> lost;
  for (int round = 1; round <= kRounds; ++round) {
    // The recorder is not cleared between rounds, so a new connection shows as a higher count. In
    // round 3 the count stands at 2 and the wait ends when it reaches 3.
    const int connectedBefore = announcer->count("connected");
    manager.getUserInfoWithUserId(visitor, "访客", "13800000000", "", {}, onError, {});
    ASSERT_TRUE(waitFor(
        [&] {
          return announcer->count("connected") > connectedBefore || !announcer->errors.empty();
        },
        60s));
    ASSERT_TRUE(announcer->errors.empty()) << announcer->errors[0];
    // Runs in the first round only; later rounds reuse the open session and have been announced
    // from onConnected by now.
    if (!announcer->sessionOpen) {
      bool opened = false;
      manager.visitorReadyWithDict(
          Json::object(), [&](std::shared_ptr<OvraSessionInfoModel>) { opened = true; }, onError);
      ASSERT_TRUE(waitFor([&] { return opened || !announcer->errors.empty(); }, 60s));
      ASSERT_TRUE(announcer->errors.empty()) << announcer->errors[0];
      announcer->sessionOpen = true;
      announcer->announce();
    }
    // The counts add up over the rounds, so round 3 needs at least three of each type.
    const auto whole = [&] {
      return announcer->countOf("ChatOpenMessage") >= round &&
             announcer->countOf("RobotBridgeMessage") >= round &&
             announcer->countOf("RobotRichMessage14") >= round;
    };
    // A lost answer never comes: the bound is how long a round may take on a loaded machine.
    if (!waitFor(whole, 30s)) {
      lost.push_back(round);
      // After a loss the count stays behind the round number, so going on would report the same
      // loss again in later rounds.
      break;
    }
    bool down = false;
    // Waiting for the disconnect makes the next round a new connection and not a login on top of a
    // living one.
    KoxClient::sharedKoxClient().disconnect(
        std::nullopt, [&] { down = true; },
        [&](std::int64_t code, const std::string& text) { onError(code, text); });
    ASSERT_TRUE(waitFor([&] { return down || !announcer->errors.empty(); }, 60s));
    ASSERT_TRUE(announcer->errors.empty()) << announcer->errors[0];
  }
  EXPECT_TRUE(lost.empty()) << "round " << lost.front() << " of " << kRounds
                            << " lost its opening answers (open events "
                            << announcer->countOf("ChatOpenMessage") << ", bridges "
                            << announcer->countOf("RobotBridgeMessage") << ")";
}

// Every payload shape the service sends, pushed through the stand-in and the real broker,
// arrives at the receive delegate as its typed model, in order.
TEST_F(OnlineSendersServiceTest, PushedPayloadsArriveAsTheirTypedModels) {
  auto& manager = OnlineRequestManager::sharedCustomerManager();
  std::vector<std::string> errors;
  auto onError = [&](std::int64_t code, const std::string& text) {
    errors.push_back(std::to_string(code) + " " + text);
  };
  const std::string visitor = "senders-visitor-push";
  manager.getUserInfoWithUserId(visitor, "访客", "13800000000", "", {}, onError, {});
  // Synced: the visitor's topic is subscribed, so no push can pass by before it.
  ASSERT_TRUE(waitFor([&] { return events->has("synced") || !errors.empty(); }));
  ASSERT_TRUE(errors.empty()) << errors[0];

  struct Case {
    const char* fixture;
    const char* type;  // nullptr: nothing reaches the delegate
  };
  // The expected model follows from the payload and not from the way it is pushed:
  // customize_card_text_type goes out as "customize" and still has to arrive as a
  // ChatCloseMessage, like event_chatClose.
  const std::vector<Case> cases = {
      {"event_robotBridge", "RobotBridgeMessage"},
      {"event_chatBridge", "ChatBridgeMessage"},
      {"event_chatLeadingWords", "ChatLeadingWordsMessage"},
      {"event_chatLeaveMessage", "ChatLeaveMessage"},
      {"event_chatOpen", "ChatOpenMessage"},
      {"event_chatClose", "ChatCloseMessage"},
      {"event_chatQueue", "ChatQueueMessage"},
      {"event_chatLocation", "ChatLocationMessage"},
      {"event_chatInvestigation", "ChatInvestigationMessage"},
      {"event_withdraw", "WithdrawMessage"},
      {"event_chatOffline", "ChatOfflineMessage"},
      {"event_chatOnline", "ChatOnlineMessage"},
      {"event_chatLeaveQueue", "ChatLeaveQueueMessage"},
      {"event_chatSwitch", nullptr},
      {"msg_text", "TextMessage"},
      {"msg_image", "ImageMessage"},
      {"msg_file", "FileMessage"},
      {"msg_video", "VideoMessage"},
      {"msg_richtext", "RichTextMessage"},
      {"msg_voice", "VoiceMessage"},
      {"msg_card", "KoxCommodityCardMessage"},
      {"msg_leave_receipt", "ChatLeaveReceiveMessage"},
      {"msg_robot14", "RobotRichMessage14"},
      {"msg_robot6", "RobotRichMessage"},
      {"msg_robot20", "RobotRichMessage"},
      {"msg_texttag", "MessageTextTag"},
      {"msg_system_notice", "SystemMessage"},
      {"customize_card", "KoxCommodityCardMessage"},
      {"customize_card_text_type", "ChatCloseMessage"},
  };
  std::vector<std::string> expected;
  for (const Case& c : cases) {
    std::ifstream in(std::string(OVRA_ONLINE_FIXTURES) + "/" + c.fixture + ".json");
    // A missing or broken fixture gives a null value here, so the check below fails with the
    // fixture's name before anything is pushed.
    const Json payload =
        platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
            .value_or(Json());
    ASSERT_TRUE(payload.is_object()) << c.fixture;
    // The fixture's name chooses the push type: "customize_card" is pushed as customize,
    // "msg_text" as text.
    const bool customize = std::string_view(c.fixture).starts_with("customize_");
    ASSERT_TRUE(control("push", Json{{"visitorId", visitor},
                                     {"payload", payload},
                                     {"type", customize ? "customize" : "text"}}))
        << c.fixture;
    // Of the 29 cases one has no type, so 28 types are expected.
    if (c.type) expected.push_back(c.type);
  }
  // The received list must hold the expected types in order (the service's own script may
  // add messages of its own in between).
  auto matched = [&] {
    // Walks the received list once and moves on in the expected list at each match. With A, B
    // expected and A, X, B received, X is passed over and the result is 2. With B, A received it
    // is 1, since B came too early. The result is also the index of the first type still missing.
    std::size_t next = 0;
    for (const auto& m : events->received) {
      if (m && next < expected.size() && m->type == expected[next]) ++next;
    }
    return next;
  };
  // The result is not needed: the check below counts again and, on failure, prints the types that
  // did arrive.
  waitFor([&] { return matched() == expected.size(); }, 15s);
  std::string got;
  for (const auto& m : events->received) got += (m ? m->type : "<none>") + " ";
  EXPECT_EQ(matched(), expected.size()) << got;
}

}  // namespace
}  // namespace ovra
