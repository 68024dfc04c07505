// Media sends of the messaging client: size check, file-record commit, thumbnail, publish.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "platform/foundation/WorkerPool.h"
#include "tests/unit/client/ClientFixture.h"

namespace ovra::clienttest {
namespace {

using platform::Json;

// Nine bytes, returned by the thumbnail encoder for any picture, so tests can predict the
// thumbnail's hash and its size string "9".
const std::string kThumbBytes = "\xFF\xD8\xFF\xE0thumb";

// A PNG header naming a pixel size (only headers are read).
std::string pngHeader(std::uint32_t width, std::uint32_t height) {
  // The explicit length 16 is needed because the literal holds NUL bytes; without it the string
  // would stop after the 8-byte signature. The rest is the chunk length 13 and the tag IHDR.
  std::string out("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {width, height}) {
    // PNG stores sizes big-endian, so the high byte goes first: 600 becomes 00 00 02 58.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift));
  }
  // Five bytes finish the 13-byte IHDR data (depth 8, colour type 2, then three zeros), and four
  // zeros fill the checksum field. The whole header is 33 bytes long.
  out += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
  return out;
}

// Collects what a send's callbacks report. An error is kept as "code text", with " <no message>"
// appended when the callback got a null message, so an exact comparison also proves that the
// message was handed over. In send() progress counts only calls with exactly 1.0, while tests that
// call sendMessage themselves count each call.
struct Probe {
  int progress = 0;
  int success = 0;
  std::vector<std::string> errors;
};

// Adds a folder of real files and a recording thumbnail encoder to the client fixture. The usual
// path is loginAndConnect(), then send(), which leaves the commit request waiting, then
// commitBody() to inspect it, answerCommit() to let the publish happen, and lastRecord() with
// inner() to read what was published.
class MediaSendTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The process id keeps test processes that run at the same time out of each other's files.
    folder_ = std::filesystem::temp_directory_path() / ("media-send-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // Records each requested size as "WIDTHxHEIGHT" before returning the fixed bytes. It runs on a
    // worker thread, so tests read encoded only after send() has waited for the uploads.
    client->setThumbnailEncoder([this](const KoxImageMessage::ImageData&, int width, int height) {
      encoded.push_back(std::to_string(width) + "x" + std::to_string(height));
      return std::optional<std::string>(kThumbBytes);
    });
  }
  void TearDown() override {
    ClientTest::TearDown();
    std::filesystem::remove_all(folder_);
  }

