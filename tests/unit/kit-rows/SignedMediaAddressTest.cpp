// Every address the kit signs for a file the service stores follows one rule, whichever way it
// is built: its key and name enter escaped, a blank one (empty, spaces, "null") as "null".
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "OvraClientKit/Chat/Model/KoxMessageFrame.h"
#include "OvraClientKit/Chat/Model/KoxMessageModel.h"
#include "OvraClientKit/Chat/Tool/NoxMessageRowMapper.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageRichCell.h"
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/QuinRobotCombinationImageVideoSubview.h"
#include "OvraClientKit/Chat/ViewController/OvraCustomerChatVC.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RobotRichMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/OnlineMessageDecoder.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OnlineChatRecordModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/RepliedMessageModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/SecretStore.h"
#include "tests/support/ui/UiTestDriver.h"
#include "tests/unit/kit-values/KitTestSupport.h"

namespace ovra {
namespace {

using platform::Json;
using Address = std::function<std::string(const std::string& key, const std::string& name)>;

// The value of one query parameter, as sent (still escaped); "<absent>" when missing.
std::string queryValue(const std::string& url, const std::string& name) {
  // With the "=" included, a parameter whose name merely begins with the wanted one does not
  // match.
  const std::string probe = name + "=";
  // at stands on the "?" or "&" before a parameter. For "?fileKey=k1&sign=s" and the name sign it
  // starts at 0, finds no match, moves to the "&" at 11 and matches there. An address without "?"
  // never enters the loop and counts as absent.
  for (std::size_t at = url.find('?'); at != std::string::npos; at = url.find('&', at + 1)) {
    if (url.compare(at + 1, probe.size(), probe) != 0) continue;
    const std::size_t start = at + 1 + probe.size();
    // For the last parameter find gives npos, and the huge count left by the subtraction makes
    // substr run to the end of the string. A parameter with nothing after its "=" gives an empty
    // string, which is not the same as absent.
    return url.substr(start, url.find('&', start) - start);
  }
  return "<absent>";
}

// One payload serves the live, history and thumbnail routes, so a difference between them cannot
// come from the input. Building it as JSON also keeps unusual characters in a name intact.
std::string payloadText(int messageType, const std::string& key, const std::string& name) {
  return Json{{"enterpriseId", "ent1"},    {"mainUniqueId", "sess-1"},   {"type", "event"},
              {"messageUniqueId", "mu-1"}, {"event", "chatMessage"},     {"senderType", "1"},
              {"sender", "agent-1"},       {"messageType", messageType}, {"fileKey", key},
              {"fileName", name}}
      .dump();
}

class SignedMediaAddressTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::UiTestDriver::ensureApplication();
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
    // The quoted picture, the robot media and the robot voice get no signer from the test, so
    // these saved settings are all this fixture gives them to build an address with.
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveOnlineUrl("https://cs.example.com");
    save.saveEnterpriseId("ent1");
    save.saveAccessId("acc1");
    save.saveAccessSecret("secret1");
  }
  void TearDown() override { platform::SecretStore::setSharedForTesting(nullptr); }

  // The screen's mapper as the chat builds it: history addresses signed by the screen.
  static NoxMessageRowMapper mapper() {
    // The title, app setting and still lookup stay unset and no time line is asked for, because
    // these tests read nothing but a row's urlPath.
    NoxMessageRowMapper::Context c;
    c.visitorId = "visitor-1";
    c.layoutWidth = 414;
    c.showTime = [](double) { return false; };
    c.signFileUrl = [](const std::string& key, const std::string& name) {
      // signedFileUrl takes key and name as one JSON text. They are passed on as they came, so
      // escaping and the "null" for a blank one are left to it.
      return OvraCustomerChatVC::signedFileUrl(Json{{"fileKey", key}, {"fileName", name}}.dump());
    };
    return NoxMessageRowMapper(std::move(c));
  }

  // The address of the row a payload of messageType becomes when it arrives.
  static Address liveRow(int messageType) {
    // The number is captured by value because the returned function is called long after liveRow
    // has ended.
    return [messageType](const std::string& key, const std::string& name) {
      const std::string text = payloadText(messageType, key, name);
      const Json payload = platform::parseJsonOptional(text).value_or(Json::object());
      const auto decoded = OnlineMessageDecoder::decodeChatMessage(payload, text);
      // Neither this marker nor "<no row>" contains a "?", so queryValue finds nothing in it, the
      // checks fail, and the printed text tells which step gave no address. Both are made
      // std::string because every return of the lambda must have the same type.
      if (!decoded) return std::string("<not decoded>");
      OvraMessage message("uuid-1", "mu-1", decoded->type, "agent-1", "visitor-1", decoded->content,
                          3, 0, 1700000000000.0);
      const auto mapped = mapper().mapMessage(message);
      return mapped.rows.empty() ? std::string("<no row>") : mapped.rows[0].frame->model()->urlPath;
    };
  }

