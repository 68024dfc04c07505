/*
 * Runs the audit on small folder trees built in a fresh temporary directory and checks both ways
 * it can fail: findings and problems. Most cases start from writeCleanRun(), which passes, and
 * change one thing, so a failure can be traced to that change. audit() drives the class directly,
 * while runTool() starts the command-line tool and looks at its output and exit status.
 */
#include "tests/audit/LogAudit.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace ovra::audit {
namespace {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder() {
    // mkdtemp() overwrites the X's in place, so it needs this writable string and not a literal.
    std::string tmpl = (fs::temp_directory_path() / "ovra-audit-XXXXXX").string();
    if (::mkdtemp(tmpl.data())) path_ = tmpl;
  }
  ~TempFolder() {
    std::error_code ignored;
    // The overload with an error code doesn't throw on a file system error, which a destructor
    // must not let out.
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  fs::path write(const std::string& relative, const std::string& text) const {
    const fs::path file = path_ / relative;
    fs::create_directories(file.parent_path());
    // Replaces a file that exists, which the tests use to spoil or refresh one; the temporary
    // stream is closed by the end of the statement.
    std::ofstream(file, std::ios::binary) << text;
    return file;
  }

 private:
  fs::path path_;
};

constexpr const char* kToken = "a1b2c3d4e5f60718";
// At 20 characters this is the longest secret in these runs, so it sets the reader's overlap to 19
// bytes.
constexpr const char* kPassword = "9f9fae2c15f9b9c3856a";

// A run as the suite leaves it: process logs, a stand-in folder with its ledger and logs,
// and a broker folder with its creds.txt.
void writeCleanRun(const TempFolder& t) {
  t.write("logs/client_tests-100.log", "KoxDebug connect[12]login ok user1\n");
  t.write("logs/foundation_tests-101.log", "");
  // The presence of this log obliges the folder to hold a non-empty secrets.txt.
  t.write("devservice/devservice.log", "devservice: listening on 127.0.0.1:4000\n");
  t.write("devservice/secrets.txt",
          std::string("access token\t") + kToken + "\nsignature\tfeedfacecafebeef\n");
  t.write("devservice/reports.log", R"({"log":"sent","userId":"user1"})"
                                    "\n");
  // Holds the token on purpose: its name is neither a log nor a ledger, so the audit must pass it
  // by.
  t.write("devservice/run.json", std::string(R"({"accessToken":")") + kToken + "\"}");
  t.write("devservice/broker/creds.txt", std::string("ovra-service ") + kPassword + "\n");
  t.write("devservice/broker/mosquitto.log", "New client connected as visitor01\n");
}

LogAudit::Result audit(const TempFolder& t) {
  LogAudit a;
  a.addLogFolder(t.path() / "logs");
  a.scan(t.path());
  return a.run();
}

TEST(LogAudit, CleanRunPassesAndFilesThatHoldSecretsByDesignAreNotLogs) {
  TempFolder t;
  writeCleanRun(t);
  const auto r = audit(t);
  // The message is evaluated only when the check fails, so at(0) isn't reached on an empty list of
  // findings.
  EXPECT_TRUE(r.ok()) << (r.problems.empty() ? r.findings.at(0).file : r.problems.at(0));
  // The token and signature from secrets.txt plus the password from creds.txt.
  EXPECT_EQ(r.secrets, 3u);
  EXPECT_EQ(r.collectedLogs, 2u);
  // Two process logs, devservice.log, reports.log and mosquitto.log.
  EXPECT_EQ(r.logFiles, 5u);  // run.json, creds.txt and secrets.txt are not logs
}

TEST(LogAudit, SecretInAnyKindOfLogIsFoundWithFileAndKind) {
  struct Case {
    const char* file;
    std::string text;
    const char* kind;
  };
  const Case cases[] = {
      {"logs/client_tests-100.log", std::string("KoxDebug login[3]token=") + kToken,
       "access token"},
      {"devservice/reports.log", std::string(R"({"log":"pw )") + kPassword + "\"}",
       "MQTT password"},
      {"devservice/broker/mosquitto.out", "sig feedfacecafebeef", "signature"},
      {"private/standin-x/devservice.log", std::string("x") + kToken, "access token"},
  };
  for (const auto& c : cases) {
    TempFolder t;
    writeCleanRun(t);
    t.write("private/standin-x/secrets.txt", "push token\tpushpushpush\n");
    // The text is written twice to tell a count of occurrences, 2, from a mere flag.
    t.write(c.file, c.text + "\n" + c.text + "\n");
    const auto r = audit(t);
    ASSERT_EQ(r.findings.size(), 1u) << c.file;
    EXPECT_EQ(r.findings[0].file, (t.path() / c.file).string());
    EXPECT_EQ(r.findings[0].kind, c.kind);
    EXPECT_EQ(r.findings[0].count, 2u);
  }
}

TEST(LogAudit, NothingCollectedFailsInsteadOfPassing) {
  struct Case {
    const char* what;
    void (*spoil)(const TempFolder&);
  };
  const Case cases[] = {
      {"no log in the log folder",
       [](const TempFolder& t) {
         fs::remove(t.path() / "logs/client_tests-100.log");
         fs::remove(t.path() / "logs/foundation_tests-101.log");
       }},
      {"no log folder", [](const TempFolder& t) { fs::remove_all(t.path() / "logs"); }},
      {"only the run-start marker",
       [](const TempFolder& t) {
         fs::remove_all(t.path() / "logs");
         // The marker's name has no log suffix, so the folder exists but still counts as holding
         // no logs.
         t.write(std::string("logs/") + LogAudit::kRunStartMarker, "");
       }},
      {"no secrets at all",
       [](const TempFolder& t) {
         fs::remove(t.path() / "devservice/secrets.txt");
         fs::remove(t.path() / "devservice/broker/creds.txt");
         // Goes too, or the missing ledger would be reported as well and hide whether the lack of
         // secrets alone is noticed.
         fs::remove(t.path() / "devservice/devservice.log");
       }},
      {"stand-in without its ledger",
       [](const TempFolder& t) { fs::remove(t.path() / "devservice/secrets.txt"); }},
      {"stand-in with an empty ledger",
       [](const TempFolder& t) { t.write("devservice/secrets.txt", ""); }},
  };
  for (const auto& c : cases) {
    TempFolder t;
    writeCleanRun(t);
    c.spoil(t);
    const auto r = audit(t);
    EXPECT_FALSE(r.ok()) << c.what;
    // Shows that the failure comes with a stated reason and not just from a finding.
    EXPECT_FALSE(r.problems.empty()) << c.what;
  }
  // A run of stand-in tests only: the private stand-in's copy is what the folder holds.
  TempFolder t;
  writeCleanRun(t);
  fs::remove(t.path() / "logs/client_tests-100.log");
  fs::remove(t.path() / "logs/foundation_tests-101.log");
  t.write("logs/standin-a/devservice.log", "devservice: listening\n");
  t.write("logs/standin-a/secrets.txt", "push token\tpushpushpush\n");
  EXPECT_TRUE(audit(t).ok());
}

TEST(LogAudit, OnlyStandInsOfThisRunNeedALedgerButOlderFoldersAreStillScanned) {
  TempFolder t;
  writeCleanRun(t);
  const fs::path old = t.write("demo/devservice.log", "from an earlier run\n");
  // Dated an hour back, well before the marker written next, so this folder needs no secrets.txt.
  fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(1));
  t.write(std::string("logs/") + LogAudit::kRunStartMarker, "");
  EXPECT_TRUE(audit(t).ok());