 public:
  // Writes a media file for the cases.
  std::string file(const std::string& name, const std::string& bytes) {
    const auto path = (folder_ / name).string();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 protected:
  // Sends one message of origin 3 from u1 to peer and returns once the file work is done, with the
  // commit, if one was made, still unanswered. The callbacks hold probe by reference, so they may
  // run only while it is alive. An ASSERT failing in here leaves this helper but not the calling
  // test.
  void send(OvraMessageContent content, const std::string& type, Probe& probe,
            const std::string& uuid = "UUID-M") {
    auto message =
        std::make_shared<OvraMessage>(uuid, "", type, "u1", "peer", std::move(content), 3, 0, 0.0);
    client->sendMessage(
        KoxMessageSendOption("peer", message), [&probe](float p) { probe.progress += p == 1.0f; },
        [&probe](std::shared_ptr<OvraMessage>) { ++probe.success; },
        [&probe](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
          probe.errors.push_back(std::to_string(code) + " " + text + (m ? "" : " <no message>"));
        });
    // File reading and thumbnail encoding happen off this thread, so checking the commit without
    // this wait would race with them.
    ASSERT_TRUE(client->waitForUploadsForTesting(std::chrono::seconds(60)));
    settle();
  }
  // The body of the latest commit request; callsTo() gives indexes into http.calls, newest last.
  // Returns null when there was no commit or its body does not parse, so callers check the type or
  // size before using entries.
  Json commitBody() {
    auto calls = http.callsTo("file/commit");
    if (calls.empty()) return nullptr;
    return platform::parseJsonOptional(http.calls[calls.back()].request.json).value_or(nullptr);
  }
  // Answers the commit with result 0 and one empty object per file entry; 2 gives a data array of
  // [{},{}]. The count must match the entries sent, because a reply with fewer items counts as a
  // failed upload. Draining the queue lets the publish follow.
  bool answerCommit(std::size_t items) {
    Json data = Json::array();
    for (std::size_t i = 0; i < items; ++i) data.push_back(Json::object());
    const bool answered = http.answer("file/commit", Json{{"result", 0}, {"data", data}}.dump());
    queue.drain();
    return answered;
  }
  // The published record, or null when the last publish is not a media "[MESSAGE]".
  Json lastRecord(std::size_t before) {
    // The caller passes the publish count taken before its send, so an older message is not
    // mistaken for the new one. The prefix fixes origin 3, the one send() uses.
    auto all = published();
    if (all.size() <= before || all.back().rfind("[MESSAGE]|3|", 0) != 0) return nullptr;
    // 12 is the length of "[MESSAGE]|3|"; what follows it is the JSON text.
    return (*platform::parseJsonOptional(all.back().substr(12)))["message"];
  }
  // Fields such as content and pushPayload are JSON text stored as a string inside the record, so
  // they need a second parse.
  static Json inner(const Json& record, const char* key) {
    return *platform::parseJsonOptional(record[key].get<std::string>());
  }

  std::filesystem::path folder_;
  // Sizes asked of the encoder, in call order. They add up over several sends in one test unless
  // cleared.
  std::vector<std::string> encoded;
};

// Follows each kind through the whole path: signed commit URL, one entry per file, nothing
// published until the commit is answered, then a record with the exact content keys and push
// label.
TEST_F(MediaSendTest, EachKindCommitsItsFileRecordsThenPublishes) {
  struct Case {
    const char* kind;
    // A function rather than a ready value, because the files must be written by the running
    // fixture. file() has to be public for this: a lambda inside a test's derived class cannot
    // reach a protected member through a MediaSendTest reference.
    std::function<OvraMessageContent(MediaSendTest&)> content;
    std::vector<std::string> entryTypes;  // main file first, then the thumbnail
    // Compared with the full key list in iteration order, so an added key fails the test just as a
    // dropped one does.
    std::vector<std::string> contentKeys;
    const char* pushLabel;
  };
  const std::vector<Case> cases = {
      {"image",
       [](MediaSendTest& t) {
         return KoxImageMessage::initMessageWithImageURI(t.file("p.png", pngHeader(600, 300)),
                                                         "EX");
       },
       {"img", "img"},
       {"extra", "localFileURL", "originImage", "thumbnailImage"},
       "[图片]"},
      {"voice",
       [](MediaSendTest& t) {
         return KoxVoiceMessage::initMessageWithContent(t.file("v.amr", "#!AMR voice"), 2500, 11,
                                                        "", "EX");
       },
       {"audio"},
       {"duration", "extra", "fileId", "localFileURL", "size"},
       "[语音]"},
      {"video",
       [](MediaSendTest& t) {
         return KoxVideoMessage::initMessageWithContent(t.file("c.mp4", "video-bytes"),
                                                        t.file("c.png", pngHeader(300, 600)), 4000,
                                                        640, 480, 11, "", "EX");
       },
       {"audio", "img"},
       {"extra", "localFileURL", "thumbnailImage", "video"},
       "[视频]"},
      {"file",
       [](MediaSendTest&) {
         // This kind carries a URL instead of a local file. It still makes one commit, with an
         // empty array as body, and its content has no keys and its push label is empty.
         return KoxFileMessage::initMessageWithContent("http://h/f.pdf", 10, "pdf", "f.pdf");
       },
       {},
       {},
       ""},
  };
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    Probe probe;
    // Earlier cases leave their publishes and commits recorded, so the checks compare against
    // counts taken before this send.
    const auto before = published().size();
    const auto commitsBefore = http.callsTo("file/commit").size();
    send(c.content(*this), c.kind, probe, std::string("UUID-") + c.kind);
    ASSERT_EQ(http.callsTo("file/commit").size(), commitsBefore + 1);
    const std::string url = http.calls[http.callsTo("file/commit").back()].request.url;
    // Every item, in the commit's own order.
    std::vector<std::string> names;
    const std::string query = url.substr(url.find('?') + 1);
    // Splits the query at each "&". A find() that returns npos is clamped to the query's size,
    // which makes the last item end there and the next start lie one past it, ending the loop. For
    // "a=1&b=2" (7 characters) the starts are 0 and 4, then 8 stops it.
    for (std::size_t at = 0; at <= query.size();) {
      const auto amp = std::min(query.find('&', at), query.size());
      const std::string item = query.substr(at, amp - at);
      names.push_back(item.substr(0, item.find('=')));
      at = amp + 1;
    }
    // The order is part of the check, not just the presence of the items.
    EXPECT_EQ(names, (std::vector<std::string>{"appId", "userId", "timestamp", "signature", "nonce",
                                               "deviceId"}));
    EXPECT_NE(url.find("appId=app1&userId=u1&"), std::string::npos);
    const Json body = commitBody();
    ASSERT_TRUE(body.is_array());
    ASSERT_EQ(body.size(), c.entryTypes.size());
    for (std::size_t i = 0; i < body.size(); ++i) {
      const Json& entry = body[i];
      EXPECT_EQ(entry["messageUuid"], std::string("UUID-") + c.kind);
      EXPECT_EQ(entry["type"], c.entryTypes[i]);
      const std::string path = entry["path"];
      EXPECT_EQ(path.substr(path.size() - c.entryTypes[i].size()), c.entryTypes[i]);
      // The path is nine characters followed by the entry type: 12 in all for "img", 14 for
      // "audio".
      EXPECT_EQ(path.size(), 9 + c.entryTypes[i].size());
      EXPECT_EQ(entry["fileId"].get<std::string>().size(), 32u);
      // An MD5 digest written in hex has 32 characters; the next test compares the actual values.
      EXPECT_EQ(entry["hash"].get<std::string>().size(), 32u);
    }
    EXPECT_EQ(published().size(), before);  // nothing before the commit answers

    ASSERT_TRUE(answerCommit(body.size()));
    const Json record = lastRecord(before);
    ASSERT_TRUE(record.is_object());
    EXPECT_EQ(record["type"], c.kind);
    EXPECT_EQ(record["receiverId"], "peer");
    // The receiver goes out under receiverId only.
    EXPECT_FALSE(record.contains("targetId"));
    const Json content = inner(record, "content");
    std::vector<std::string> keys;
    for (auto it = content.begin(); it != content.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, c.contentKeys);
    EXPECT_EQ(inner(record, "pushPayload")["pushContent"], c.pushLabel);
    EXPECT_TRUE(probe.errors.empty());
  }
}

// The short side is scaled to 198 and the other side keeps the ratio: for 600 x 300, 300 becomes
// 198 and 600 becomes 600 * 198 / 300 = 396.
TEST_F(MediaSendTest, PictureThumbnailHasShortSide198AndDescribesBothFiles) {
  loginAndConnect();
  Probe probe;
  const std::string bytes = pngHeader(600, 300);
  send(KoxImageMessage::initMessageWithImageURI(file("p.png", bytes), ""), "image", probe);
  EXPECT_EQ(encoded, (std::vector<std::string>{"396x198"}));
  const Json body = commitBody();
  ASSERT_EQ(body.size(), 2u);
  // Sizes travel as decimal strings, here "33".
  EXPECT_EQ(body[0]["size"], std::to_string(bytes.size()));
  EXPECT_EQ(body[0]["hash"], KoxLibUtils::dataConversionMD5(bytes));
  // The second entry's hash covers the encoder's output, not the source picture.
  EXPECT_EQ(body[1]["hash"], KoxLibUtils::dataConversionMD5(kThumbBytes));
  ASSERT_TRUE(answerCommit(2));
  const Json content = inner(lastRecord(0), "content");
  EXPECT_EQ(content["thumbnailImage"]["width"], 396.0);
  // The published content must point at the same file ids that were committed, or the receiver
  // could not match picture and record.
  EXPECT_EQ(content["thumbnailImage"]["fileId"], body[1]["fileId"]);
  EXPECT_EQ(content["originImage"]["height"], 300.0);
  // The name is the committed file id plus the extension of the local file, not the local name
  // "p.png".
  EXPECT_EQ(content["originImage"]["name"], body[0]["fileId"].get<std::string>() + ".png");
}

// A picture that yields no usable size is still sent: the encoder is not called, the commit has
// one entry instead of two, and the content simply lacks thumbnailImage.
TEST_F(MediaSendTest, UndecodablePictureIsSentWithoutThumbnail) {
  loginAndConnect();
  const std::string path = file("bad.jpg", "not a picture");
  // Two ways to have no size: bytes that are no picture, read from the path, and image data passed
  // in with width and height 0.
  const std::vector<std::shared_ptr<KoxImageMessage>> pictures = {
      KoxImageMessage::initMessageWithImageURI(path, ""),
      KoxImageMessage::initMessageWithImageURI(
          path, std::make_shared<KoxImageMessage::ImageData>(KoxImageMessage::ImageData{"x", 0, 0}),
          0, 0, 0, "", "", ""),
  };
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    SCOPED_TRACE(i);
    Probe probe;
    const auto before = published().size();
    send(pictures[i], "image", probe);
    EXPECT_TRUE(encoded.empty());
    ASSERT_EQ(commitBody().size(), 1u);
    ASSERT_TRUE(answerCommit(1));
    const Json content = inner(lastRecord(before), "content");
    EXPECT_FALSE(content.contains("thumbnailImage"));
    EXPECT_TRUE(content.contains("originImage"));
    EXPECT_TRUE(probe.errors.empty());
  }
}

