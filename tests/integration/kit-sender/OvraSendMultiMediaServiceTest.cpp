// The host's one-call image sender end to end: the picture is saved, committed at the
// stand-in and published over the broker, the notification carries its four keys, group
// receivers are marked, and bad input always reaches the error callback.
#include "OvraClientKit/Src/OvraSendMultiMedia.h"

#include <gtest/gtest.h>

#include <QImage>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "OvraClientLib/Src/KoxClient.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/AsioMainQueue.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/ui/Image.h"
#include "tests/support/client/ClientStateRecorder.h"
#include "tests/support/client/StandInSettings.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra {
namespace {

using namespace std::chrono_literals;
using platform::Json;
namespace fs = std::filesystem;

// What one send reported. Both callbacks add to calls, so a test can wait for the first answer of
// either kind and then check that no second one came with it.
struct Outcome {
  std::shared_ptr<OvraMessage> sent;
  std::shared_ptr<OvraMessage> failed;
  std::vector<std::string> errors;
  int calls = 0;
};

class OvraSendMultiMediaServiceTest : public ::testing::Test {
 protected:
  // The run file is checked before the client is built from it; a fatal failure here makes the
  // test framework skip the test body.
  void SetUp() override {
    test::UiTestDriver::ensureApplication();
    run = test::readStandInRun();
    ASSERT_TRUE(run.is_object()) << "run.json missing";
    client = &test::freshStandInClient(run, events);
    // The observer captures this, so it writes into notes of the fixture that registered it.
    token = platform::NotificationCenter::defaultCenter().observe(
        KKoxSendMultiMediaImageNotification,
        [this](const platform::Notification& n) { notes.push_back(n.object); });
  }
  // Runs before the members are destroyed, so the client is reset while the queue and the event
  // recorder still exist.
  void TearDown() override { KoxClient::resetForTesting(); }

  std::string user(int i) const { return run["im"]["users"][i]["userId"].get<std::string>(); }
  // Drives the main queue while it waits, which is what lets queued callbacks run; returns false
  // once the timeout passes.
  bool waitFor(const std::function<bool()>& pred, platform::Duration timeout = 20s) {
    return platform::RunLoop::runUntil(pred, timeout);
  }
  // The connect callbacks are left empty: success is read from the "connected" event the recorder
  // collects.
  void connect() {
    const Json& u = run["im"]["users"][0];
    client->connect(
        KoxConnectOption(run["im"]["appId"].get<std::string>(), u["userId"].get<std::string>(),
                         u["accessToken"].get<std::string>()),
        {}, {}, {});
    ASSERT_TRUE(waitFor([&] { return events->has("connected"); }));
  }
  // Each call writes the same photo.png in the sandbox, so a second call replaces the file with
  // equal contents and returns the same path.
  std::string photo() {
    QImage pixels(640, 480, QImage::Format_RGB32);
    pixels.fill(QColor(30, 140, 90));
    const fs::path path = sandbox.path() / "photo.png";
    auto bytes = platform::media::ImageEncoder::png(platform::Image(pixels));
    EXPECT_TRUE(platform::writeFileAtomically(path, *bytes));
    return path.string();
  }
  // The callbacks keep a reference to out, so it must outlive the send; the tests declare it
  // before sending and wait before it leaves scope.
  void send(const std::string& path, const std::string& from, const std::string& to, Outcome& out) {
    OvraSendMultiMedia::KoxSendImageWithPath(
        path, from, to, [](float) {},
        [&out](std::shared_ptr<OvraMessage> m) {
          ++out.calls;
          out.sent = std::move(m);
        },
        [&out](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
          ++out.calls;
          out.failed = std::move(m);
          out.errors.push_back(std::to_string(code) + " " + text);
        });
  }