  // Rewriting moves the file's time past the marker. The folder now lacks a required ledger, which
  // gives the one problem, and the token in it gives the one finding.
  t.write("demo/devservice.log", std::string("token ") + kToken + "\n");  // written now
  const auto r = audit(t);
  EXPECT_EQ(r.problems.size(), 1u);
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].file, (t.path() / "demo/devservice.log").string());
}

TEST(LogAudit, SecretAcrossAReadChunkBoundaryIsFoundAndShortValuesAreIgnored) {
  TempFolder t;
  writeCleanRun(t);
  // The reader works in 4 MiB chunks; this puts the token across the first boundary.
  std::string big(4u * 1024 * 1024 - 5, 'x');
  // The token starts at 4194299, five bytes before the boundary at 4194304, and ends eleven bytes
  // after it. The first round stops at start 4194285 and keeps 19 bytes; in the second the token
  // sits at offset 14 of a 30-byte buffer.
  big += kToken;
  t.write("logs/big-102.log", big);
  t.write("logs/short-103.log", "tok12 tok12");
  LogAudit a;
  // Five characters against a minimum of six. Were it accepted, short-103.log would add a second
  // finding.
  a.addSecret("test secret", "tok12");  // too short to tell from ordinary text
  a.addLogFolder(t.path() / "logs");
  a.scan(t.path());
  const auto r = a.run();
  ASSERT_EQ(r.findings.size(), 1u);
  EXPECT_EQ(r.findings[0].kind, "access token");
  EXPECT_NE(r.findings[0].file.find("big-102.log"), std::string::npos);
}

