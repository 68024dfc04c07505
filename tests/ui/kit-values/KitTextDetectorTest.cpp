// What the message text builder finds tappable, against the patterns that define it, and the
// work of the message text paths, linear in the text: counted, not timed, as the characters
// their scanners read and the backtracking of their regular expressions.
#include "OvraClientKit/Category/KitTextDetector.h"

#include <gtest/gtest.h>

#include <QColor>
#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "OvraClientKit/Category/KitTextEngine.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "platform/foundation/Regex.h"
#include "platform/foundation/WorkMeter.h"
#include "platform/ui/FontAliases.h"
#include "tests/support/ui/UiTestDriver.h"

namespace ovra {
namespace {

using platform::WorkMeter;

std::string times(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

using Kind = KitTextDetector::Kind;
using Found = KitTextDetector::Run;

// The definition: one case-insensitive pattern of links, emoji codes, phone and order numbers,
// and the e-mail pattern whose names and domains are neither order nor phone numbers.
const platform::Regex& definedRuns() {
  static const platform::Regex re = *platform::Regex::make(
      R"((((http[s]{0,1}|ftp)://[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)|(www.[a-zA-Z0-9\.\-]+\.([a-zA-Z]{2,4})(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)|(((http[s]{0,1}|ftp)://|)((?:(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d)))\.){3}(?:25[0-5]|2[0-4]\d|((1\d{2})|([1-9]?\d))))(:\d+)?(/[a-zA-Z0-9\.\-~!@#$%^&*+?:_/=<>]*)?)))"
      R"(|(\[[a-zA-Z0-9\/\u4e00-\u9fa5]+\]))"
      R"(|(?<!\d)(\d{3}-\d{8}|\d{4}-\d{7,8}|\d{11})(?!\d))"
      R"(|([a-zA-Z0-9_]{5,}))",
      platform::kRegexCaseInsensitive);
  return re;
}
const platform::Regex& definedMails() {
  static const platform::Regex re =
      *platform::Regex::make(R"([A-Za-z0-9._%+\-]+@[A-Za-z0-9\-]+(\.[A-Za-z0-9\-]+)+)");
  return re;
}

std::vector<platform::TextRange> mailsByPattern(const std::string& text) {
  std::vector<platform::TextRange> out;
  for (const auto& m : definedMails().matches(text)) out.push_back(m.range());
  return out;
}

std::vector<Found> runsByPattern(const std::string& text) {
  static const platform::Regex letters =
      *platform::Regex::make("[a-zA-Z_]+", platform::kRegexCaseInsensitive);
  static const platform::Regex digits = *platform::Regex::make("[0-9]");
  const auto mails = mailsByPattern(text);
  std::vector<Found> out;
  for (const auto& m : definedRuns().matches(text)) {
    const std::string found = platform::Regex::textOf(text, m.range());
    if (m.group(1).found()) {
      out.push_back({m.range(), Kind::Link});
    } else if (found.size() >= 2 && found.front() == '[' && found.back() == ']') {
      out.push_back({m.range(), Kind::EmojiCode});
    } else if (std::any_of(mails.begin(), mails.end(), [&](platform::TextRange mail) {
                 return mail.location < m.range().end() && m.range().location < mail.end();
               })) {
      continue;
    } else if (letters.test(found)) {
      if (digits.test(found)) out.push_back({m.range(), Kind::OrderNumber});
    } else {
      out.push_back({m.range(), Kind::PhoneNumber});
    }
  }
  return out;
}

std::string describe(const std::vector<Found>& runs) {
  std::string out;
  for (const Found& r : runs) {
    out += "[" + std::to_string(r.range.location) + "," + std::to_string(r.range.length) + " " +
           std::to_string(static_cast<int>(r.kind)) + "]";
  }
  return out;
}

// Texts made of the pieces each pattern turns on (schemes, "www", hosts, ports, paths,
// addresses, numbers, codes), in any case and with the characters that match without case
// (the long s, the Kelvin sign), digits of other scripts, line ends and emoji between them:
// the detector finds exactly what the patterns find.
TEST(KitTextDetectorDefinitionTest, FindsExactlyWhatThePatternsFind) {
  const char* pieces[] = {
      "www",         "WwW",        "www.",    "www.e",    ".cn",
      ".com",        ".co.uk",     "ex.org",  "a-b",      "@b.cn",
      "ab@",         "w",          "ww",      ".",        "..",
      "-",           "a",          "Z",       "com",      "cn",
      "info",        "abcde",      "http://", "HTTPS://", "ftp://",
      "https",       "s",          ":",       ":8080",    "8080",
      "/",           "/p?q=1&r",   "<>",      "~",        "@",
      "a.b",         "x@y",        "1",       "12",       "192.",
      "168.1.",      "255",        "256",     "25",       "0",
      "13812345678", "0755-",      "010-",    "1234567",  "12345678",
      "_",           "%",          "+",       "[",        "]",
      "[微笑]",      "微笑",       "中",      " ",        "\n",
      "\r",          "\u2028",     "\u017F",  "\u212A",   "\uFF11\uFF12",
      "\U0001D7CE",  "\U0001F600", "\u1E98",  "#",        "é",
  };
  std::mt19937 random(20251217);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<int> count(1, 14);
  int kinds[4] = {}, wwwLinks = 0, mails = 0;
  for (int i = 0; i < 40000; ++i) {
    std::string text;
    for (int n = count(random); n > 0; --n) text += pieces[piece(random)];
    const QString q = QString::fromStdString(text);
    const std::vector<Found> runs = KitTextDetector::runs(q);
    ASSERT_EQ(describe(runs), describe(runsByPattern(text))) << text;
    const auto addresses = KitTextDetector::mailAddresses(q);
    ASSERT_EQ(addresses, mailsByPattern(text)) << text;
    mails += static_cast<int>(addresses.size());
    for (const Found& r : runs) {
      ++kinds[static_cast<int>(r.kind)];
      if (r.kind == Kind::Link && q.mid(qsizetype(r.range.location), 3).toLower() == "www")
        ++wwwLinks;
    }
  }
  // Every kind, and enough of each, was met.
  for (int n : kinds)
    EXPECT_GT(n, 500) << kinds[0] << " " << kinds[1] << " " << kinds[2] << " " << kinds[3];
  EXPECT_GT(wwwLinks, 500);
  EXPECT_GT(mails, 500);
}

class KitTextDetectorTest : public ::testing::Test {
 protected:
  void SetUp() override { NoxFaceManager::resetForTesting(); }
  test::UiTestDriver ui;
  const QFont font = platform::FontAliases::shared().font("PingFangSC-Regular", 16);
  const double line = KitTextEngine::lineHeight(font);
};

// Ten times the text costs at most 15 times the work (a quadratic path costs about 100 times),
// for the texts each scanner finds hardest: runs of address-like characters with no "@", runs
// "www-www-…" that look like a link to its end, many links, numbers and addresses, many emoji
// codes and typed emoji.
TEST_F(KitTextDetectorTest, EveryMessageTextPathReadsItsTextLinearly) {
  const auto catalogue = NoxFaceManager::customEmotion();
  ASSERT_TRUE(catalogue && !catalogue->empty());
  const std::string code = (*catalogue)[0]->face_name;
  const auto message = [&](const std::string& text) {
    (void)KitTextEngine::messageText(text, font, Qt::black, line, nullptr);
  };
  const auto measured = [&](const std::string& text) {
    (void)KitTextEngine::measuredText(text, font);
  };
  const auto codes = [&](const std::string& text) {
    (void)NoxFaceManager::transferMessageString(text, font, Qt::black, line);
  };
  struct Case {
    const char* name;
    std::string unit;
    int n;
    std::function<void(const std::string&)> run;
  };
  const Case cases[] = {
      {"address-like run without @", "ab1.c-d_e%f+", 100, message},
      {"www- groups", "www-", 300, message},
      {"links, numbers and addresses",
       "请致电13812345678，订单AB12345678，邮箱 li.ming@example.com，官网 "
       "https://www.example.com/a?b=1 与 www.example.cn，",
       20, message},
      {"emoji codes in a message", "你好" + code, 200, message},
      {"emoji codes to pictures", "你好" + code, 200, codes},
      {"typed emoji fitted", "好\U0001F600\U0001F44D\U0001F3FB", 200, measured},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cost = [&](int n) {
      const std::string text = times(c.unit, n);
      const auto before = WorkMeter::snapshot();
      c.run(text);
      return WorkMeter::snapshot() - before;
    };
    (void)cost(1);  // what is made once (patterns, the catalogue) is not counted
    const WorkMeter::Counts small = cost(c.n), large = cost(10 * c.n);
    EXPECT_GT(small.textScanned, 0);
    EXPECT_LE(large.textScanned, 15 * small.textScanned);
    // ICU counts in slices of about 10,000 steps.
    EXPECT_LE(large.regexTime, 15 * small.regexTime + 2);
  }
}

}  // namespace
}  // namespace ovra
