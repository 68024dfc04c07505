/*
 * Covers the log's line format, per-prefix switches, file output and redaction. LogCapture
 * collects the lines that would be shown, while the log file, when a folder is set, receives even
 * those whose prefix is off. Switches and folder are static state, so scoped objects put them back
 * and one test does not leak into the next. The redaction tests need none of this and check plain
 * inputs against outputs.
 */
#include "platform/foundation/Log.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/Json.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {

TEST(Log, DebugLineFormatHasFunctionAndLine) {
  EXPECT_EQ(Log::formatDebugLine("KoxDebug", "connect", 42, "socket open"),
            "KoxDebug connect[42]socket open");
  LogCapture capture;
  Log::debug("KoxDebug", "send", 7, "x=1");
  OVRA_DEBUG("OvraDebug", "count ", 3, " ok ", true, " r ", 0.5);
  auto records = capture.records();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].text, "KoxDebug send[7]x=1");
  EXPECT_EQ(records[1].prefix, "OvraDebug");
  // TEST expands to a class whose body is a method called TestBody, and that is the function name
  // the macro records.
  EXPECT_EQ(records[1].function, "TestBody");
  // The macro joins its arguments without separators and writes a bool as YES, not as 1 or true.
  EXPECT_EQ(records[1].message, "count 3 ok YES r 0.5");
  EXPECT_GT(records[1].line, 0);
}

// Restores the log file folder a test run may have set through OVRA_LOG_DIR.
class LogFileDirectoryScope {
 public:
  // previous_ is initialized before the body runs, so it holds the folder that was set before this
  // scope.
  explicit LogFileDirectoryScope(const std::string& directory) : previous_(Log::fileDirectory()) {
    Log::setFileDirectory(directory);
  }
  ~LogFileDirectoryScope() { Log::setFileDirectory(previous_); }

 private:
  std::string previous_;
};

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Log, DebugIsOffUnlessThePrefixIsOn) {
  // An active log file would make the macro build its message even for a prefix that is off, and
  // evaluated would then be 1. Turning the file off keeps the zero below valid.
  LogFileDirectoryScope noFile("");
  LogCapture capture(false);
  Log::debug("KoxDebug", "f", 1, "hidden");
  Log::info("KoxDebug", "hidden too");
  int evaluated = 0;
  OVRA_DEBUG("KoxDebug", "count ", ++evaluated);
  EXPECT_EQ(evaluated, 0);
  Log::setEnabled("KoxDebug", true);
  Log::debug("KoxDebug", "f", 2, "shown");
  Log::debug("OtherDebug", "f", 3, "hidden");
  Log::setEnabled("KoxDebug", false);
  Log::debug("KoxDebug", "f", 4, "hidden again");
  Log::console("Status", "console lines always");
  Log::error("Any", "errors always");
  // Of the lines sent, only the debug line logged while its own prefix was on appears, along with
  // the console and error lines, which ignore the switch.
  EXPECT_EQ(capture.joined(),
            "KoxDebug f[2]shown\nStatus console lines always\nAny error: errors always");
  EXPECT_EQ(capture.records()[1].level, LogLevel::Info);
}

TEST(Log, CaptureRestoresTheSettings) {
  {
    LogCapture capture;
    EXPECT_TRUE(Log::isEnabled("Whatever"));
  }
  // A default capture turns every prefix on for its lifetime; its destructor has to undo that.
  EXPECT_FALSE(Log::isEnabled("Whatever"));
}