TEST_F(MediaSendTest, FileOverTheLimitIsRefusedBeforeAnyRequest) {
  loginAndConnect();
  // With a limit of 0 even this 33-byte picture is too large. Pictures get the same 4030 text as
  // the other kinds, although it speaks of a video.
  client->setFileSize(0.0);
  Probe probe;
  const auto before = published().size();
  send(KoxImageMessage::initMessageWithImageURI(file("p.png", pngHeader(8, 8)), ""), "image",
       probe);
  EXPECT_EQ(probe.errors, (std::vector<std::string>{"4030 视频过大，无法发送，请使用APP直接录制"}));
  EXPECT_TRUE(http.callsTo("file/commit").empty());
  EXPECT_EQ(published().size(), before);
}

// Two kinds of failure, two codes: a file that is too large gives 4030, one that cannot be read as
// a file gives 4004. In each case the send is also dropped from the sending dictionary, so nothing
// stays pending.
TEST_F(MediaSendTest, FileThatCannotBeSentFailsOnceAndIsNeitherCommittedNorPublished) {
  struct Case {
    const char* name;
    std::string path;
    std::string error;
  };
  // Sparse: the size is all that is looked at before the file is refused.
  const std::string huge = file("huge.amr", "");
  // 268435457 bytes, one more than 256 MiB.
  std::filesystem::resize_file(huge, (std::uintmax_t{256} << 20) + 1);
  std::filesystem::create_directories(folder_ / "dir.amr");
  const std::vector<Case> cases = {
      {"past the 256 MiB read bound", huge, "4030 视频过大，无法发送，请使用APP直接录制"},
      {"missing", (folder_ / "gone.amr").string(), "4004 上传文件失败"},
      {"a folder", (folder_ / "dir.amr").string(), "4004 上传文件失败"},
  };
  loginAndConnect();
  // Raises the configured limit to 1 GiB so that it cannot be what refuses the large file; only
  // the fixed read bound is left to do so.
  client->setFileSize(KoxClient::fileSizeForBytes(std::int64_t{1} << 30));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    const auto before = published().size();
    send(KoxVoiceMessage::initMessageWithContent(c.path, 1000, 5, "", ""), "voice", probe);
    EXPECT_EQ(probe.errors, std::vector<std::string>{c.error});
    // No case here may commit, so the list stays empty for the whole test and needs no count taken
    // beforehand.
    EXPECT_TRUE(http.callsTo("file/commit").empty());
    EXPECT_EQ(published().size(), before);
    EXPECT_TRUE(client->mutableSendingDictionary().empty());
  }
}

