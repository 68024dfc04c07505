#pragma once
// Checks that no secret of a test run shows up in anything the run logged: the test
// processes' log files, the stand-in's and broker's logs and the log reports it received.
// Used by the ovra_log_audit tool that runs after every other test; owned by tests/audit.
//
//   LogAudit audit;
//   audit.addLogFolder("build/run/logs");  // at least one log must be there
//   audit.scan("build/run");               // ledgers, creds.txt, *.log, *.out, *.reports
//   audit.addSecretsFile("tests/audit/known-secrets.txt");
//   LogAudit::Result r = audit.run();       // r.ok(), r.findings, r.problems

#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ovra::audit {

struct Secret {
  std::string kind;  // "access token", "MQTT password", ...
  std::string value;
};

// A log file that holds a secret; only the kind is kept, never the value.
struct Finding {
  std::string file;
  std::string kind;
  std::size_t count = 0;
};

class LogAudit {
 public:
  struct Result {
    std::vector<Finding> findings;
    std::vector<std::string> problems;  // reasons the audit could not vouch for the run
    std::size_t secrets = 0;
    std::size_t logFiles = 0;
    std::size_t collectedLogs = 0;  // logs inside the log folder
    bool ok() const { return findings.empty() && problems.empty(); }
  };

  // Shortest value taken as a secret; shorter ones match ordinary text.
  static constexpr std::size_t kMinSecretLength = 6;

  // "kind<TAB>value" per line (a stand-in ledger or a fixed list); '#' lines are comments.
  void addSecretsFile(const std::filesystem::path& file);
  // A broker's "user password" per line.
  void addCredsFile(const std::filesystem::path& file);
  void addSecret(std::string kind, std::string value);
  void addLogFile(const std::filesystem::path& file);
  // Name of the file the clear step leaves in the log folder when the run starts.
  static constexpr const char* kRunStartMarker = ".run-start";

  // The folder the test processes log to and private stand-ins leave copies in: it must hold
  // at least one log, its run-start marker dates the run, and it is scanned like any other.
  void addLogFolder(const std::filesystem::path& folder);
  // Walks folder (no symlinks): secrets.txt and *.secrets are ledgers, creds.txt holds broker
  // passwords, *.log, *.out and *.reports are logs. A folder whose devservice.log was written
  // during the run (always, when the run has no start marker) must also hold the stand-in's
  // secrets.txt.
  void scan(const std::filesystem::path& folder);

  Result run() const;

 private:
  void addFileOnce(const std::filesystem::path& file);

  std::vector<Secret> secrets_;
  std::set<std::string> seenSecrets_;
  std::set<std::filesystem::path> logFiles_;
  std::set<std::filesystem::path> seenFiles_;
  std::size_t collectedLogs_ = 0;
  std::filesystem::file_time_type runStart_ = std::filesystem::file_time_type::min();
  std::vector<std::string> problems_;
};

}  // namespace ovra::audit
