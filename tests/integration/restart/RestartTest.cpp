// Settings, the access secret and the device identifier across real process restarts: each
// start is a fresh ovra_restart_probe process on the same sandbox with the file secret
// store. Also a defaults file broken between two starts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/foundation/Digest.h"

// Each start here is a child process: the fixture builds its arguments and environment, spawns the
// probe, waits for it and parses the JSON line it printed. What passes from one start to the next
// is what lies on disk under the sandbox directory, so a test is a sequence of starts whose
// reports are compared with the values given earlier. Starts are also collected in the fixture,
// and two tests end by searching their output for the secrets. The order of starts matters, since
// a "read" start sees what the last "init" left behind.
extern char** environ;

namespace ovra {
namespace {

namespace fs = std::filesystem;

// The fields stand in the order of the probe's init arguments, with which init() passes them on.
struct Values {
  std::string apiUrl;
  std::string onlineUrl;
  std::string accessSecret;
  std::string accessId;
  std::string enterpriseId;
};

const Values kFirst{"https://api.first.test/api/sdk/v1", "https://cs.first.test", "secret-first-1",
                    "access-first", "ent-first"};
// Differs from kFirst in every field, so a value left over from the first initialisation fails the
// comparison after the second.
const Values kSecond{"https://api.second.test/api/sdk/v1", "https://cs.second.test",
                     "secret-second-2", "access-second", "ent-second"};

// Reads the whole file as bytes. A file that cannot be opened gives an empty string and no error,
// so callers that need the file check for it themselves.
std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Moves on by one character after a hit, so overlapping hits count: "aa" is found twice in "aaa".
int countOf(const std::string& text, const std::string& needle) {
  int n = 0;
  for (auto at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

// What one start printed and reported.
struct Start {
  // Stays -1 when the probe could not be started or was ended by a signal, so a check for 0 fails
  // in both cases.
  int exitCode = -1;
  nlohmann::json report;
  std::string out;
  std::string err;
};

class RestartTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // The process id and the test name keep test programs running side by side, and the tests
    // within one, out of each other's directories. A process id can come round again, hence the
    // removal of leftovers before the directory is made.
    dir_ = fs::temp_directory_path() /
           ("ovra-restart-" + std::to_string(::getpid()) + "-" + info->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs the probe once in a fresh process on this test's sandbox.
  Start start(const std::vector<std::string>& args, const std::string& sandbox = "sandbox") {
    const fs::path outFile = dir_ / "out.txt";
    const fs::path errFile = dir_ / "err.txt";
    // posix_spawn does not search PATH, so this has to be the path of the executable and not just
    // its name.
    std::vector<std::string> argv{OVRA_RESTART_PROBE};
    argv.insert(argv.end(), args.begin(), args.end());
    // These two are set here and filtered out of the inherited environment below. Otherwise the
    // child could get two entries of one name, and which one it reads would be open.
    std::vector<std::string> env{"OVRA_SANDBOX_ROOT=" + (dir_ / sandbox).string(),
                                 "OVRA_SECRET_BACKEND=file"};
    for (char** e = environ; *e; ++e) {
      const std::string entry = *e;
      // The rest (OVRA_LOG_DIR among it) passes on, so the probe's log is audited too.
      if (!entry.starts_with("OVRA_SANDBOX_ROOT=") && !entry.starts_with("OVRA_SECRET_BACKEND=")) {
        env.push_back(entry);
      }
    }
    // The pointers refer to the strings in argv and env, so neither vector may change until the
    // spawn has returned. Both lists must end with a null pointer.
    std::vector<char*> argvp, envp;
    for (auto& a : argv) argvp.push_back(a.data());
    argvp.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Output goes to files and not to pipes, so the child cannot block on a full pipe while the
    // parent sits in waitpid. The names are the same for every start, and O_TRUNC keeps an earlier
    // start's text out of this one.
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    pid_t pid = 0;
    Start s;
    const int rc = ::posix_spawn(&pid, argvp[0], &actions, nullptr, argvp.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      ADD_FAILURE() << "cannot start the probe: " << rc;
      return s;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    s.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    s.out = slurp(outFile);
    s.err = slurp(errFile);
    // With exceptions off, text that is not JSON gives a discarded value. It is replaced by an
    // empty object because value() throws on anything else; the checks then fail on missing
    // fields, as with a usage error.
    s.report = nlohmann::json::parse(s.out, nullptr, false);
    if (!s.report.is_object()) s.report = nlohmann::json::object();
    starts_.push_back(s);
    return s;
  }

  Start init(const Values& v) {
    return start({"init", v.apiUrl, v.onlineUrl, v.accessSecret, v.accessId, v.enterpriseId});
  }

  // The start ran and read back exactly v.
  static void expectValues(const Start& s, const Values& v) {
    // ASSERT leaves this helper only, not the calling test, which goes on with its next line.
    ASSERT_EQ(s.exitCode, 0) << s.err;
    EXPECT_EQ(s.report.value("onlineUrl", ""), v.onlineUrl);
    EXPECT_EQ(s.report.value("enterpriseId", ""), v.enterpriseId);
    EXPECT_EQ(s.report.value("accessId", ""), v.accessId);
    EXPECT_EQ(s.report.value("serverUrl", ""), v.apiUrl);
    EXPECT_EQ(s.report.value("accessSecretSha256", ""), platform::sha256Hex(v.accessSecret));
    EXPECT_EQ(s.report.value("secretBackend", ""), "file");
  }

  static std::string deviceId(const Start& s) { return s.report.value("deviceId", ""); }
  static fs::path defaultsFile(const Start& s) { return s.report.value("defaultsFile", ""); }

  // No start wrote a secret to its output or its log.
  void expectNoSecretPrinted() {
    for (const Start& s : starts_) {
      for (const auto& secret : {kFirst.accessSecret, kSecond.accessSecret}) {
        EXPECT_EQ(s.out.find(secret), std::string::npos);
        EXPECT_EQ(s.err.find(secret), std::string::npos);
      }
    }
  }

  fs::path dir_;
  std::vector<Start> starts_;
};

TEST_F(RestartTest, SettingsSecretAndDeviceIdentifierSurviveRestarts) {
  const Start first = init(kFirst);
  expectValues(first, kFirst);
  ASSERT_FALSE(deviceId(first).empty());
  // The client library and the identifier class must report the same id.
  EXPECT_EQ(first.report.value("clientDeviceId", ""), deviceId(first));

  const Start second = start({"read"});
  expectValues(second, kFirst);
  EXPECT_EQ(deviceId(second), deviceId(first));
  EXPECT_EQ(second.report.value("clientDeviceId", ""), deviceId(first));

  // The host initialising again with other values keeps the installation's identifier.
  const Start third = init(kSecond);
  expectValues(third, kSecond);
  const Start fourth = start({"read"});
  expectValues(fourth, kSecond);
  EXPECT_EQ(deviceId(fourth), deviceId(first));

  // The secret lives only in the 0600 store, never in the defaults file.
  const std::string defaults = slurp(defaultsFile(fourth));
  // Shows that the right file was read; without it the two searches for secrets below would also
  // pass on an empty string.
  EXPECT_NE(defaults.find(kSecond.onlineUrl), std::string::npos);
  EXPECT_EQ(defaults.find(kSecond.accessSecret), std::string::npos);
  EXPECT_EQ(defaults.find(kFirst.accessSecret), std::string::npos);
  const fs::path secrets = dir_ / "sandbox" / "Library" / "Secrets";
  const fs::path secretsFile = secrets / "secrets.json";
  ASSERT_TRUE(fs::is_regular_file(secretsFile));
  struct stat st {};
  ASSERT_EQ(::stat(secretsFile.c_str(), &st), 0);
  // The mask drops the file type bits, which st_mode holds beside the permissions.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(::stat(secrets.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  expectNoSecretPrinted();
}

TEST_F(RestartTest, SeparateSandboxesHaveSeparateIdentifiers) {
  // The identifier comes from the sandbox's store, not from anything process-wide.
  const Start a = start({"read"}, "sandbox-a");
  const Start b = start({"read"}, "sandbox-b");
  ASSERT_EQ(a.exitCode, 0) << a.err;
  ASSERT_EQ(b.exitCode, 0) << b.err;
  EXPECT_FALSE(deviceId(a).empty());
  EXPECT_NE(deviceId(a), deviceId(b));
  // A second start on the first sandbox gives the same id again, so the difference above is not
  // just a new id on every start.
  EXPECT_EQ(deviceId(start({"read"}, "sandbox-a")), deviceId(a));
}

TEST_F(RestartTest, CorruptDefaultsFileDoesNotStopStartUp) {
  struct Case {
    const char* name;
    std::function<void(const fs::path& file)> corrupt;
  };
  const std::vector<Case> cases = {
      {"garbage",
       [](const fs::path& f) {
         // The length is given because the text begins with a zero byte, at which a plain C string
         // would end.
         std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string("\x00\xff{[\x01", 5);
       }},
      {"truncated JSON",
       [](const fs::path& f) {
         // Has to be read before the stream below opens the file, since trunc empties it.
         const std::string whole = slurp(f);
         std::ofstream(f, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
       }},
      {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
      {"JSON that is not an object",
       [](const fs::path& f) { std::ofstream(f, std::ios::trunc) << "[\"a\",1]"; }},
      {"directory in its place",
       [](const fs::path& f) {
         fs::remove(f);
         // The inner directory makes the outer one non-empty, so a plain remove of the path fails
         // and the start has to cope with that.
         fs::create_directories(f / "inner");
       }},
  };
  for (const Case& tc : cases) {
    SCOPED_TRACE(tc.name);
    // Every case begins without a sandbox, so its first init is a first start again.
    fs::remove_all(dir_ / "sandbox");
    const Start first = init(kFirst);
    expectValues(first, kFirst);
    const fs::path file = defaultsFile(first);
    ASSERT_TRUE(fs::is_regular_file(file)) << file;
    tc.corrupt(file);

    // Start-up goes on, reports the broken file once and saves what it is given.
    const Start second = init(kSecond);
    expectValues(second, kSecond);
    EXPECT_EQ(countOf(second.err, "moved aside"), 1) << second.err;
    fs::path aside = file;
    // += appends to the file name, where / would add a path component: "a.json" becomes
    // "a.json.corrupt".
    aside += ".corrupt";
    EXPECT_TRUE(fs::exists(aside));
    // The identifier is kept in the secret store, which the broken file does not touch.
    EXPECT_EQ(deviceId(second), deviceId(first));

    const Start third = start({"read"});
    expectValues(third, kSecond);
    EXPECT_EQ(deviceId(third), deviceId(first));
    // The second start wrote a whole file again, so this one has nothing to report.
    EXPECT_EQ(countOf(third.err, "moved aside"), 0) << third.err;
    EXPECT_TRUE(fs::is_regular_file(file));
  }
  expectNoSecretPrinted();
}

}  // namespace
}  // namespace ovra
