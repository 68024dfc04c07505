/*
 * Tests that UserDefaults keeps typed values in a JSON file and copes with a damaged file, a FIFO
 * in its place and a writer killed at work. Several cases write through one object and read
 * through another on the same path, so the values must come from disk. An unusable file is renamed
 * with a ".corrupt" suffix, after which the store starts empty and can still be written. Cases
 * that could hang or must be killed run the store in a forked child that the parent waits for.
 */
#include "platform/foundation/UserDefaults.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {
namespace fs = std::filesystem;

TEST(UserDefaults, TypedValuesRoundTripThroughTheFile) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  {
    UserDefaults d(file);
    ASSERT_TRUE(d.setString("s", "text"));
    // This is 2^53+1, which a double cannot hold, so it survives only if integers are stored and
    // parsed as integers.
    ASSERT_TRUE(d.setInteger("i", 9007199254740993LL));
    ASSERT_TRUE(d.setDouble("f", 2.5));
    ASSERT_TRUE(d.setBool("b", true));
    ASSERT_TRUE(d.setArray("a", Json::array({1, "x"})));
    ASSERT_TRUE(d.setDictionary("o", Json{{"k", "v"}}));
    // An object is refused as an array, and the key list below shows that the refused call left no
    // "bad" entry.
    EXPECT_FALSE(d.setArray("bad", Json::object()));
  }
  UserDefaults d(file);
  EXPECT_EQ(d.string("s"), "text");
  EXPECT_EQ(d.integer("i"), 9007199254740993LL);
  EXPECT_EQ(d.doubleValue("f"), 2.5);
  EXPECT_EQ(d.boolValue("b"), true);
  EXPECT_EQ(d.array("a"), Json::array({1, "x"}));
  EXPECT_EQ(d.dictionary("o"), (Json{{"k", "v"}}));
  // The keys come back sorted; they were stored in the order s, i, f, b, a, o.
  EXPECT_EQ(d.keys(), (std::vector<std::string>{"a", "b", "f", "i", "o", "s"}));
  // Wrong-type reads are nullopt, not conversions.
  EXPECT_EQ(d.integer("s"), std::nullopt);
  EXPECT_EQ(d.string("i"), std::nullopt);
  EXPECT_EQ(d.boolValue("i"), std::nullopt);
  EXPECT_EQ(d.string("missing"), std::nullopt);
  ASSERT_TRUE(d.remove("s"));
  EXPECT_FALSE(d.contains("s"));
  // Opened while d is still alive, so the removal must already be in the file and cannot depend on
  // d's destructor.
  UserDefaults again(file);
  EXPECT_FALSE(again.contains("s"));
}

TEST(UserDefaults, AnOutsideValueAtTheParsersLimitSurvivesBeingStored) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  std::string text;
  // Builds arrays nested to exactly the default depth limit, the deepest text that a plain
  // parseJson call is expected to take here.
  for (int i = 0; i < JsonLimits::kDefaultMaxDepth; ++i) text += "[";
  for (int i = 0; i < JsonLimits::kDefaultMaxDepth; ++i) text += "]";
  auto deepest = parseJson(text);
  ASSERT_TRUE(deepest.ok());
  {
    UserDefaults d(file);
    // Storing wraps the value in three more objects: the file's root, "o" and "cached". The file
    // is then deeper than the default limit, and reading it back under that limit would fail and
    // count as corrupt.
    ASSERT_TRUE(d.setDictionary("o", Json{{"cached", Json{{"reply", *deepest}}}}));
  }
  UserDefaults d(file);
  ASSERT_TRUE(d.dictionary("o"));
  EXPECT_EQ((*d.dictionary("o"))["cached"]["reply"], *deepest);
  EXPECT_FALSE(fs::exists(dir.path() / "d.json.corrupt"));
}

TEST(UserDefaults, StandardLivesUnderPreferencesNamedByBundleId) {
  testing::TempDir dir;
  HostConfig::configure({.bundleId = "com.example.defaults"});
  // The bundle id is set first and the shared object reset after it, so that standard() takes its
  // file name from the new id.
  UserDefaults::resetForTesting();
  EXPECT_EQ(UserDefaults::standard().file(),
            dir.path() / "Library" / "Preferences" / "com.example.defaults.json");
  ASSERT_TRUE(UserDefaults::standard().setBool("KoxFlag", true));
  EXPECT_TRUE(isRegularFile(UserDefaults::standard().file()));
  UserDefaults::resetForTesting(dir.path() / "other.json");
  EXPECT_FALSE(UserDefaults::standard().contains("KoxFlag"));
  HostConfig::resetForTesting();
}

