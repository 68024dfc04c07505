// The facade end to end: start-up and connect at the stand-in, TLS to the real broker,
// a pushed chat message with its notifications and banner, the kick-out, sends with an
// injected upload failure, the unread query, the session, file URLs and disconnect.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Src/KoxReceiveMessageDelegate.h"
#include "OvraClientKit/Src/OvraClientKit.h"
#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraConnectOption.h"
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineRequestManager.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/AppLifecycle.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/media/audio/WavFile.h"
#include "platform/net/Http.h"
#include "platform/ui/Application.h"
#include "platform/ui/Hud.h"
#include "platform/ui/LocalNotificationCenter.h"
#include "platform/ui/Window.h"
#include "tests/support/client/StandInSettings.h"
#include "tests/support/media-video/MediaTestSupport.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fs = std::filesystem;

// Stands in for the app that embeds the kit and writes down each delegate callback as a word, in
// arrival order. Tests then ask for a word through has, or wait until it turns up.
class Host : public KoxConnectionStatusChangeDelegate, public KoxReceiveMessageDelegate {
 public:
  void onConnecting() override { calls.push_back("connecting"); }
  void onConnected() override { calls.push_back("connected"); }
  void onDataSyncing() override { calls.push_back("syncing"); }
  void onDataSynced() override { calls.push_back("synced"); }
  void onDisConnected() override { calls.push_back("disconnected"); }
  void onReConnecting(std::int32_t, std::int32_t) override { calls.push_back("reconnecting"); }
  void onReConnected() override { calls.push_back("reconnected"); }
  void onKickOut() override { calls.push_back("kickout"); }
  void onKoxReceiveMessage(std::shared_ptr<OvraMessage> m, std::int32_t) override {
    calls.push_back("receive " + m->type);
  }
  void onMessageRecalled(std::shared_ptr<OvraMessage>) override { calls.push_back("recalled"); }
  // Compares whole entries, so a received text is found as "receive TextMessage" and not as
  // "receive".
  bool has(const std::string& call) const {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  std::vector<std::string> calls;
};

// Gives each test a clean kit, client, defaults and secret store, plus a main queue and a window
// of its own, then records what the kit announces by two routes: delegate calls land in host,
// notifications in notes. Neither list is cleared during a test, so counts taken later include
// what came before.
class FacadeServiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A missing run file leaves run without an object. The fatal assertion then skips the test
    // body, though TearDown still runs.
    run = test::readStandInRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    // The process id keeps test processes that run at the same time out of each other's folder.
    // Tests within one process share the path, which TearDown empties again.
    sandbox = fs::temp_directory_path() / ("kit-facade-it-" + std::to_string(::getpid()));
    fs::create_directories(sandbox);
    ::setenv("OVRA_SANDBOX_ROOT", sandbox.c_str(), 1);
    platform::UserDefaults::resetForTesting(sandbox / "defaults.json");
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    test::useStandInSettings(run);
    KoxClient::resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    test::UiTestDriver::ensureApplication();
    window = std::make_unique<platform::Window>(QRectF(0, 0, 375, 812));
    window->makeKeyAndVisible();
    kit().resetForTesting();
    // All four names feed the one list, so notes keeps the order of arrival across them.
    for (std::string_view name :
         {kKoxUpdateConnectStatusNotification, kKoxMessageReceivedNotification,
          kKoxMessageUpdateChatUINotification, KOvraClientLibLastMessageReceivedNotification}) {
      tokens.push_back(platform::NotificationCenter::defaultCenter().observe(
          name, [this](const platform::Notification& n) { notes.push_back(n); }));
    }
    // The fixture holds its own reference to host, so the recorder lives through the whole test
    // however the kit keeps its delegates.
    kit().setOvraKitConnectionChangeDelegate(host);
    kit().setKoxKitMessageRecvDelegate(host);
  }
  void TearDown() override {
    // Observers go first. The one added by the upload failure test refers to a local of that
    // test's body, which no longer exists here, so a notification posted during the resets below
    // must not reach it.
    tokens.clear();
    kit().resetForTesting();
    KoxClient::resetForTesting();
    platform::LocalNotificationCenter::shared().resetForTesting();
    platform::AppLifecycle::shared().resetForTesting();
    window.reset();
    platform::UserDefaults::resetForTesting();
    // With an error code passed in, a folder that can't be removed doesn't throw out of the
    // clean-up.
    std::error_code ec;
    fs::remove_all(sandbox, ec);
  }
  static OvraClientKit& kit() { return OvraClientKit::sharedOvraKit(); }
  // Runs the main queue's loop while it waits, which is what lets callbacks and notifications
  // arrive; a plain sleep would hold them up. Returns false when the time runs out before pred
  // holds.
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 15s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  // The predicate never holds, so the loop runs for the full time. It serves checks that something
  // did not happen, which need time for it to have happened.
  void settle(platform::Duration d = 300ms) {
    waitFor([] { return false; }, d);
  }
  // The failure added here shows the status and body but doesn't stop the test; callers wrap the
  // call in ASSERT_TRUE for that.
  bool control(const std::string& route, const Json& body) {
    const platform::HttpResponse reply = test::postStandInControl(run, route, body);
    if (!reply.ok()) ADD_FAILURE() << "control " << reply.status << " " << reply.body;
    return reply.ok();
  }
  // Leaves out notifications whose object isn't Json, so the result can be shorter than count
  // gives for the same name.
  std::vector<Json> objectsOf(std::string_view name) const {
    std::vector<Json> out;
    for (const auto& n : notes) {
      if (n.name != name) continue;
      if (const Json* j = n.object.get<Json>()) out.push_back(*j);
    }
    return out;
  }
  std::size_t count(std::string_view name) const {
    return std::count_if(notes.begin(), notes.end(),
                         [&](const platform::Notification& n) { return n.name == name; });
  }

  // initSDK and connect as visitor, then wait until the session is synced.
  void connectAs(const std::string& visitor) {
    // The assertions in this helper return only from the helper. Callers need
    // ASSERT_NO_FATAL_FAILURE around it, or they would go on without a connection.
    kit().initSDK(OvraInitOption(false, run["apiUrl"].get<std::string>(),
                                 run["onlineUrl"].get<std::string>(),
                                 run["online"]["accessId"].get<std::string>(),
                                 run["online"]["accessSecret"].get<std::string>(),
                                 run["online"]["enterpriseId"].get<std::string>(), Json::object()));
    bool connected = false;
    std::string error;
    kit().connect(
        OvraConnectOption(visitor, "访客", "", "13800000000", Json{{"vip", "1"}}),
        [&] { connected = true; },
        [&](std::int64_t code, const std::string& text) {
          // The code and the space keep error non-empty even when the text is empty: code 7 with
          // no text gives "7 ", which still ends the wait.
          error = std::to_string(code) + " " + text;
        },
        {});
    ASSERT_TRUE(waitFor([&] { return connected || !error.empty(); })) << "no connect outcome";
    ASSERT_TRUE(error.empty()) << error;
    // Success of connect comes before the sync is known to be done, so the host's word is awaited
    // as well. The whole list is searched, so a second connect in the same test would be satisfied
    // by the first one's entry.
    ASSERT_TRUE(waitFor([&] { return host->has("synced"); })) << "never synced";
  }

  Json run;
  fs::path sandbox;
  // Declared before use, because members are destroyed in reverse: the scoped installation ends
  // while the queue it refers to still exists. As members, both are in place before SetUp runs.
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  std::unique_ptr<platform::Window> window;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::vector<platform::ObserverToken> tokens;
  std::vector<platform::Notification> notes;
};

