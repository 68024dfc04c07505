/*
 * Checks how content messages turn a JSON payload and a timestamp into display fields and signed
 * media links. The fixture saves credentials first, because the links carry the account ids and a
 * sign; signedFile then rebuilds the expected link for comparison. The cases concentrate on blank
 * or missing members, on names that need escaping and on which member decides the type. Malformed
 * payloads are expected to give an object with empty fields, not a null pointer or an exception.
 */
#include <gtest/gtest.h>

#include <string>

#include "OnlineTestEnv.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ChatLeaveReceiveMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/FileMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/ImageMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/KoxCommodityCardMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/RobotRichMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VideoMessage.h"
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/VoiceMessage.h"

namespace ovra {
namespace {

// Holds for the fixture's credentials at this one timestamp; changing either means a new value.
// The expected links use it for differing file keys and names alike.
constexpr const char* kSign = "8c2bee867018a1e0423127eba21e1bc1";  // at 1700000000

// Inserts key and name as they are, so callers pass text that is already percent-encoded, such as
// a%20b.jpg for "a b.jpg".
std::string signedFile(const std::string& key, const std::string& name) {
  return "https://cs.example.com/api/app/message/file?fileKey=" + key + "&fileName=" + name +
         "&accessId=acc1&timestamp=1700000000&enterpriseId=ent1&sign=" + kSign;
}

class OnlineContentModelsTest : public testing::OnlineTestEnv {
 protected:
  void SetUp() override {
    OnlineTestEnv::SetUp();
    saveCredentials();
  }
};

// An empty key and a missing key both become the word null and a link is still built, whereas
// FileMessage leaves its link empty in that case.
TEST_F(OnlineContentModelsTest, ImageWithBlankKeyNamesTheFileNull) {
  auto m =
      ImageMessage::initMessageWithContent(R"({"fileKey":"","fileName":"a b.jpg"})", "1700000000");
  EXPECT_EQ(m->imgUrlPath, signedFile("null", "a%20b.jpg"));
  // The thumbnail link uses another path and carries no account id, timestamp or sign.
  EXPECT_EQ(m->thumbImgUrlPath,
            "https://cs.example.com/image/thumb?fileKey=null&fileName=a%20b.jpg");
  auto missing = ImageMessage::initMessageWithContent("{}", "1700000000");
  EXPECT_EQ(missing->imgUrlPath, signedFile("null", "null"));
}

// The payload is the same both times, so the one-second step in the timestamp alone accounts for
// the new sign.
TEST_F(OnlineContentModelsTest, ImagesBuiltAtDifferentTimesGetDifferentSigns) {
  const char* payload = R"({"fileKey":"k","fileName":"n.jpg"})";
  auto first = ImageMessage::initMessageWithContent(payload, "1700000000");
  auto second = ImageMessage::initMessageWithContent(payload, "1700000001");
  EXPECT_NE(first->imgUrlPath, second->imgUrlPath);
  EXPECT_NE(second->imgUrlPath.find("timestamp=1700000001"), std::string::npos);
  EXPECT_EQ(second->imgUrlPath.find(kSign), std::string::npos);
}

// The type comes from the key and not from the file name: key "clip one.mp4" with name c.bin is a
// video, while key doc.pdf with name movie.mp4 gets no type. Without a key there is neither link
// nor type, even if the name ends in .mp4.
TEST_F(OnlineContentModelsTest, FileTypeFollowsTheEscapedKey) {
  struct Case {
    const char* payload;
    const char* url;  // "" for none
    const char* type;
  };
  // The space in the key is expected as %20, and the .mp4 ending is still recognised after that
  // escaping.
  const std::string mp4Key = signedFile("clip%20one.mp4", "c.bin");
  const std::string plain = signedFile("doc.pdf", "movie.mp4");
  const Case cases[] = {
      {R"({"fileKey":"clip one.mp4","fileName":"c.bin"})", mp4Key.c_str(), "HuvVideo"},
      {R"({"fileKey":"doc.pdf","fileName":"movie.mp4"})", plain.c_str(), ""},
      {R"({"fileKey":"","fileName":"x.mp4"})", "", ""},
      {R"({"fileName":"x.mp4"})", "", ""},
  };
  for (const Case& c : cases) {
    auto m = FileMessage::initMessageWithContent(c.payload, "1700000000");
    EXPECT_EQ(m->fileUrlPath, c.url) << c.payload;
    EXPECT_EQ(m->type, c.type) << c.payload;
  }
}

// The ampersand and equals sign in the name become %26 and %3D, so "a&sign=x" cannot end the
// fileName value and add a second sign parameter.
TEST_F(OnlineContentModelsTest, FileNameThatInjectsParametersStaysOneValue) {
  auto m =
      FileMessage::initMessageWithContent(R"({"fileKey":"k","fileName":"a&sign=x"})", "1700000000");
  EXPECT_EQ(m->fileUrlPath, signedFile("k", "a%26sign%3Dx"));
}

// Video ignores the case of the extension and voice does not, so A.MP4 yields a video link but no
// voice link. Another extension or an empty name leaves both links empty.
TEST_F(OnlineContentModelsTest, VideoAndVoiceNeedAnMp4Name) {
  struct Case {
    const char* name;
    bool video;
    bool voice;
  };
  const Case cases[] = {
      {"a.mp4", true, true},
      {"A.MP4", true, false},
      {"a.mov", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    // The name is pasted into the JSON unescaped, so a new row must not contain quotes or
    // backslashes.
    const std::string payload = std::string(R"({"fileKey":"k","fileName":")") + c.name + "\"}";
    auto video = VideoMessage::initMessageWithContent(payload, "1700000000");
    auto voice = VoiceMessage::initMessageWithContent(payload, "1700000000");
    const std::string url = signedFile("k", c.name);
    EXPECT_EQ(video->videoUrlPath, c.video ? url : "") << c.name;
    EXPECT_EQ(voice->voiceUrlPath, c.voice ? url : "") << c.name;
  }
}

// The content member is itself a string of JSON, so it is parsed a second time; each pair becomes
// a "name:answer" line, joined by line feeds without a trailing one.
TEST_F(OnlineContentModelsTest, LeaveReceiptListsEachAnswer) {
  auto two = ChatLeaveReceiveMessage::initMessageWithContent(
      R"({"content":"{\"姓名\":\"张三\",\"电话\":\"123\"}"})");
  // The order of the answers is not part of the contract, so both arrangements pass.
  const bool eitherOrder =
      two->textContent == "姓名:张三\n电话:123" || two->textContent == "电话:123\n姓名:张三";
  EXPECT_TRUE(eitherOrder) << two->textContent;
  // Plain text, an empty object, a missing member, an array and a payload that is not JSON all end
  // in empty text.
  for (const char* payload : {R"({"content":"plain"})", R"({"content":"{}"})", R"({})",
                              R"({"content":"[1]"})", "garbage"}) {
    EXPECT_EQ(ChatLeaveReceiveMessage::initMessageWithContent(payload)->textContent, "") << payload;
  }
}

// Numbers are kept as text, so price 9.9 reads "9.9" and status 1 reads "1"; the description key
// fills the descriptions field.
TEST_F(OnlineContentModelsTest, CommodityCardReadsCardKeys) {
  auto card = KoxCommodityCardMessage::cardWithJsonText(
      R"({"subTitle":"商品","description":"好","price":9.9,"status":1,"extraInfo":[{"k":"v"}],)"
      R"("senderType":"2","img":"https://x/p.png","time":"t"})");
  EXPECT_EQ(card->subTitle, "商品");
  EXPECT_EQ(card->descriptions, "好");
  EXPECT_EQ(card->price, "9.9");
  EXPECT_EQ(card->status, "1");
  EXPECT_EQ(card->senderType, "2");
  ASSERT_EQ(card->extraInfo.size(), 1u);
  // Unparsable text still yields a card, with empty members that can be read without a null check.
  auto broken = KoxCommodityCardMessage::cardWithJsonText("{oops");
  EXPECT_EQ(broken->subTitle, "");
  EXPECT_TRUE(broken->extraInfo.empty());
}

// The elements are handled in order: the first, type 7, builds the media link, then the second,
// type "20", sets the final type without clearing that link. Type codes arrive here both as a
// number and as a string.
TEST_F(OnlineContentModelsTest, RobotRichLaterElementOverridesTypeButKeepsVoiceUrl) {
  auto m = RobotRichMessage::initMessageWithContent(
      R"({"sender":"bot","robotProvider":"p1","content":"[{\"type\":7,\"text\":\"v k\",\"name\":\"v.mp4\"},{\"type\":\"20\"}]"})",
      "1700000000");
  EXPECT_EQ(m->type, "HuvRobotSelectCombination");
  EXPECT_EQ(m->robotProvider, "p1");
  EXPECT_EQ(m->sender, "bot");
  EXPECT_EQ(
      m->robotMediaUrl,
      std::string("https://cs.example.com/bot_media?fileKey=v%20k&fileName=v.mp4&provider=") +
          "&isDownload=false&accessId=acc1&timestamp=1700000000&enterpriseId=ent1&sign=" + kSign);
  // Without content elements the type stays at its default, and a provider made of one space is
  // read as the word null.
  auto plain = RobotRichMessage::initMessageWithContent(R"({"robotProvider":" "})");
  EXPECT_EQ(plain->type, "HuvRobotCombination");
  EXPECT_EQ(plain->robotProvider, "null");
}

}  // namespace
}  // namespace ovra