  // Members are destroyed in reverse order: use goes before the queue it refers to, and the
  // sandbox folder goes last.
  platform::testing::TempDir sandbox;
  platform::AsioMainQueue queue;
  platform::ScopedMainQueue use{queue};
  Json run;
  std::shared_ptr<test::ClientStateRecorder> events = std::make_shared<test::ClientStateRecorder>();
  KoxClient* client = nullptr;
  platform::ObserverToken token;
  std::vector<platform::Any> notes;
};

TEST_F(OvraSendMultiMediaServiceTest, APictureIsCommittedPublishedAndAnnounced) {
  connect();
  Outcome out;
  send(photo(), user(0), user(1), out);
  // Waits for either callback, so a refused send shows its error text below instead of only a
  // timeout.
  ASSERT_TRUE(waitFor([&] { return out.calls > 0; }));
  for (const auto& e : out.errors) ADD_FAILURE() << e;
  ASSERT_TRUE(out.sent);
  EXPECT_EQ(out.sent->type, "image");
  // 1 marks a single user as receiver; the group test expects 2.
  EXPECT_EQ(out.sent->msg_from, 1);
  // A UUID in text form: 32 hex digits and 4 hyphens.
  EXPECT_EQ(out.sent->messageUUID.size(), 36u);
  EXPECT_EQ(out.calls, 1);

  ASSERT_EQ(notes.size(), 1u);
  const auto* object = notes[0].get<platform::AnyMap>();
  ASSERT_NE(object, nullptr);
  // The size together with the four lookups below pins the exact set of keys.
  ASSERT_EQ(object->size(), 4u);
  const std::string saved = object->at("imagePath").valueOr<std::string>("");
  EXPECT_EQ(fs::path(saved).parent_path(), platform::Paths::caches() / "Chat" / "MyPic");
  // The saved copy is named after the message, not after the source: photo.png is stored under the
  // UUID as its stem.
  EXPECT_EQ(fs::path(saved).stem().string(), out.sent->messageUUID);
  EXPECT_TRUE(fs::exists(saved));
  EXPECT_TRUE(object->at("sendSuccess").valueOr<bool>(false));
  EXPECT_EQ(object->at("receiveId").valueOr<std::string>(""), user(1));
  // Compares pointers: observers get the very message object that the success callback got.
  EXPECT_EQ(object->at("koxMessage").getShared<OvraMessage>(), out.sent);

  const std::optional<Json> received = test::standInReceived(run);
  ASSERT_TRUE(received);
  bool committed = false;
  for (const Json& c : (*received)["commits"]) {
    for (const Json& e : c["entries"]) {
      committed |= e.value("messageUuid", "") == out.sent->messageUUID;
    }
  }
  EXPECT_TRUE(committed) << platform::dumpJson((*received)["commits"]);
  bool published = false;
  for (const Json& u : (*received)["upstream"]) {
    // Looks for the UUID anywhere in the published text, so the check does not depend on the
    // payload's layout.
    published |= u.value("text", "").find(out.sent->messageUUID) != std::string::npos;
  }
  EXPECT_TRUE(published);
}

TEST_F(OvraSendMultiMediaServiceTest, GroupReceiversAreSentAsGroupMessages) {
  connect();
  Outcome out;
  // Only the receiver id tells the sender that this is a group; no other argument differs from a
  // send to a user.
  send(photo(), user(0), "g-kit-sender-group", out);
  ASSERT_TRUE(waitFor([&] { return out.calls > 0; }));
  // Either outcome will do, since both callbacks hand over the message and only its marking is
  // tested here.
  const auto message = out.sent ? out.sent : out.failed;
  ASSERT_TRUE(message) << (out.errors.empty() ? "" : out.errors[0]);
  EXPECT_EQ(message->msg_from, 2);
  EXPECT_EQ(message->receiverId, "g-kit-sender-group");
}

// No connect and no wait: the input is refused without a session, and the callback has run by the
// time the call returns.
TEST_F(OvraSendMultiMediaServiceTest, BadInputReachesTheErrorCallbackOnce) {
  // Has a picture's extension but plain text inside, so a check of the name alone would let it
  // through.
  const fs::path text = sandbox.path() / "note.png";
  ASSERT_TRUE(platform::writeFileAtomically(text, "not a picture"));
  struct Case {
    std::string path;
    std::string from;
    std::string to;
    std::string error;
  };
  // Each row breaks one input and keeps the others usable, so the expected error can come only
  // from that input.
  const Case cases[] = {
      {"", "a", "b", "4004 图片路径无效"},
      {(sandbox.path() / "missing.png").string(), "a", "b", "4004 图片路径无效"},
      {text.string(), "a", "b", "4004 图片路径无效"},
      {photo(), "", "b", "4004 senderId或者receiverId不能为空"},
      {photo(), "a", "", "4004 senderId或者receiverId不能为空"},
  };
  for (const Case& c : cases) {
    // A host callback that reads the refused message, as hosts do.
    std::string seen;
    OvraSendMultiMedia::KoxSendImageWithPath(
        c.path, c.from, c.to, [](float) {}, [&](std::shared_ptr<OvraMessage>) { seen = "sent"; },
        [&](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
          // Appends instead of assigning, so a second call would double the text and fail the
          // comparison. With an empty sender the whole string is "4004 senderId或者receiverId不能为空
          // image >b".
          seen += std::to_string(code) + " " + text + " " + m->type + " " + m->senderId + ">" +
                  m->receiverId;
        });
    EXPECT_EQ(seen, c.error + " image " + c.from + ">" + c.to) << c.path;
  }
  EXPECT_TRUE(notes.empty());
  // A missing folder passes as well as an empty one; existence is tested first because is_empty
  // throws on a path that does not exist.
  EXPECT_FALSE(fs::exists(platform::Paths::caches() / "Chat" / "MyPic") &&
               !fs::is_empty(platform::Paths::caches() / "Chat" / "MyPic"))
      << "nothing saved for refused input";
}

}  // namespace
}  // namespace ovra