// Follows one connection through its life: connect, a push from an unknown sender, a push from a
// known one, the queries, then disconnect. The unread counts build on each other, so the order of
// the pushes matters.
TEST_F(FacadeServiceTest, ConnectsAndAPushedMessageNotifiesCountsAndBanners) {
  ASSERT_NO_FATAL_FAILURE(connectAs("facade-visitor-1"));
  EXPECT_TRUE(kit().mqttConnected());
  const std::vector<Json> statuses = objectsOf(kKoxUpdateConnectStatusNotification);
  ASSERT_FALSE(statuses.empty());
  // Searches for the exact object instead of looking at the last one, since other statuses may be
  // posted around it. One with further keys beside connectStatus would not match.
  EXPECT_TRUE(std::find(statuses.begin(), statuses.end(), Json{{"connectStatus", true}}) !=
              statuses.end());
  // The vip entry was handed to connect in connectAs; here it has to turn up in the saved
  // parameters text.
  EXPECT_EQ(
      OnlineDataSave::shareOnlineDataSave().getConnectAdParams().find("vip") != std::string::npos,
      true);

  // A file that can't be opened or parsed turns into a null payload, not an exception.
  std::ifstream in(std::string(OVRA_ONLINE_FIXTURES) + "/msg_text.json");
  const Json payload =
      platform::parseJsonOptional(std::string(std::istreambuf_iterator<char>(in), {}))
          .value_or(Json());
  ASSERT_TRUE(control(
      "push", Json{{"visitorId", "facade-visitor-1"}, {"payload", payload}, {"type", "text"}}));
  ASSERT_TRUE(waitFor([&] { return count(kKoxMessageReceivedNotification) > 0; }));
  EXPECT_TRUE(host->has("receive TextMessage"));
  const std::vector<Json> counts = objectsOf(KOvraClientLibLastMessageReceivedNotification);
  // Exactly one is expected for one push, so an announcement made twice fails here.
  ASSERT_EQ(counts.size(), 1u);
  EXPECT_EQ(counts[0]["lastMessage"], "你好，请问有什么可以帮您？");
  EXPECT_EQ(counts[0]["unReadCount"], 1);
  // The agent is unknown to the messaging profile lookup: no banner.
  auto& banners = platform::LocalNotificationCenter::shared();
  // Absence can only be judged after the lookup had time to finish, hence the wait before both
  // lists are read.
  settle(1500ms);
  EXPECT_TRUE(banners.pendingRequests().empty());
  EXPECT_TRUE(banners.deliveredNotifications().empty());

  // From the service's endpoint, whose profile is known: a banner under its name.
  Json fromEndpoint = payload;
  fromEndpoint["sender"] = OnlineDataSave::shareOnlineDataSave().getEndpointId();
  // An id of its own makes this a second message and not a repeat of the first, from which the
  // rest of the payload is copied.
  fromEndpoint["messageUniqueId"] = "mu-2";
  ASSERT_TRUE(control(
      "push",
      Json{{"visitorId", "facade-visitor-1"}, {"payload", fromEndpoint}, {"type", "text"}}));
  // The first push is still in notes, so the second one has arrived when the count passes 1.
  ASSERT_TRUE(waitFor([&] { return count(kKoxMessageReceivedNotification) > 1; }));
  EXPECT_EQ(objectsOf(KOvraClientLibLastMessageReceivedNotification).back()["unReadCount"], 2);
  // The banner is awaited separately because the received notification doesn't show that it has
  // been delivered yet.
  ASSERT_TRUE(waitFor([&] { return !banners.deliveredNotifications().empty(); }));
  const platform::LocalNotificationRequest banner = banners.deliveredNotifications()[0].request;
  EXPECT_FALSE(banner.title.isEmpty());
  EXPECT_EQ(banner.subtitle, QStringLiteral("您有一条新消息"));
  // The badge is 1 while the unread count is already 2: the first message raised no banner.
  EXPECT_EQ(banner.badge, 1);

  // The unread query, the (not yet opened) session and a file URL.
  bool answered = false;
  // Both outcomes set answered, so an error ends the wait at once and is reported with its text
  // instead of as a timeout.
  kit().getUnreadMessage([&](const std::string&, std::int64_t) { answered = true; },
                         [&](const std::string& text) {
                           ADD_FAILURE() << text;
                           answered = true;
                         });
  EXPECT_TRUE(waitFor([&] { return answered; }));
  auto session = kit().getCurrentSessionInfo();
  ASSERT_TRUE(session);
  EXPECT_TRUE(session->mainUniqueId.empty());
  const std::string url = kit().genFileUrlWithFileId("file-1");
  // A search from the back limited to position 0 is a prefix test: it gives 0 when the URL starts
  // with apiUrl and npos otherwise.
  EXPECT_EQ(url.rfind(run["apiUrl"].get<std::string>(), 0), 0u) << url;
  EXPECT_NE(url.find("file-1"), std::string::npos);

  bool gone = false;
  kit().disconnect(std::nullopt, [&] { gone = true; }, {});
  EXPECT_TRUE(waitFor([&] { return gone; }));
  // The callback and the connection state are checked apart, with a few seconds allowed for the
  // state to follow.
  EXPECT_TRUE(waitFor([&] { return !kit().mqttConnected(); }, 5s));
}

