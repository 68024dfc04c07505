// Points the process's resource folder at a fresh folder whose OvraClient.bundle carries the
// given versions in its Info.plist, for tests of what reads the SDK version; the previous
// OVRA_RESOURCE_DIR comes back when it goes. Owned by the test that makes it.
//
//   ScopedSdkBundle bundle("2.4", "7");   // getSDKVersion() is "2.4.7" meanwhile
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include <unistd.h>

namespace ovra::test {

class ScopedSdkBundle {
 public:
  // An empty version leaves its key out of the Info.plist.
  ScopedSdkBundle(const std::string& shortVersion, const std::string& build) {
    static int made = 0;
    root_ = std::filesystem::temp_directory_path() /
            ("sdk-bundle-" + std::to_string(::getpid()) + "-" + std::to_string(++made));
    std::filesystem::create_directories(root_ / "OvraClient.bundle");
    std::string plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
    if (!shortVersion.empty()) {
      plist += "<key>CFBundleShortVersionString</key><string>" + shortVersion + "</string>\n";
    }
    if (!build.empty()) plist += "<key>CFBundleVersion</key><string>" + build + "</string>\n";
    std::ofstream(root_ / "OvraClient.bundle" / "Info.plist") << plist << "</dict></plist>\n";
    if (const char* previous = std::getenv("OVRA_RESOURCE_DIR")) previous_ = previous;
    ::setenv("OVRA_RESOURCE_DIR", root_.c_str(), 1);
  }
  ~ScopedSdkBundle() {
    if (previous_) {
      ::setenv("OVRA_RESOURCE_DIR", previous_->c_str(), 1);
    } else {
      ::unsetenv("OVRA_RESOURCE_DIR");
    }
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScopedSdkBundle(const ScopedSdkBundle&) = delete;
  ScopedSdkBundle& operator=(const ScopedSdkBundle&) = delete;

 private:
  std::filesystem::path root_;
  std::optional<std::string> previous_;
};

}  // namespace ovra::test
