/*
 * Drives the message content classes through their factories and coders and compares the resulting
 * fields. A URI handed to an image or video factory is sorted into a remote or a local field, and
 * a local file is then read at once for its byte size and pixel dimensions. Tests that need a file
 * write it through TempDir and keep that object alive while the factory runs. The remaining tests
 * work on literals and follow a content through encoding, decoding and copying, with the encoded
 * Json as the measure of equality.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "OvraClientLib/Src/Message/KoxCustomizeMessage.h"
#include "OvraClientLib/Src/Message/KoxFileMessage.h"
#include "OvraClientLib/Src/Message/KoxImageMessage.h"
#include "OvraClientLib/Src/Message/KoxLbsMessage.h"
#include "OvraClientLib/Src/Message/KoxNotifyMessage.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "OvraClientLib/Src/Message/KoxVideoMessage.h"
#include "OvraClientLib/Src/Message/KoxVoiceMessage.h"
#include "OvraClientLib/Src/Message/OvraMessage.h"

namespace ovra {
namespace {

using platform::Json;

// A 3 x 2 PNG header (only the header is read).
std::string pngHeader(std::uint32_t w, std::uint32_t h) {
  // The explicit length 16 keeps the embedded zero bytes, at which a plain C string would end: 8
  // signature bytes, a 4-byte chunk length of 13 and the chunk name.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  for (std::uint32_t v : {w, h}) {
    // PNG stores numbers with the highest byte first: 640 is 0x00000280 and goes out as 00 00 02
    // 80.
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<char>((v >> s) & 0xFF));
  }
  // The length is again explicit because of the zeros. The result is 16 + 8 + 5 = 29 bytes,
  // without checksum or pixel data.
  b.append("\x08\x02\0\0\0", 5);
  return b;
}

// Owns a uniquely named directory, so tests running side by side do not touch each other's files.
// Paths returned by write() are valid while the object lives.
class TempDir {
 public:
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "lib1-XXXXXX").string();
    // mkdtemp overwrites the six X characters in place, so it needs the writable buffer of a
    // non-const string.
    path_ = mkdtemp(tmpl.data());
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  std::string write(const std::string& name, const std::string& bytes) const {
    const auto p = path_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are flushed before
    // the path is handed out. Binary mode keeps them unchanged on platforms that translate line
    // ends.
    std::ofstream(p, std::ios::binary) << bytes;
    return p.string();
  }

 private:
  std::filesystem::path path_;
};

TEST(MessageContentTest, RemoteOrLocalRule) {
  struct Case {
    std::string uri;
    bool remote;
  };
  const Case cases[] = {{"http", false},
                        {"https://h/a.jpg", true},
                        {"HTTPS://h/a", false},
                        {"http:", true},
                        {"", false},
                        {"   ", false},
                        {"/tmp/a.jpg", false},
                        {"httpx", true}};
  for (const auto& c : cases) EXPECT_EQ(isRemoteMediaUri(c.uri), c.remote) << c.uri;
}

TEST(MessageContentTest, ImageFromRemoteUriIs150SquareWithoutImage) {
  auto m = KoxImageMessage::initMessageWithImageURI("https://h/a.jpg", "x");
  EXPECT_EQ(m->thumbnailImageURL, "https://h/a.jpg");
  EXPECT_EQ(m->localImageURL, "");
  // Nothing is fetched for a remote URI, so there is no image to measure; the 150 by 150 below is
  // a fixed placeholder and the size stays 0.
  EXPECT_EQ(m->image, nullptr);
  EXPECT_EQ(m->imageWidth, 150);
  EXPECT_EQ(m->imageHeight, 150);
  EXPECT_EQ(m->imageSize, 0);
  EXPECT_EQ(m->content, "");
  EXPECT_EQ(m->extra, "x");
}

TEST(MessageContentTest, ImageFromLocalFileIsMeasuredAndMissingFileGivesZero) {
  TempDir dir;
  const std::string bytes = pngHeader(3, 2);
  const std::string path = dir.write("a.png", bytes);
  auto m = KoxImageMessage::initMessageWithImageURI(path, "");
  EXPECT_EQ(m->localImageURL, path);
  ASSERT_NE(m->image, nullptr);
  EXPECT_EQ(m->imageWidth, 3);
  EXPECT_EQ(m->imageHeight, 2);
  // The size is the file's byte count, 29 for this header, and does not depend on the pixel
  // dimensions.
  EXPECT_EQ(m->imageSize, static_cast<std::int64_t>(bytes.size()));

  // Two different failures: "http" counts as a local path with no image behind it, while b.txt
  // exists but does not decode. The second still gives size 0 although the file holds 12 bytes, so
  // a size is reported together with an image or not at all.
  for (const std::string& p : {std::string("http"), dir.write("b.txt", "not an image")}) {
    auto none = KoxImageMessage::initMessageWithImageURI(p, "");
    EXPECT_EQ(none->localImageURL, p);
    EXPECT_EQ(none->image, nullptr);
    EXPECT_EQ(none->imageWidth, 0);
    EXPECT_EQ(none->imageSize, 0);
  }
}

TEST(MessageContentTest, ImageHeadersOfCommonFormats) {
  struct Case {
    const char* name;
    std::string bytes;
    int w, h;
  };
  // GIF stores the low byte first: 20 03 is 0x0320 = 800 and 58 02 is 0x0258 = 600. The JPEG case
  // has a 4-byte segment to skip before the frame header, which gives the height first: 01 E0 =
  // 480, then 02 80 = 640.
  const Case cases[] = {
      {"png", pngHeader(640, 480), 640, 480},
      {"gif", std::string("GIF89a\x20\x03\x58\x02", 10), 800, 600},
      {"jpeg",
       std::string("\xFF\xD8\xFF\xE0\x00\x04\x00\x00\xFF\xC0\x00\x11\x08\x01\xE0\x02\x80", 17), 640,
       480},
      {"truncated jpeg", std::string("\xFF\xD8\xFF\xC0\x00", 5), 0, 0},
      {"zero png", pngHeader(0, 5), 0, 0},
  };
  for (const auto& c : cases) {
    auto image = KoxImageMessage::imageFromData(c.bytes);
    // A width of 0 marks the cases that must yield no image; their height is not compared.
    if (c.w == 0) {
      EXPECT_EQ(image, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(image, nullptr) << c.name;
    EXPECT_EQ(image->width, c.w) << c.name;
    EXPECT_EQ(image->height, c.h) << c.name;
  }
}

TEST(MessageContentTest, FullImageInitialiserRoutesUriByScheme) {
  auto remote =
      KoxImageMessage::initMessageWithImageURI("http://h/t", nullptr, 1, 2, 3, "o", "c", "e");
  // The scheme picks one of the two fields and leaves the other empty, while the origin URL passes
  // through untouched.
  EXPECT_EQ(remote->thumbnailImageURL, "http://h/t");
  EXPECT_EQ(remote->localImageURL, "");
  EXPECT_EQ(remote->originImageURL, "o");
  auto local = KoxImageMessage::initMessageWithImageURI("/p", nullptr, 1, 2, 3, "o", "c", "e");
  EXPECT_EQ(local->localImageURL, "/p");
  EXPECT_EQ(local->thumbnailImageURL, "");
}

TEST(MessageContentTest, VideoFileSchemeIsDroppedOnlyForReading) {
  TempDir dir;
  const std::string video = dir.write("v.mp4", std::string(1234, 'v'));
  const std::string thumb = dir.write("t.png", pngHeader(30, 40));
  // The prefix stays in both stored URLs and is removed just to open the file. Width and height
  // come from the thumbnail, as the video's bytes are a repeated letter with no dimensions in
  // them.
  auto m = KoxVideoMessage::initMessageWithContent("file://" + video, thumb, "x");
  EXPECT_EQ(m->videoUrl, "file://" + video);
  EXPECT_EQ(m->localVideoURL, "file://" + video);
  EXPECT_EQ(m->videoSize, 1234);
  EXPECT_EQ(m->videoWidth, 30);
  EXPECT_EQ(m->videoHeight, 40);
  EXPECT_EQ(m->content, "");
  EXPECT_EQ(m->extra, "x");

  auto remote =
      KoxVideoMessage::initMessageWithContent("https://h/v.mp4", "t", 1, 2, 3, 4, "c", "e");
  EXPECT_EQ(remote->videoUrl, "https://h/v.mp4");
  EXPECT_EQ(remote->localVideoURL, "");
  // Unreadable files leave the measures at 0; the factory still returns an object.
  auto missing = KoxVideoMessage::initMessageWithContent("file:/", "/none", "");
  EXPECT_EQ(missing->videoSize, 0);
  EXPECT_EQ(missing->videoWidth, 0);
}

TEST(MessageContentTest, MentionTest) {
  struct Case {
    std::string extra;
    std::string user;
    bool mentioned;
  };
  // atAll has to be present: without it atTo is ignored, even when it names the user. With the
  // number 0, atTo is split at commas and compared by whole names, so "u" does not match "u1,u2".
  // Text that is not a JSON object mentions nobody.
  const Case cases[] = {
      {R"({"atAll":1})", "anyone", true},
      {R"({"atAll":0,"atTo":"u1,u2"})", "u1", true},
      {R"({"atAll":0,"atTo":"u1,u2"})", "u2", true},
      {R"({"atAll":0,"atTo":"u1,u2"})", "u", false},
      {R"({"atAll":0,"atTo":""})", "u1", false},
      {R"({"atTo":"u1"})", "u1", false},
      {R"({"atAll":"0","atTo":"u1"})", "u9", true},  // only the number 0 means "not all"
      {"not json", "u1", false},
      {"", "u1", false},
      {R"([1,2])", "u1", false},
  };
  for (const auto& c : cases) {
    KoxTextMessage m("t", c.extra);
    EXPECT_EQ(m.isATMessageWithUserId(c.user), c.mentioned) << c.extra << " " << c.user;
  }
}

TEST(MessageContentTest, CoderRoundTripAndCopyGiveEqualDistinctObjects) {
  auto text = KoxTextMessage::initMessageWithContent("hi", R"({"a":1})");
  Json coder = text->encodeWithCoder();
  // The whole object is compared, so an additional key would fail too. extra stays the string it
  // was and is not expanded into nested Json.
  EXPECT_EQ(coder, (Json{{"content", "hi"}, {"extra", R"({"a":1})"}}));
  auto back = KoxTextMessage::initWithCoder(coder);
  EXPECT_EQ(back->content, "hi");
  EXPECT_EQ(back->extra, R"({"a":1})");

  auto custom = KoxCustomizeMessage::initMessageWithBody("default", "img", "share", "title", "body",
                                                         std::nullopt);
  auto customBack = KoxCustomizeMessage::initWithCoder(custom->encodeWithCoder());
  // Comparing the encodings covers the encoded fields without naming them. The absent extra comes
  // back as an empty string.
  EXPECT_EQ(customBack->encodeWithCoder(), custom->encodeWithCoder());
  EXPECT_EQ(customBack->extra, "");

  // Held by base pointer, so copy() must pick the concrete class at run time; a copy cut down to
  // the base would fail the className comparison.
  const std::shared_ptr<KoxMessageContent> all[] = {
      text,
      custom,
      KoxFileMessage::initMessageWithContent("u", 5, "pdf", "n"),
      KoxLbsMessage::initMessageWithContent(1.5, 2.5, "poi"),
      KoxNotifyMessage::initMessageWithContent("t", "{}"),
      KoxVoiceMessage::initMessageWithContent("v", 3, 4, "", ""),
      KoxVideoMessage::initMessageWithContent("v", "t", 1, 2, 3, 4, "c", "e"),
      KoxImageMessage::initMessageWithImageURI("https://h/i", "e")};
  for (const auto& original : all) {
    auto twin = original->copy();
    ASSERT_NE(twin, nullptr);
    EXPECT_NE(twin.get(), original.get());
    EXPECT_EQ(twin->className(), original->className());
    EXPECT_EQ(twin->encodeWithCoder(), original->encodeWithCoder()) << original->className();
    EXPECT_EQ(OvraMessage::getMessageType(twin), OvraMessage::getMessageType(original));
  }
}

TEST(MessageContentTest, DecodingSetsOnlyPresentKeysAndSurvivesWrongTypes) {
  auto file = KoxFileMessage::initMessageWithContent("keep", 9, "t", "n", "e");
  // Decoding merges into the existing object: the missing fileUrl keeps "keep", "12abc" gives its
  // leading digits 12, the number 3 becomes "3", and an object that cannot become text leaves name
  // at "n".
  file->decodeFromCoder(Json{{"fileSize", "12abc"}, {"name", Json::object()}, {"type", 3}});
  EXPECT_EQ(file->fileUrl, "keep");
  EXPECT_EQ(file->fileSize, 12);
  EXPECT_EQ(file->name, "n");
  EXPECT_EQ(file->type, "3");
  // Cut-off JSON yields an object with default fields, not a null pointer.
  auto fromBad = KoxLbsMessage::initWithCoderText("{\"latitude\":");
  EXPECT_EQ(fromBad->latitude, 0);
  EXPECT_EQ(fromBad->poi, "");
}

TEST(MessageContentTest, CustomizeInitialisers) {
  auto withBody =
      KoxCustomizeMessage::initMessageWithBody(std::nullopt, Json{{"k", "v"}}, std::nullopt);
  EXPECT_EQ(withBody->templateName, "");
  EXPECT_EQ(withBody->imgUrl, "");
  EXPECT_EQ(withBody->bodyDic, (Json{{"k", "v"}}));
  // content holds bodyDic as text. Parsing it before comparing keeps the test independent of
  // spacing and key order.
  EXPECT_EQ(platform::parseJsonOptional(withBody->content), (Json{{"k", "v"}}));
  EXPECT_EQ(withBody->extra, "");

  auto rtc =
      KoxCustomizeMessage::initMessageWithRTCMedia(std::nullopt, Json(true), 12, std::nullopt, "x");
  EXPECT_EQ(rtc->templateName, "kox-rtcMedia");
  // stopAction is written as an empty string and not left out, so a reader finds the same four
  // keys each time these arguments are given.
  EXPECT_EQ(
      rtc->bodyDic,
      (Json{
          {"rtcMediaVersion", "1.0"}, {"onlyAudio", true}, {"duration", 12}, {"stopAction", ""}}));
  EXPECT_EQ(platform::parseJsonOptional(rtc->content), rtc->bodyDic);
  EXPECT_EQ(rtc->title, "");
  auto plain = KoxCustomizeMessage::initMessageWithBody(std::nullopt, std::nullopt, std::nullopt,
                                                        std::nullopt, std::nullopt);
  // Without a body the dictionary is an empty object; a Json null would compare unequal here.
  EXPECT_EQ(plain->bodyDic, Json::object());
}

}  // namespace
}  // namespace ovra