std::string runTool(const std::string& args, int& status) {
  // Standard error is merged in, so the checks for leaked secrets cover both streams.
  const std::string command = std::string(OVRA_LOG_AUDIT_TOOL) + " " + args + " 2>&1";
  std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command.c_str(), "r"), &pclose);
  std::string out;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
  // release() hands the pipe over, so the deleter doesn't close it a second time. The status is 0
  // only when the command exited with 0; -1 stands for a pipe that didn't open.
  status = pipe ? pclose(pipe.release()) : -1;
  return out;
}

TEST(LogAudit, ToolNamesFileAndKindButNeverTheSecret) {
  TempFolder t;
  writeCleanRun(t);
  const fs::path leaky = t.write("logs/client_tests-104.log", std::string("pw=") + kPassword);
  const std::string args =
      "check --logs " + (t.path() / "logs").string() + " --scan " + t.path().string();
  int status = 0;
  const std::string out = runTool(args, status);
  EXPECT_NE(status, 0);
  EXPECT_NE(out.find(leaky.string() + " holds 1 x MQTT password"), std::string::npos) << out;
  EXPECT_EQ(out.find(kPassword), std::string::npos);
  // The token is loaded from the ledger but not logged, so it must be absent as well.
  EXPECT_EQ(out.find(kToken), std::string::npos);

  // With the leaking log gone the same arguments must succeed, which shows that the failure came
  // from that file alone.
  fs::remove(leaky);
  EXPECT_NE(runTool(args, status).find("clean"), std::string::npos);
  EXPECT_EQ(status, 0);
}

TEST(LogAudit, ToolClearEmptiesTheLogFolder) {
  TempFolder t;
  t.write("logs/old-1.log", "x");
  t.write("logs/standin-a/devservice.log", "x");
  // Starts as a failure, so the check below depends on runTool() having set it.
  int status = -1;
  runTool("clear " + (t.path() / "logs").string(), status);
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fs::exists(t.path() / "logs/old-1.log"));
  EXPECT_FALSE(fs::exists(t.path() / "logs/standin-a"));
  EXPECT_TRUE(fs::exists(t.path() / "logs" / LogAudit::kRunStartMarker));
  // The mask leaves only the permission bits; owner_all is 0700, so group and others have no
  // access to the logs.
  EXPECT_EQ(fs::status(t.path() / "logs").permissions() & fs::perms::all, fs::perms::owner_all);
}

}  // namespace
}  // namespace ovra::audit