// The observer and the send callbacks write into the same list, so their positions show which was
// heard first. The text covers success and the voice covers failure.
TEST_F(FacadeServiceTest, ASendAndAnInjectedUploadFailureAreAnnouncedBeforeTheHostHears) {
  ASSERT_NO_FATAL_FAILURE(connectAs("facade-visitor-2"));
  KoxClient& client = KoxClient::sharedKoxClient();
  const std::string endpoint = OnlineDataSave::shareOnlineDataSave().getEndpointId();
  std::vector<std::string> order;
  // Added to the fixture's tokens so it stays registered for both sends; the fixture's own
  // observer of this name keeps working beside it.
  tokens.push_back(platform::NotificationCenter::defaultCenter().observe(
      kKoxMessageUpdateChatUINotification, [&](const platform::Notification& n) {
        // A sendSuccess that doesn't hold a bool counts as "NO".
        order.push_back(std::string("note ") +
                        (n.userInfo.at("sendSuccess").valueOr<bool>(false) ? "YES" : "NO"));
      }));
  auto text = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "text", client.userId(), endpoint,
      std::shared_ptr<KoxMessageContent>(std::make_shared<KoxTextMessage>("你好")), 1, 0, 0.0);
  kit().sendMessage(
      KoxMessageSendOption(endpoint, text), {},
      [&](std::shared_ptr<OvraMessage>) { order.push_back("success"); },
      [&](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& t) {
        order.push_back("error " + std::to_string(code) + " " + t);
      });
  // Two entries are due per send, the note and the callback. The comparison of the whole list then
  // checks the order and rejects extra entries that are already there.
  ASSERT_TRUE(waitFor([&] { return order.size() >= 2; }));
  EXPECT_EQ(order, (std::vector<std::string>{"note YES", "success"}));

  order.clear();
  // Armed after the text has gone through and before the voice is sent, so the voice's commit is
  // the one that meets the 500.
  ASSERT_TRUE(
      control("fail", Json{{"endpoint", "file/commit"}, {"mode", "status"}, {"httpStatus", 500}}));
  const fs::path voice = sandbox / "voice.amr";
  // The bytes needn't be a playable recording, just a file to upload. The unnamed stream closes at
  // the end of the statement, so the content is on disk before the send.
  std::ofstream(voice, std::ios::binary) << "#!AMR\n voice bytes";
  auto media = std::make_shared<OvraMessage>(
      KoxLibUtils::getMsgUUID(), "", "voice", client.userId(), endpoint,
      KoxVoiceMessage::initMessageWithContent(voice.string(), 2, 17, "", ""), 1, 0, 0.0);
  kit().sendMessage(
      KoxMessageSendOption(endpoint, media), {},
      [&](std::shared_ptr<OvraMessage>) { order.push_back("success"); },
      [&](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& t) {
        order.push_back("error " + std::to_string(code) + " " + t);
      });
  ASSERT_TRUE(waitFor([&] { return order.size() >= 2; }));
  // The host sees the library's own code 4004, not the HTTP status 500 that caused it.
  EXPECT_EQ(order, (std::vector<std::string>{"note NO", "error 4004 上传文件失败"}));
}