// A send whose origin names neither the messaging client (1) nor the customer-service layer
// (3) cannot be published: it is refused before its file is read or its records committed.
TEST_F(MediaSendTest, UnknownOriginIsRefusedBeforeAnythingIsCommitted) {
  struct Case {
    std::int64_t from;
    bool sent;
  };
  // Covers both accepted origins and their neighbours on each side, including the gap at 2.
  const std::vector<Case> cases = {{1, true},  {3, true},  {0, false},
                                   {2, false}, {4, false}, {-1, false}};
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    Probe probe;
    const auto commits = http.callsTo("file/commit").size();
    const auto before = published().size();
    // A separate uuid per case lets the acknowledgement below match this send alone.
    const std::string uuid = "UUID-FROM-" + std::to_string(c.from);
    // Built here instead of through send(), which fixes the origin at 3.
    auto message = std::make_shared<OvraMessage>(
        uuid, "", "voice", "u1", "peer",
        KoxVoiceMessage::initMessageWithContent(file("v.amr", "#!AMR voice"), 1000, 11, "", ""),
        c.from, 0, 0.0);
    client->sendMessage(
        KoxMessageSendOption("peer", message), [&probe](float) { ++probe.progress; },
        [&probe](std::shared_ptr<OvraMessage>) { ++probe.success; },
        [&probe](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
          probe.errors.push_back(std::to_string(code) + " " + text + (m ? "" : " <no message>"));
        });
    ASSERT_TRUE(client->waitForUploadsForTesting(std::chrono::seconds(60)));
    settle();
    if (!c.sent) {
      EXPECT_EQ(probe.errors, std::vector<std::string>{"4004 消息来源无效"});
      EXPECT_EQ(http.callsTo("file/commit").size(), commits);
      EXPECT_EQ(published().size(), before);
      EXPECT_TRUE(client->mutableSendingDictionary().empty());
      continue;
    }
    ASSERT_EQ(http.callsTo("file/commit").size(), commits + 1);
    ASSERT_TRUE(answerCommit(1));
    ASSERT_EQ(published().size(), before + 1);
    // rfind with position 0 tests for a prefix. lastRecord() would not do, as it accepts origin 3
    // only.
    EXPECT_EQ(published().back().rfind("[MESSAGE]|" + std::to_string(c.from) + "|", 0), 0u);
    // Success comes from this acknowledgement, matched by uuid, and not from the publish itself.
    push("[MESSAGE ACK]|app1|u1|true|" + uuid + "|srv-" + std::to_string(c.from));
    EXPECT_EQ(probe.success, 1);
    EXPECT_TRUE(probe.errors.empty());
  }
}

