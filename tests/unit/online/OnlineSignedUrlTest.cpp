/*
 * Checks the signed addresses for files, thumbnails and robot media, both as whole strings and by
 * taking their query apart. The fixture saves fixed credentials and the tests pass a fixed
 * timestamp, so one known signature recurs in the expectations. The signature covers the
 * credentials and the timestamp but not the key or name, which is why it stays the same when those
 * change. Keys, names and saved credentials have to be escaped before they enter the query, or
 * their own & and = would be read as separators.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OnlineSignedUrl.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "OnlineTestEnv.h"

namespace ovra {
namespace {

// Query parameters of a URL, each value as sent (still escaped).
std::multimap<std::string, std::string> queryOf(const std::string& url) {
  // A multimap keeps repeated names, so the tests can count them; a map would hide a second
  // "sign".
  std::multimap<std::string, std::string> params;
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return params;
  std::string rest = url.substr(q + 1);
  std::size_t start = 0;
  // The end is reached by stepping past the size: for "a=1&b=2", 7 bytes long, start goes 0, 4, 8.
  // Allowing start to equal the size means that a trailing & yields an empty parameter, which the
  // counts then notice.
  while (start <= rest.size()) {
    std::size_t end = rest.find('&', start);
    if (end == std::string::npos) end = rest.size();
    const std::string pair = rest.substr(start, end - start);
    const std::size_t eq = pair.find('=');
    // Splits at the first = only, so a further unescaped = stays in the value. A piece without =
    // becomes a name with an empty value.
    params.emplace(pair.substr(0, eq), eq == std::string::npos ? "" : pair.substr(eq + 1));
    start = end + 1;
  }
  return params;
}

class OnlineSignedUrlTest : public testing::OnlineTestEnv {
 protected:
  void SetUp() override {
    OnlineTestEnv::SetUp();
    saveCredentials();
  }
};

TEST_F(OnlineSignedUrlTest, SignMatchesIndependentVector) {
  // md5("ent1" "acc1" "1700000000" "secret1") computed outside the project.
  EXPECT_EQ(OnlineSignedUrl::sign("1700000000"), "8c2bee867018a1e0423127eba21e1bc1");
}

TEST_F(OnlineSignedUrlTest, FileUrlHasFieldsInOrder) {
  const std::string url = OnlineSignedUrl::signedFileUrl("k1", "n1", "1700000000");
  EXPECT_EQ(url,
            "https://cs.example.com/api/app/message/file?fileKey=k1&fileName=n1&accessId=acc1"
            "&timestamp=1700000000&enterpriseId=ent1&sign=8c2bee867018a1e0423127eba21e1bc1");
}

TEST_F(OnlineSignedUrlTest, HostileNamesCannotAddOrReplaceParameters) {
  struct Case {
    const char* raw;
    const char* escaped;
  };
  const Case cases[] = {
      {"a&sign=x", "a%26sign%3Dx"},
      {"a b", "a%20b"},
      {"照片 1.jpg", "%E7%85%A7%E7%89%87%201.jpg"},
      {"x?y#z/w", "x%3Fy%23z%2Fw"},
      {"keep-._~", "keep-._~"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OnlineSignedUrl::escape(c.raw), c.escaped);
    // The raw text is used as both key and name, so each place is tried. Unescaped, "a&sign=x"
    // would add two more "sign" entries and raise the total from 6 to 8.
    const auto params = queryOf(OnlineSignedUrl::signedFileUrl(c.raw, c.raw, "1700000000"));
    EXPECT_EQ(params.count("sign"), 1u) << c.raw;
    EXPECT_EQ(params.size(), 6u) << c.raw;
    EXPECT_EQ(params.find("fileKey")->second, c.escaped);
    // The signature equals the one for "k1" and "n1" because neither value goes into it.
    EXPECT_EQ(params.find("sign")->second, "8c2bee867018a1e0423127eba21e1bc1");
  }
}

// Blank text and the spellings null, (null) and <null> enter as "null", and upper case does not
// matter for the bare word. The match is on the whole text: "nullable" only begins with it and
// passes unchanged.
TEST_F(OnlineSignedUrlTest, BlankKeysAndNamesEnterAsNullOthersEscaped) {
  struct Case {
    const char* raw;
    const char* entered;
  };
  const Case cases[] = {{"", "null"},     {" \t ", "null"},         {"null", "null"},
                        {"NULL", "null"}, {"(null)", "null"},       {"<null>", "null"},
                        {"a b", "a%20b"}, {"nullable", "nullable"}, {"a&sign=x", "a%26sign%3Dx"}};
  for (const Case& c : cases) {
    EXPECT_EQ(OnlineSignedUrl::escapeOrNull(c.raw), c.entered) << '"' << c.raw << '"';
  }
}

TEST_F(OnlineSignedUrlTest, SavedCredentialsAreEscapedToo) {
  // Replaces the access id that SetUp saved with one that would bring in a second timestamp if it
  // were put into the query as it is.
  OnlineDataSave::shareOnlineDataSave().saveAccessId("acc&timestamp=1");
  const auto params = queryOf(OnlineSignedUrl::signedFileUrl("k", "n", "1700000000"));
  EXPECT_EQ(params.count("timestamp"), 1u);
  EXPECT_EQ(params.find("accessId")->second, "acc%26timestamp%3D1");
}

TEST_F(OnlineSignedUrlTest, ThumbAndRobotMediaUrls) {
  EXPECT_EQ(OnlineSignedUrl::thumbnailUrl("k", "n"),
            "https://cs.example.com/image/thumb?fileKey=k&fileName=n");
  // The empty provider stays as "provider=" and is not written as "null", unlike a blank value
  // passed to escapeOrNull.
  EXPECT_EQ(OnlineSignedUrl::signedRobotMediaUrl("k", "n", "", "1700000000"),
            "https://cs.example.com/bot_media?fileKey=k&fileName=n&provider=&isDownload=false"
            "&accessId=acc1&timestamp=1700000000&enterpriseId=ent1"
            "&sign=8c2bee867018a1e0423127eba21e1bc1");
}

TEST_F(OnlineSignedUrlTest, TimestampIsWholeSecondsNow) {
  const std::string now = OnlineSignedUrl::nowSeconds();
  ASSERT_FALSE(now.empty());
  // Digits alone rule out a sign, a decimal point and an empty fraction; the lower bound then
  // shows that the value comes from a running clock.
  EXPECT_EQ(now.find_first_not_of("0123456789"), std::string::npos);
  EXPECT_GT(std::stoll(now), 1700000000);
}

}  // namespace
}  // namespace ovra
