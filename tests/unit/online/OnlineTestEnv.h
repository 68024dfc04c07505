// Test environment of the customer-service models: a private defaults file, an in-memory
// secret store and a fixed host bundle id, reset for each test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "platform/foundation/HostConfig.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra::testing {

class OnlineTestEnv : public ::testing::Test {
 protected:
  // The process id, suite and test name make the directory distinct for each test, also when
  // several test processes run at once. Leftovers under the same name are removed first, so no old
  // defaults file is read. The directory is made before the defaults are pointed at a file inside
  // it.
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           ("ovra-online-" + std::to_string(::getpid()) + "-" + info->test_suite_name() + "-" +
            info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    platform::HostConfig::resetForTesting();
    platform::HostConfig::configure({.bundleId = "com.ovra.onlinetest"});
    platform::UserDefaults::resetForTesting(defaultsFile());
    platform::SecretStore::setSharedForTesting(platform::SecretStore::makeMemoryBackend());
  }

  // The defaults are moved off the test's file before the directory is deleted.
  void TearDown() override {
    platform::UserDefaults::resetForTesting();
    platform::SecretStore::setSharedForTesting(nullptr);
    platform::HostConfig::resetForTesting();
    std::filesystem::remove_all(dir_);
  }

  // Credentials that signed URLs use.
  static void saveCredentials() {
    // Writes to the process-wide instance, so it belongs after the base SetUp, which replaces the
    // stores.
    auto& save = OnlineDataSave::shareOnlineDataSave();
    save.saveOnlineUrl("https://cs.example.com");
    save.saveEnterpriseId("ent1");
    save.saveAccessId("acc1");
    save.saveAccessSecret("secret1");
  }

  std::filesystem::path defaultsFile() const { return dir_ / "defaults.json"; }

  // A missing file is not reported: nothing is read and an empty string comes back, so callers
  // must check for it.
  static std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

 private:
  std::filesystem::path dir_;
};

}  // namespace ovra::testing