// The thumbnail image and its described size come from separate choices. A still is preferred for
// the image, but a grabbed frame is preferred for the width and height, which are the source's
// pixels and not the scaled size.
TEST_F(MediaSendTest, VideoThumbnailIsDescribedWithTheVideoFramesPixelSize) {
  struct Case {
    const char* name;
    bool still;      // a 300 x 600 still beside the video
    bool frameGrab;  // the video tools grab a 640 x 480 frame
    const char* encoded;
    double width;
    double height;
  };
  // Again the short side becomes 198: 300 x 600 gives 198 x 396, and 640 x 480 gives 640 * 198 /
  // 480 = 264 by 198. In the last case the still is encoded while the frame's 640 x 480 is
  // reported.
  const std::vector<Case> cases = {
      {"still only", true, false, "198x396", 300, 600},
      {"frame only", false, true, "264x198", 640, 480},
      {"still shown, frame measured", true, true, "198x396", 640, 480},
  };
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KoxLibUtils::VideoTools tools;
    if (c.frameGrab) {
      tools.thumbnail = [](const std::string&) { return std::optional(pngHeader(640, 480)); };
    }
    // The tools are set outside the client and outlast a case, so they are replaced each time,
    // also with an empty set when no frame is to be grabbed.
    KoxLibUtils::setVideoTools(tools);
    // Keeps the size check below to this case's single encoding.
    encoded.clear();
    Probe probe;
    const auto before = published().size();
    send(KoxVideoMessage::initMessageWithContent(file("c.mp4", "video-bytes"),
                                                 c.still ? file("c.png", pngHeader(300, 600)) : "",
                                                 4000, 640, 480, 11, "", ""),
         "video", probe, std::string("UUID-V-") + c.name);
    EXPECT_EQ(encoded, std::vector<std::string>{c.encoded});
    ASSERT_TRUE(answerCommit(2));
    const Json content = inner(lastRecord(before), "content");
    EXPECT_EQ(content["thumbnailImage"]["width"], c.width);
    EXPECT_EQ(content["thumbnailImage"]["height"], c.height);
    EXPECT_EQ(content["thumbnailImage"]["size"], std::to_string(kThumbBytes.size()));
    EXPECT_EQ(content["video"]["width"], 640.0);
    EXPECT_TRUE(probe.errors.empty());
  }
}

// Slow file and picture work must stay off the calling thread. Each hook notes whether it ran on a
// pool worker.
TEST_F(MediaSendTest, FileReadsThumbnailsAndFrameGrabsRunOnAWorker) {
  std::vector<bool> onWorker;
  // Replaces the encoder from SetUp, so encoded stays empty in this test. Both hooks write to
  // onWorker from workers; send() waits for each upload, which fixes the order and lets the vector
  // be read afterwards.
  client->setThumbnailEncoder([&onWorker](const KoxImageMessage::ImageData&, int, int) {
    onWorker.push_back(platform::WorkerPool::shared().isWorkerThread());
    return std::optional<std::string>(kThumbBytes);
  });
  KoxLibUtils::VideoTools tools;
  tools.thumbnail = [&onWorker](const std::string&) {
    onWorker.push_back(platform::WorkerPool::shared().isWorkerThread());
    return std::optional(pngHeader(64, 48));
  };
  KoxLibUtils::setVideoTools(tools);
  loginAndConnect();
  Probe probe;
  send(KoxImageMessage::initMessageWithImageURI(file("p.png", pngHeader(60, 30)), ""), "image",
       probe);
  // The empty still path forces the frame grab.
  send(KoxVideoMessage::initMessageWithContent(file("c.mp4", "video-bytes"), "", 4000, 64, 48, 11,
                                               "", ""),
       "video", probe);
  // The picture's encoder, the video's frame grab and its encoder.
  EXPECT_EQ(onWorker, (std::vector<bool>{true, true, true}));
  EXPECT_EQ(http.callsTo("file/commit").size(), 2u);
}