// The library measures media and grabs frames only with the tools the facade's start-up gives
// it: a voice and a video made from real files go out with their real durations, and the video
// sent without a still gets a thumbnail from its first frame.
TEST_F(FacadeServiceTest, MediaMadeFromFilesCarryTheirDurationsAndTheVideoAThumbnail) {
  ASSERT_NO_FATAL_FAILURE(connectAs("facade-visitor-media"));
  const fs::path wav = sandbox / "voice.wav";
  const std::vector<std::int16_t> silence(20000, 0);  // 2.5 s at 8 kHz
  std::ofstream(wav, std::ios::binary) << platform::media::WavFile::encode({8000, 1}, silence);
  const fs::path clip = sandbox / "clip.mp4";
  {
    // The clip is written with a main queue of its own, installed just for this block. The sends
    // further down need the fixture's queue again, so the block must end before them.
    platform::ManualMainQueue writing;
    platform::ScopedMainQueue useWriting{writing};
    test::ClipSpec spec;  // 160 x 120, 48 frames at 24 fps: 2 s, with its sound
    ASSERT_TRUE(test::writeClip(writing, clip.string(), spec));
  }
  KoxClient& client = KoxClient::sharedKoxClient();
  const std::string endpoint = OnlineDataSave::shareOnlineDataSave().getEndpointId();
  // Shared between the test and both callbacks, which capture the pointer by value, so it outlives
  // the call to send. Outcomes is a list so that a second callback for the same message would
  // show.
  struct Sent {
    std::shared_ptr<OvraMessage> message;
    std::vector<std::string> outcomes;
  };
  auto send = [&](const char* type, const OvraMessageContent& content) {
    auto sent = std::make_shared<Sent>();
    sent->message = std::make_shared<OvraMessage>(KoxLibUtils::getMsgUUID(), "", type,
                                                  client.userId(), endpoint, content, 1, 0, 0.0);
    kit().sendMessage(
        KoxMessageSendOption(endpoint, sent->message), {},
        [sent](std::shared_ptr<OvraMessage>) { sent->outcomes.push_back("success"); },
        [sent](std::shared_ptr<OvraMessage>, std::int64_t code, const std::string& t) {
          sent->outcomes.push_back("error " + std::to_string(code) + " " + t);
        });
    return sent;
  };
  auto voiceContent = KoxVoiceMessage::initMessageWithUrl(wav.string(), "");
  auto videoContent = KoxVideoMessage::initMessageWithContent(clip.string(), "", "");
  // 20,000 samples at 8,000 a second are 2.5 s, so durations are in milliseconds. They are
  // measured when the content is made, before anything is sent.
  EXPECT_EQ(voiceContent->duration, 2500);
  // 48 frames at 24 a second make 2,000 ms; the upper bound leaves room for a file slightly longer
  // than its frames.
  EXPECT_GE(videoContent->duration, 2000);
  EXPECT_LT(videoContent->duration, 2200);
  auto voice = send("voice", voiceContent);
  auto video = send("video", videoContent);
  // Both sends are under way together, so this waits for an outcome of each, in whichever order
  // they finish.
  ASSERT_TRUE(waitFor([&] { return !voice->outcomes.empty() && !video->outcomes.empty(); }, 60s));
  EXPECT_EQ(voice->outcomes, std::vector<std::string>{"success"});
  EXPECT_EQ(video->outcomes, std::vector<std::string>{"success"});

  const std::optional<Json> received = test::standInReceived(run);
  ASSERT_TRUE(received);
  // The content object of the published record of uuid.
  auto published = [&](const std::string& uuid) {
    for (const Json& up : (*received)["upstream"]) {
      const std::string text = up.value("text", "");
      // The prefix is 12 characters long, 9 for the bracketed word and 3 for the "|1|", which is
      // why substr(12) below starts at the JSON. Changing one means changing the other.
      if (text.rfind("[MESSAGE]|1|", 0) != 0 || text.find(uuid) == std::string::npos) continue;
      const Json record = platform::parseJsonOptional(text.substr(12)).value_or(Json())["message"];
      // The content is a string that holds JSON inside the record's JSON, so it takes a second
      // parse.
      return platform::parseJsonOptional(record.value("content", "")).value_or(Json());
    }
    return Json();
  };
  const Json voiceWire = published(voice->message->messageUUID);
  EXPECT_EQ(voiceWire["duration"], 2500) << voiceWire.dump();
  const Json videoWire = published(video->message->messageUUID);
  // A video's duration sits one level down, under "video", while the voice has it at the top. It
  // is compared with the measured value because the exact length isn't fixed.
  EXPECT_EQ(videoWire["video"]["duration"], videoContent->duration) << videoWire.dump();
  ASSERT_TRUE(videoWire.contains("thumbnailImage")) << videoWire.dump();
  // The clip's frames are 160 x 120, so the thumbnail has to keep the full frame size.
  EXPECT_EQ(videoWire["thumbnailImage"]["width"], 160.0);
  EXPECT_EQ(videoWire["thumbnailImage"]["height"], 120.0);
  // The thumbnail's record was committed beside the video's.
  std::vector<std::string> videoEntries;
  // Gathers across all commits, since the two entries need not share one; they are matched by the
  // message's UUID.
  for (const Json& commit : (*received)["commits"]) {
    for (const Json& entry : commit["entries"]) {
      if (entry.value("messageUuid", "") == video->message->messageUUID) {
        videoEntries.push_back(entry.value("type", ""));
      }
    }
  }
  // The video's own entry has the type "audio", and the thumbnail's "img" comes after it.
  EXPECT_EQ(videoEntries, (std::vector<std::string>{"audio", "img"}));
}