TEST(UserDefaults, CorruptFileIsMovedAsideAndReportedOnce) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  ASSERT_TRUE(writeFileAtomically(file, "{\"half\": "));
  // Capturing starts before the store is opened, so the error from the first load is counted as
  // well.
  LogCapture capture(false);
  UserDefaults d(file);
  EXPECT_TRUE(d.keys().empty());
  EXPECT_FALSE(d.string("half"));
  fs::path aside = file;
  aside += ".corrupt";
  EXPECT_TRUE(isRegularFile(aside));
  EXPECT_FALSE(fs::exists(file));
  ASSERT_TRUE(d.setString("k", "v"));
  // Reads the file written after the damaged one was moved aside; a second complaint here would
  // raise the error count above one.
  d.reload();
  EXPECT_EQ(d.string("k"), "v");
  int errors = 0;
  for (const auto& r : capture.records()) errors += r.level == LogLevel::Error ? 1 : 0;
  EXPECT_EQ(errors, 1);
}

TEST(UserDefaults, NonObjectJsonCountsAsCorrupt) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  // This is valid JSON, but a list at the top level has no keys to hold settings.
  ASSERT_TRUE(writeFileAtomically(file, "[1,2,3]"));
  LogCapture capture(false);
  UserDefaults d(file);
  EXPECT_TRUE(d.keys().empty());
  EXPECT_TRUE(capture.contains("moved aside"));
}

// Opening a FIFO for reading waits for a writer: start-up must not hang on one.
TEST(UserDefaults, FifoInTheFilesPlaceDoesNotBlockAndIsMovedAside) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
  // The store is opened in a child because a blocked open would otherwise hang the whole test run.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // A blocked open never returns: the alarm ends the child, which only catches a hang.
    ::alarm(60);
    // The child leaves through _exit, which skips destructors: a normal return would let its copy
    // of TempDir delete the folder that the parent still has to look at.
    UserDefaults d(file);
    ::_exit(d.keys().empty() && d.setString("k", "v") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_FALSE(WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
      << "opening the defaults blocked on a FIFO";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  fs::path aside = file;
  aside += ".corrupt";
  // The FIFO itself was renamed and not read, and the child's setString then put a regular file in
  // its place.
  EXPECT_TRUE(fs::is_fifo(aside));
  EXPECT_TRUE(isRegularFile(file));
}

// A child rewrites the file as fast as it can and is killed mid-flight; whatever it left
// must be a complete JSON object with one of its values.
TEST(UserDefaults, FileSurvivesAKilledWriter) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "d.json";
  for (int round = 0; round < 5; ++round) {
    // The child sends one byte after each store call, so the parent can count finished rewrites
    // before it kills the child.
    int progress[2];
    ASSERT_EQ(::pipe(progress), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(progress[0]);
      ::alarm(60);  // a writer that never writes ends, and the parent reads no progress
      UserDefaults d(file);
      // The fixed size lets the parent notice a shortened value later, even if the JSON around it
      // still parses.
      std::string payload(4096, 'x');
      for (long i = 0;; ++i) {
        (void)d.setDictionary("blob", Json{{"i", i}, {"payload", payload}});
        (void)!::write(progress[1], "w", 1);
      }
      _exit(0);
    }
    ::close(progress[1]);
    // Killed after a different number of rewrites each round, while it makes the next one.
    const int rewrites = 1 + 7 * round;
    // The rounds wait for 1, 8, 15, 22 and 29 bytes. The parent has closed its own write end, so
    // read returns 0 instead of blocking if the child dies early.
    int seen = 0;
    char mark;
    while (seen < rewrites && ::read(progress[0], &mark, 1) == 1) ++seen;
    ASSERT_EQ(::kill(child, SIGKILL), 0);
    ::close(progress[0]);  // only now: a closed pipe would stop it at a write of its own
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Checked only after the kill and the wait, so a failure here leaves no child process running.
    ASSERT_EQ(seen, rewrites) << "round " << round << ": the writer stopped writing";

    auto bytes = readFile(file);
    ASSERT_TRUE(bytes) << bytes.error().message;
    auto parsed = parseJsonObject(*bytes);
    ASSERT_TRUE(parsed) << "round " << round << ": " << parsed.error().message;
    const Json* blob = jsonObject(*parsed, "blob");
    ASSERT_NE(blob, nullptr);
    EXPECT_TRUE(jsonInt(*blob, "i").has_value());
    EXPECT_EQ(jsonString(*blob, "payload").value_or("").size(), 4096u);
    // Besides being whole JSON, the file must also be accepted by the store itself.
    UserDefaults reader(file);
    EXPECT_TRUE(reader.dictionary("blob").has_value());
  }
}

}  // namespace
}  // namespace ovra::platform
