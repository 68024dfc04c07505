// The run's secret audit (see LogAudit.h).
//   ovra_log_audit clear DIR
//       empties (or creates, 0700) the folder the test processes log to and marks the start
//   ovra_log_audit check --logs DIR [--scan DIR]... [--secrets FILE]...
//       fails, naming file and kind of secret (never the secret), when a secret is found,
//       or when nothing was collected to check
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "tests/audit/LogAudit.h"

namespace {

namespace fs = std::filesystem;

int usage() {
  std::fprintf(stderr,
               "usage: ovra_log_audit clear DIR\n"
               "       ovra_log_audit check --logs DIR [--scan DIR]... [--secrets FILE]...\n");
  return 2;
}

int clear(const fs::path& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (const auto& entry : fs::directory_iterator(dir, ec)) {
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
  std::ofstream marker(dir / ovra::audit::LogAudit::kRunStartMarker);
  if (ec || !marker || ::chmod(dir.c_str(), 0700) != 0) {
    std::fprintf(stderr, "log audit: cannot prepare %s\n", dir.c_str());
    return 1;
  }
  return 0;
}

int check(const std::vector<std::string>& args) {
  ovra::audit::LogAudit audit;
  bool haveLogs = false;
  for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--logs") {
      audit.addLogFolder(args[i + 1]);
      haveLogs = true;
    } else if (args[i] == "--scan") {
      audit.scan(args[i + 1]);
    } else if (args[i] == "--secrets") {
      audit.addSecretsFile(args[i + 1]);
    } else {
      return usage();
    }
  }
  if (!haveLogs || args.size() % 2 != 0) return usage();
  const auto result = audit.run();
  for (const auto& f : result.findings) {
    std::printf("log audit: %s holds %zu x %s\n", f.file.c_str(), f.count, f.kind.c_str());
  }
  for (const auto& p : result.problems) std::printf("log audit: %s\n", p.c_str());
  std::printf("log audit: %zu secrets checked in %zu log files (%zu in the log folder): %s\n",
              result.secrets, result.logFiles, result.collectedLogs,
              result.ok() ? "clean" : "FAILED");
  return result.ok() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "clear") return clear(args[1]);
  if (!args.empty() && args[0] == "check") return check({args.begin() + 1, args.end()});
  return usage();
}