TEST_F(FacadeServiceTest, KickOutShowsTheHudAndBannersOnlyWhenInactive) {
  ASSERT_NO_FATAL_FAILURE(connectAs("facade-visitor-3"));
  // Put in the background before the kick-out, because the banner checked at the end is expected
  // in that state.
  platform::AppLifecycle::shared().didEnterBackground();
  // The second login reuses this visitor's own connect option with a different device id, which is
  // what makes the service drop the first device.
  const std::optional<KoxConnectOption> mine = KoxClient::sharedKoxClient().connectOption();
  ASSERT_TRUE(mine);
  const platform::HttpRequest r = test::otherDeviceLogin(run, *mine, "other-device-0002");
  bool answered = false;
  platform::HttpClient::shared().send(r, [&](const platform::HttpResponse&) { answered = true; });
  // Only the arrival of an answer matters here; the proof that the login took effect is the host's
  // "kickout" below.
  ASSERT_TRUE(waitFor([&] { return answered; }));
  ASSERT_TRUE(waitFor([&] { return host->has("kickout"); }));
  // Checked without waiting: the connection must already be down when the host hears of the
  // kick-out.
  EXPECT_FALSE(kit().mqttConnected());
  EXPECT_EQ(platform::Hud::visibleCount(&window->rootView()), 1);
  const std::vector<Json> statuses = objectsOf(kKoxUpdateConnectStatusNotification);
  // The last status has to carry both keys; a plain disconnected status would not be equal.
  EXPECT_EQ(statuses.back(), (Json{{"connectStatus", false}, {"kickOut", true}}));
  auto pending = platform::LocalNotificationCenter::shared().pendingRequests();
  ASSERT_EQ(pending.size(), 1u);
  EXPECT_EQ(pending[0].title, QStringLiteral("被踢下线"));
}

