/*
 * Settles which run file is in use by falling through three sources, and gathers the files that
 * can be offered instead. The command line's path lives only in memory while the choice is kept in
 * the user defaults, so the path must be set before anything asks for the current file. An empty
 * path counts as not given.
 */
#include "HostRunFiles.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace host {

namespace {

namespace fs = std::filesystem;

std::string& commandLine() {
  static std::string path;
  return path;
}

const char* kDemoRunFile = "build/run/demo/run.json";

}  // namespace

void HostRunFiles::setCommandLine(const std::string& path) { commandLine() = path; }

std::string HostRunFiles::chosen() {
  return ovra::platform::UserDefaults::standard().string(kDefaultsKey).value_or(std::string());
}

void HostRunFiles::choose(const std::string& path) {
  // The choice still holds for this run when it cannot be stored.
  if (auto stored = ovra::platform::UserDefaults::standard().setString(kDefaultsKey, path);
      !stored) {
    ovra::platform::Log::warning("HostApp",
                                 "run file choice not stored: " + stored.error().message);
  }
}

std::string HostRunFiles::current() {
  if (!commandLine().empty()) return commandLine();
  if (const std::string saved = chosen(); !saved.empty()) return saved;
  return kDemoRunFile;
}

std::vector<std::string> HostRunFiles::candidates() {
  std::vector<std::string> out;
  auto add = [&](const std::string& path) {
    if (!path.empty() && std::find(out.begin(), out.end(), path) == out.end()) out.push_back(path);
  };
  add(current());
  add(chosen());
  std::error_code ec;
  const fs::path runs = fs::path("build") / "run";
  // A missing build/run sets ec and the loop never starts. A successful increment clears ec, so a
  // folder without run.json is skipped and does not end the listing.
  for (fs::directory_iterator it(runs, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::path file = it->path() / "run.json";
    if (fs::is_regular_file(file, ec)) add(file.string());
  }
  return out;
}

}  // namespace host
