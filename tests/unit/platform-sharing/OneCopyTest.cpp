// A process that loads the messaging library and the kit holds one platform: what one side
// installs or sets, the other sees.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/ManualMainQueue.h"
#include "platform/foundation/SecretStore.h"
#include "tests/unit/platform-sharing/LibrarySide.h"
#ifdef OVRA_ONECOPY_KIT
#include "tests/unit/platform-sharing/KitSide.h"
#endif

namespace {

using namespace ovra::platform;

class OneCopyTest : public ::testing::Test {
 protected:
  // Both resets run in the test binary, so the secret store the libraries report is compared with
  // one installed outside them.
  void SetUp() override {
    HostConfig::resetForTesting();
    SecretStore::setSharedForTesting(SecretStore::makeMemoryBackend());
  }
  void TearDown() override {
    // The queue is a local of the test body and already destroyed when this runs, so the
    // process-wide pointer to it must not stay installed.
    onecopy::libraryInstall(nullptr);
    HostConfig::resetForTesting();
    Log::resetEnabledForTesting();
  }
};

TEST_F(OneCopyTest, LibraryAndTestSeeOnePlatform) {
  ManualMainQueue queue;
  // The queue travels from the library to the test, while the bundle id, setting and log switch
  // below travel from the test to the library.
  onecopy::libraryInstall(&queue);
  HostConfig::configure({.bundleId = "com.example.onecopy"});
  HostConfig::setSetting("OVRA_ONECOPY_PROBE", "set by the host");
  Log::setEnabled("OneCopy", true);

  auto seen = onecopy::libraryView("OVRA_ONECOPY_PROBE", "OneCopy");
  EXPECT_EQ(seen.queue, &queue);
  EXPECT_EQ(&MainQueue::current(), &queue);
  EXPECT_EQ(seen.secrets, &SecretStore::shared());
  EXPECT_EQ(seen.bundleId, "com.example.onecopy");
  EXPECT_EQ(seen.setting, "set by the host");
  EXPECT_TRUE(seen.logEnabled);
}

#ifdef OVRA_ONECOPY_KIT
TEST_F(OneCopyTest, KitSeesWhatTheLibraryInstalledAndPosted) {
  ManualMainQueue queue;
  onecopy::libraryInstall(&queue);
  HostConfig::configure({.bundleId = "com.example.onecopy"});
  HostConfig::setSetting("OVRA_ONECOPY_PROBE", "set by the host");
  Log::setEnabled("OneCopy", true);

  std::vector<std::string> received;
  // The observer captures received by reference; declared after it, the token is destroyed first.
  auto token = onecopy::kitObserve("OneCopyProbe",
                                   [&](const std::string& text) { received.push_back(text); });
  onecopy::libraryPost("OneCopyProbe", "from the library");
  // Checked with no drain in between: the observer runs inside the post itself, unlike work given
  // to kitPost.
  EXPECT_EQ(received, std::vector<std::string>{"from the library"});

  // The kit's post lands on the queue the library installed, and runs when that queue drains.
  bool ran = false;
  onecopy::kitPost([&] { ran = true; });
  EXPECT_FALSE(ran);
  queue.drain();
  EXPECT_TRUE(ran);

  auto lib = onecopy::libraryView("OVRA_ONECOPY_PROBE", "OneCopy");
  auto kit = onecopy::kitView("OVRA_ONECOPY_PROBE", "OneCopy");
  EXPECT_EQ(kit.queue, &queue);
  EXPECT_EQ(kit.queue, lib.queue);
  EXPECT_EQ(kit.secrets, lib.secrets);
  // The kit reads the bundle id from HostConfig and the library through KoxLibUtils, so equality
  // here covers both routes.
  EXPECT_EQ(kit.bundleId, lib.bundleId);
  EXPECT_EQ(kit.setting, "set by the host");
  EXPECT_EQ(lib.setting, "set by the host");
  EXPECT_TRUE(kit.logEnabled);
}
#endif

}  // namespace