// Start-up compares the new server address with the one saved by the earlier connect, so the test
// needs a real connect first and then a start with a different address.
TEST_F(FacadeServiceTest, MessagingStartWithAnotherServerEmptiesThePictureFolders) {
  ASSERT_NO_FATAL_FAILURE(connectAs("facade-visitor-4"));
  const std::string saved =
      platform::UserDefaults::standard().string(OvraClientKit::kServerUrlKey).value_or("");
  ASSERT_FALSE(saved.empty());
  const fs::path caches = NoxFileTool::cacheDirectory();
  for (const char* folder : {"Chat/Avatar", "Chat/ArrowMe", "Chat/MyPic", "Chat/VideoPic"}) {
    fs::create_directories(caches / folder);
    // Each folder gets a file, as an empty one would pass the check below without any clearing.
    std::ofstream(caches / folder / "old.jpg") << "x";
  }
  KoxInitOption option;
  // Appending to the saved address guarantees that the two differ.
  option.apiUrl = saved + "/other";
  kit().initWithOption(option);
  for (const char* folder : {"Chat/Avatar", "Chat/ArrowMe", "Chat/MyPic", "Chat/VideoPic"}) {
    // is_empty throws for a path that doesn't exist, so the folders must remain and lose only
    // their content. No wait precedes it: the clearing is done when initWithOption returns.
    EXPECT_TRUE(fs::is_empty(caches / folder)) << folder;
  }
}

}  // namespace
}  // namespace ovra