// A send must end in one error even when its client is replaced under it, whether the file is
// still being worked on or the commit is already out.
TEST_F(MediaSendTest, SendWhoseClientGoesMidwayEndsInExactlyOneError) {
  struct Case {
    const char* name;
    bool commitStarted;  // the client goes after the commit request left
  };
  for (const Case& c : {Case{"while the file is read", false}, Case{"during the commit", true}}) {
    SCOPED_TRACE(c.name);
    // Each case starts with a new client, since the previous case replaced its own. The fixture's
    // pointer has to be renewed after each reset.
    KoxClient::resetForTesting(fakes.factory());
    client = &KoxClient::sharedKoxClient();
    client->initWithOption(KoxInitOption(false, kApiUrl, false));
    loginAndConnect();
    Probe probe;
    auto message = std::make_shared<OvraMessage>(
        "UUID-GONE", "", "voice", "u1", "peer",
        KoxVoiceMessage::initMessageWithContent(file("v.amr", "voice"), 1000, 5, "", ""), 3, 0,
        0.0);
    // Called directly because send() would wait for the upload, and the first case needs the
    // client to go before that.
    client->sendMessage(
        KoxMessageSendOption("peer", message), [&probe](float) { ++probe.progress; },
        [&probe](std::shared_ptr<OvraMessage>) { ++probe.success; },
        [&probe](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
          probe.errors.push_back(std::to_string(code) + " " + text + (m ? "" : " <no message>"));
        });
    if (c.commitStarted) {
      ASSERT_TRUE(client->waitForUploadsForTesting(std::chrono::seconds(60)));
      settle();
      ASSERT_EQ(commitBody().size(), 1u);
    }
    KoxClient::resetForTesting(fakes.factory());
    client = &KoxClient::sharedKoxClient();
    // The upload belongs to the replaced client, so the wait is on the shared pool and not on the
    // new client.
    platform::WorkerPool::shared().waitIdle(std::chrono::seconds(60));
    settle();
    if (c.commitStarted) {
      // The reply arrives after the client has gone; it must neither publish the message nor
      // report a second error.
      ASSERT_TRUE(answerCommit(1));
    }
    settle();
    EXPECT_EQ(probe.errors, std::vector<std::string>{"4004 当前网络不畅通"});
    EXPECT_EQ(probe.success + probe.progress, 0);
  }
}

// The stored limit is in bytes and has to hold exactly to the byte after being applied to the
// client: 1048576 bytes pass a limit of 1048576, 1048577 do not.
TEST_F(MediaSendTest, StoredByteLimitAcceptsUpToItAndRefusesOneByteMore) {
  loginAndConnect();
  struct Case {
    std::int64_t limit;
    std::size_t bytes;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {1048576, 1048575, true},   {1048576, 1048576, true},    {1048576, 1048577, false},
      {1000, 1000, true},         {1000, 1001, false},         {52428800, 51300000, true},
      {52428800, 52428800, true}, {52428800, 52428801, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " " + std::to_string(c.bytes));
    // Takes the route of a limit from the app settings: save the JSON, then apply it to the
    // client. Saving comes first, as the second call reads what was stored.
    OnlineDataSave::shareOnlineDataSave().saveAppSetting(R"({"appSettings":{"fileSize":)" +
                                                         std::to_string(c.limit) + "}}");
    OnlineInitOption::applyAppSettingFileSize();
    Probe probe;
    const auto commits = http.callsTo("file/commit").size();
    // The same file name is reused; opening it for writing truncates it, so its size is exactly
    // this case's byte count.
    send(KoxVoiceMessage::initMessageWithContent(file("v.amr", std::string(c.bytes, 'v')), 1, 1, "",
                                                 ""),
         "voice", probe);
    if (c.accepted) {
      EXPECT_TRUE(probe.errors.empty());
      EXPECT_EQ(http.callsTo("file/commit").size(), commits + 1);
    } else {
      EXPECT_EQ(probe.errors,
                (std::vector<std::string>{"4030 视频过大，无法发送，请使用APP直接录制"}));
      EXPECT_EQ(http.callsTo("file/commit").size(), commits);
    }
  }
}

