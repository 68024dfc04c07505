// Which stand-in run file the host talks to: the one given with --run-file, else the one
// chosen on the settings screen (kept in the host's defaults), else the demo's. Also the
// run files found under the build tree, for the settings screen to offer.
#pragma once

#include <string>
#include <vector>

namespace host {

class HostRunFiles {
 public:
  static constexpr const char* kDefaultsKey = "HostApp.RunFile";

  // The run file in use this start.
  static std::string current();
  static void setCommandLine(const std::string& path);
  // The choice for the next start (host defaults).
  static std::string chosen();
  static void choose(const std::string& path);
  // current(), chosen() and every build/run/*/run.json below the working folder.
  static std::vector<std::string> candidates();
};

}  // namespace host