  // The same from the history.
  static Address historyRow(int messageType) {
    return [messageType](const std::string& key, const std::string& name) {
      const Json payload =
          platform::parseJsonOptional(payloadText(messageType, key, name)).value_or(Json());
      // Goes through the same field table as a history answer; id, visitor and time are then set
      // by hand, since the payload names its id messageUniqueId.
      auto record = OnlineChatRecordModel::fields().make(payload);
      record->uniqueId = "mu-1";
      record->visitorId = "visitor-1";
      record->createTime = "1700000000000";
      const auto mapped = mapper().mapRecord(*record);
      return mapped.rows.empty() ? std::string("<no row>") : mapped.rows[0].frame->model()->urlPath;
    };
  }

  test::ScopedSandbox sandbox;
};

TEST_F(SignedMediaAddressTest, EveryAddressNamesABlankKeyOrNameNull) {
  // Taken straight from the decoded picture content, with no mapper in between.
  const Address thumbnail = [](const std::string& key, const std::string& name) {
    return ImageMessage::initMessageWithContent(payloadText(2, key, name))->thumbImgUrlPath;
  };
  const Address tap = [](const std::string& key, const std::string& name) {
    return OvraCustomerChatVC::signedFileUrl(Json{{"fileKey", key}, {"fileName", name}}.dump());
  };
  const Address quote = [](const std::string& key, const std::string& name) {
    RepliedMessageModel quoted;
    quoted.fileKey = key;
    quoted.fileName = name;
    return NoxChatMessageRichCell::repliedImageUrl(quoted);
  };
  const Address robotElement = [](const std::string& key, const std::string& name) {
    // A robot answer keeps its file key in text, not in a field named for a key, so the case's key
    // goes there.
    CombinationMessage element;
    element.type = "4";
    element.text = key;
    element.name = name;
    element.robotProvider = "p1";
    return QuinRobotCombinationImageVideoSubview::mediaAddress(element);
  };
  const Address robotVoice = [](const std::string& key, const std::string& name) {
    // The answers are JSON text inside a JSON object, so they are dumped once by themselves and
    // again with the object around them. Here too the key travels as text.
    const Json answers = Json::array({Json{{"type", 7}, {"text", key}, {"name", name}}});
    return RobotRichMessage::initMessageWithContent(Json{{"content", answers.dump()}}.dump())
        ->robotMediaUrl;
  };
  struct Case {
    const char* path;
    Address address;
    std::string key, name;          // as the service gives them
    std::string wantKey, wantName;  // as they enter the address
    bool signedAddress = true;      // the thumbnail's is not signed
  };
  // Blank comes in four forms: empty, one space, two spaces and the word "null". An ordinary value
  // is percent-escaped: "k 1" becomes k%201, and each of the two Chinese characters becomes three
  // escaped bytes. "a&sign=x" must become a%26sign%3Dx; unescaped, the name would end at "a" and a
  // second sign parameter would follow it.
  const Case cases[] = {
      {"live file row (its 下载 button)", liveRow(3), "k1", "", "k1", "null"},
      {"live file row, a name of spaces", liveRow(3), "k1", "  ", "k1", "null"},
      {"live file row, a name \"null\"", liveRow(3), "k1", "null", "k1", "null"},
      {"live file row, an ordinary name", liveRow(3), "k 1", "说明 1.pdf", "k%201",
       "%E8%AF%B4%E6%98%8E%201.pdf"},
      {"live video row from a file (its still and viewer)", liveRow(3), "v1.mp4", "", "v1.mp4",
       "null"},
      {"live video row", liveRow(4), "", "movie.mp4", "null", "movie.mp4"},
      {"live voice row", liveRow(7), " ", "voice.mp4", "null", "voice.mp4"},
      {"live picture row", liveRow(2), "p1", "", "p1", "null"},
      {"live picture's thumbnail", thumbnail, "", "p.jpg", "null", "p.jpg", false},
      {"history file row", historyRow(3), "k1", "", "k1", "null"},
      {"history video row", historyRow(4), "", "movie.mp4", "null", "movie.mp4"},
      {"history voice row", historyRow(7), "", "voice.mp4", "null", "voice.mp4"},
      {"history picture row", historyRow(2), "p1", "", "p1", "null"},
      {"a file card's tap", tap, "k1", "", "k1", "null"},
      {"a rich row's quoted picture", quote, "q1", "", "q1", "null"},
      {"a robot answer's media", robotElement, "", "clip.mp4", "null", "clip.mp4"},
      {"a robot voice answer", robotVoice, "r1", "", "r1", "null"},
      {"a robot voice answer, ordinary", robotVoice, "r 1", "a&sign=x", "r%201", "a%26sign%3Dx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = c.address(c.key, c.name);
    EXPECT_EQ(queryValue(url, "fileKey"), c.wantKey) << url;
    EXPECT_EQ(queryValue(url, "fileName"), c.wantName) << url;
    // Only the presence of a signature is compared, not its value. The thumbnail is the one case
    // that must come without it.
    EXPECT_EQ(queryValue(url, "sign") != "<absent>", c.signedAddress);
  }
}

}  // namespace
}  // namespace ovra