// Short replies, a nonzero result, absent data and a transport error all end alike: one 4004
// error, no publish and no entry left in the sending dictionary.
TEST_F(MediaSendTest, FailedCommitReportsUploadFailureOnce) {
  struct Case {
    const char* name;
    std::string reply;
    std::string transportError;
  };
  // A picture with a thumbnail has two entries, so a single data item is one too few even though
  // result is 0.
  const std::vector<Case> cases = {
      {"fewer items than entries", R"({"result":0,"data":[{}]})", ""},
      {"result not 0", R"({"result":1,"data":[{},{}]})", ""},
      {"no data", R"({"result":0})", ""},
      {"request failure", "", "connection refused"},
  };
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    const auto before = published().size();
    send(KoxImageMessage::initMessageWithImageURI(file("p.png", pngHeader(20, 10)), ""), "image",
         probe);
    ASSERT_EQ(commitBody().size(), 2u);
    ASSERT_TRUE(http.answer("file/commit", c.reply, c.transportError));
    settle();
    EXPECT_EQ(probe.errors, (std::vector<std::string>{"4004 上传文件失败"}));
    EXPECT_EQ(published().size(), before);
    EXPECT_TRUE(client->mutableSendingDictionary().empty());
  }
}

TEST_F(MediaSendTest, SendWhileNotConnectedFailsOnceWithoutCommit) {
  // The login is answered but the broker is not, which leaves the client between the two states. A
  // send now fails at once instead of waiting for the connection.
  client->connect(option(), {}, {}, {});
  ASSERT_TRUE(http.answer("user/login", loginOk()));  // broker not answered: connecting
  Probe probe;
  send(KoxVoiceMessage::initMessageWithContent(file("v.amr", "voice"), 1000, 5, "", ""), "voice",
       probe);
  EXPECT_EQ(probe.errors, (std::vector<std::string>{"4004 当前网络不畅通"}));
  EXPECT_TRUE(http.callsTo("file/commit").empty());
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
}

TEST_F(MediaSendTest, AcknowledgedMediaSendReportsProgressAndSuccessOnce) {
  loginAndConnect();
  Probe probe;
  send(KoxVoiceMessage::initMessageWithContent(file("v.amr", "voice"), 1000, 5, "", ""), "voice",
       probe, "UUID-ACK");
  ASSERT_TRUE(answerCommit(1));
  // The message is published by now, but that alone is not success.
  EXPECT_EQ(probe.success, 0);
  push("[MESSAGE ACK]|app1|u1|true|UUID-ACK|srv-1");
  // A repeated acknowledgement must not report success or progress a second time.
  push("[MESSAGE ACK]|app1|u1|true|UUID-ACK|srv-1");
  EXPECT_EQ(probe.progress, 1);
  EXPECT_EQ(probe.success, 1);
  EXPECT_TRUE(probe.errors.empty());
}