TEST(Log, FileRecordsEveryLineOfEveryPrefixAndAppends) {
  testing::TempDir dir;
  const std::string folder = (dir.path() / "logs").string();
  {
    LogFileDirectoryScope scope(folder);
    const std::string path = Log::filePath();
    ASSERT_FALSE(path.empty());
    EXPECT_NE(path.find(std::to_string(::getpid()) + ".log"), std::string::npos);
    // Masking with 0777 drops the file type bits from st_mode, leaving the permissions: the owner
    // alone may read the log or enter its folder.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    LogCapture capture(false);
    int evaluated = 0;
    // The macro call must stay on the very next line, or the number expected in the file no longer
    // matches.
    const int debugLine = __LINE__ + 1;
    OVRA_DEBUG("OffDebug", "lazy ", ++evaluated);
    Log::info("OffInfo", "quiet");
    Log::warning("Net", "slow");
    // The prefix is off, yet the argument is evaluated once because the file needs the text.
    EXPECT_EQ(evaluated, 1);
    EXPECT_EQ(capture.joined(), "Net warning: slow");
    // Reopening the same folder appends: nothing a run wrote earlier is lost.
    Log::setFileDirectory(folder);
    Log::error("Net", "down");
    // The file holds both quiet lines that the capture left out, in the order logged, followed by
    // the line written after reopening.
    EXPECT_EQ(readFile(path), "OffDebug TestBody[" + std::to_string(debugLine) +
                                  "]lazy 1\nOffInfo quiet\nNet warning: slow\nNet error: down\n");
  }
}

TEST(Log, UnusableFolderWritesNoFileAndKeepsLogging) {
  testing::TempDir dir;
  const std::string notAFolder = (dir.path() / "plain").string();
  // A regular file sits at the path, so no folder can be opened or created there. The temporary
  // stream closes at the end of this statement.
  std::ofstream(notAFolder) << "x";
  LogFileDirectoryScope scope(notAFolder);
  EXPECT_EQ(Log::filePath(), "");
  LogCapture capture;
  Log::error("Any", "still shown");
  EXPECT_EQ(capture.joined(), "Any error: still shown");
}

TEST(Log, RedactUrlDropsQueryAndFragment) {
  struct Case {
    const char* url;
    const char* redacted;
  };
  const Case cases[] = {
      {"https://h/p?sign=abc&t=1", "https://h/p"},
      {"https://h/p#frag", "https://h/p"},
      {"https://h/p", "https://h/p"},
      {"/relative?token=x", "/relative"},
  };
  for (const auto& c : cases) EXPECT_EQ(redactUrl(c.url), c.redacted);
}

// Sensitive members are removed, key included, rather than masked. Names match regardless of case,
// and inside objects held by arrays too. "design" stays although it ends in "sign", so a bare
// suffix or substring test would not do.
TEST(Log, RedactJsonRemovesSensitiveFieldsAtEveryDepth) {
  Json in = {
      {"userId", "u1"},
      {"token", "T"},
      {"AccessToken", "T2"},
      {"accessSecret", "S"},
      {"password", "P"},
      {"signature", "G"},
      {"sign", "G2"},
      {"deviceToken", "D"},
      {"nested",
       {{"secret", "S2"},
        {"keep", 1},
        {"list", Json::array({{{"Password", "P2"}, {"ok", true}}})}}},
      {"avatar", "https://cdn/x.png?Expires=1&Signature=abc"},
      {"design", "kept"},
  };
  Json out = redactJson(in);
  Json expected = {
      {"userId", "u1"},
      {"nested", {{"keep", 1}, {"list", Json::array({{{"ok", true}}})}}},
      {"avatar", "https://cdn/x.png"},
      {"design", "kept"},
  };
  EXPECT_EQ(out, expected);
  // The second argument adds names to the built-in ones, again regardless of case.
  EXPECT_EQ(redactJson(Json{{"custom", 1}, {"a", 2}}, {"CUSTOM"}), (Json{{"a", 2}}));
  const std::string text = redactedJsonText(in);
  // The one-letter secrets are searched with their quotes so that they match a whole value and not
  // a stray letter. "abc" comes from the avatar URL's query.
  for (const char* secret : {"\"T\"", "T2", "\"S\"", "P2", "G2", "\"D\"", "abc"}) {
    EXPECT_EQ(text.find(secret), std::string::npos) << secret;
  }
  EXPECT_TRUE(isSensitiveKey("refreshToken"));
  EXPECT_FALSE(isSensitiveKey("signIn"));
}

TEST(Log, RedactSecretsInText) {
  // An empty secret must be skipped, since it would match at every position. Each occurrence of
  // the other one is replaced.
  EXPECT_EQ(redactSecrets("key=abc and abc", {"abc", ""}), "key=*** and ***");
}

}  // namespace
}  // namespace ovra::platform