// A media send waits for its acknowledgement as a text does: published again after the
// repeat time, given up with 4004 at the bound.
TEST_F(MediaSendTest, AMediaSendWithoutItsAckIsPublishedAgainThenGivenUp) {
  loginAndConnect();
  Probe probe;
  send(KoxVoiceMessage::initMessageWithContent(file("v.amr", "voice"), 1000, 5, "", ""), "voice",
       probe, "UUID-SILENT");
  ASSERT_TRUE(answerCommit(1));
  // The repeat must be the identical payload, so counting equal strings shows how often the
  // message went out.
  const std::string payload = published().back();
  auto times = [&] {
    const auto all = published();
    return std::count(all.begin(), all.end(), payload);
  };
  queue.advance(KoxClient::kAckRepeatAfter);
  queue.drain();
  EXPECT_EQ(times(), 2);
  // Advances by the remainder only, so the total time since the publish is exactly
  // kAckGiveUpAfter.
  queue.advance(KoxClient::kAckGiveUpAfter - KoxClient::kAckRepeatAfter);
  queue.drain();
  EXPECT_EQ(probe.errors, (std::vector<std::string>{"4004 当前网络不畅通"}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  // An acknowledgement that comes after giving up is ignored, since the error has already been
  // reported.
  push("[MESSAGE ACK]|app1|u1|true|UUID-SILENT|srv-1");
  EXPECT_EQ(probe.success, 0);
}

TEST_F(MediaSendTest, PublishRefusedAfterTheCommitFailsOnceAndIsNotKept) {
  loginAndConnect();
  Probe probe;
  send(KoxVoiceMessage::initMessageWithContent(file("v.amr", "voice"), 1000, 5, "", ""), "voice",
       probe, "UUID-FULL");
  // Set after send() and before the commit is answered, so the upload succeeds and only the
  // message's publish is refused.
  fakes.last()->setPublishResult(-1);  // the outgoing queue is full
  ASSERT_TRUE(answerCommit(1));
  EXPECT_EQ(probe.errors, (std::vector<std::string>{"4004 当前网络不畅通"}));
  EXPECT_TRUE(client->mutableSendingDictionary().empty());
  // The refused send was not kept, so an acknowledgement for its uuid finds nothing to complete.
  push("[MESSAGE ACK]|app1|u1|true|UUID-FULL|srv-1");
  EXPECT_EQ(probe.success, 0);
}

// Looks for the login token in the recorded HTTP traffic and for the file's raw bytes in each
// published payload.
TEST_F(MediaSendTest, CommitCarriesNoSecretsAndPublishesNoFileBytes) {
  loginAndConnect();
  Probe probe;
  send(KoxVoiceMessage::initMessageWithContent(file("v.amr", "RAW-VOICE-BYTES"), 1000, 5, "", ""),
       "voice", probe);
  ASSERT_TRUE(answerCommit(1));
  EXPECT_EQ(http.everything().find("TOKEN-XYZ"), std::string::npos);
  for (const auto& payload : published()) {
    EXPECT_EQ(payload.find("RAW-VOICE-BYTES"), std::string::npos);
  }
}

TEST_F(ClientTest, MentionReceiptPublishesOnlyForQualifyingGroups) {
  struct Case {
    const char* groupId;
    const char* msgId;
    const char* payload;
  };
  // Only a "g-" prefix with something after it, together with a message id, gives a receipt. The
  // other rows each break one of these conditions.
  const std::vector<Case> cases = {
      {"g-7", "m9", "[AT ACK]|app1|u1|g-7|m9"},
      {"g-", "m9", ""},
      {"x-7", "m9", ""},
      {"g-7", "", ""},
  };
  loginAndConnect();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.groupId);
    const auto before = published().size();
    client->sendATMessageRead(KoxATMessageReadOption(c.groupId, c.msgId));
    // The publish count grows by one in the refused cases too; what differs is that their payload
    // is empty.
    ASSERT_EQ(published().size(), before + 1);
    EXPECT_EQ(published().back(), c.payload);
  }
}

TEST_F(ClientTest, FileUrlIsSignedAgainForItsLastFileIdItem) {
  loginAndConnect();
  const std::string old = client->genFileUrlWithFileId("abc");
  const std::string fresh = client->updateWithFileUrl(old);
  EXPECT_EQ(fresh.rfind(std::string(kApiUrl) + "/file/download?", 0), 0u);
  EXPECT_NE(fresh.find("fileId=abc"), std::string::npos);
  // With two fileId items the last one wins, and its value is percent-decoded: b%2Dc is signed
  // again as b-c.
  EXPECT_NE(client->updateWithFileUrl("http://h/d?fileId=a&x=1&fileId=b%2Dc").find("fileId=b-c"),
            std::string::npos);
  // No query, no fileId, an empty fileId or text that is no URL gives an empty string rather than
  // a URL without a file.
  for (const char* url : {"http://h/d?x=1", "http://h/d", "http://h/d?fileId=", "not a url"}) {
    EXPECT_EQ(client->updateWithFileUrl(url), "") << url;
  }
}

TEST_F(ClientTest, UserLogoutPostsOnlyWhileConnectedAndKeepsTheSession) {
  // Not connected yet, so this call must send no request.
  client->userLogout(true);
  EXPECT_TRUE(http.callsTo("user/logout").empty());
  loginAndConnect();
  // Discards the events of the login, so the last check sees only what the logout caused.
  connect->take();
  client->userLogout(true);
  ASSERT_EQ(http.callsTo("user/logout").size(), 1u);
  const auto call = http.callsTo("user/logout").front();
  EXPECT_EQ(http.formValue(call, "isReceivePush"), "true");
  EXPECT_EQ(http.formValue(call, "userId"), "u1");
  ASSERT_TRUE(http.answer("user/logout", R"({"result":0})"));
  settle();
  // Even after the server accepts the logout the client stays connected and reports no connection
  // event.
  EXPECT_TRUE(client->bConnected());
  EXPECT_TRUE(connect->take().empty());
}

}  // namespace
}  // namespace ovra::clienttest
