/*
 * Checks how the main resource folder is chosen, how resources and nested bundles are found by
 * name, and how a bundle's Info.plist is read. The fixture builds a small OvraClient.bundle in a
 * temporary folder, and most tests open that folder directly as the main bundle. The choice of
 * main folder depends on an environment variable and a host setting shared by the process, so both
 * are cleared before and after each test.
 */
#include "platform/foundation/ResourceBundle.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "platform/foundation/HostConfig.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {

namespace fs = std::filesystem;

// One text value and one number, so the tests can tell infoString from infoDictionary.
const char kInfo[] =
    "<?xml version=\"1.0\"?><plist><dict><key>CFBundleShortVersionString</key>"
    "<string>1.5.8</string><key>CFBundleVersion</key><integer>7</integer></dict></plist>";

class ResourceBundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::unsetenv("OVRA_RESOURCE_DIR");
    HostConfig::resetForTesting();
    kit_ = dir_.path() / "OvraClient.bundle";
    ASSERT_TRUE(ensureDirectory(kit_ / "sub"));
    ASSERT_TRUE(writeFileAtomically(kit_ / "customInfo.plist", "x"));
    ASSERT_TRUE(writeFileAtomically(kit_ / "[微笑]@2x.png", "x"));
    ASSERT_TRUE(writeFileAtomically(kit_ / "sub" / "deep.txt", "x"));
    ASSERT_TRUE(writeFileAtomically(kit_ / "Info.plist", kInfo));
  }
  void TearDown() override {
    ::unsetenv("OVRA_RESOURCE_DIR");
    HostConfig::resetForTesting();
  }

  testing::TempDir dir_;
  fs::path kit_;
};

// The sources are added from the weakest to the strongest. The host setting is still in place when
// the variable is set, which shows that the variable wins.
TEST_F(ResourceBundleTest, MainFolderComesFromTheEnvironmentThenTheHostThenTheExecutable) {
  EXPECT_EQ(ResourceBundle::mainResourceFolder(), fs::read_symlink("/proc/self/exe").parent_path());
  HostConfig::setSetting("OVRA_RESOURCE_DIR", "/host/resources");
  EXPECT_EQ(ResourceBundle::mainResourceFolder(), "/host/resources");
  ::setenv("OVRA_RESOURCE_DIR", dir_.path().c_str(), 1);
  EXPECT_EQ(ResourceBundle::main().bundlePath(), dir_.path());
}

TEST_F(ResourceBundleTest, ResourcesAreFoundOnlyInsideTheBundle) {
  const ResourceBundle main(dir_.path());
  struct Case {
    std::string name;
    std::string type;
    std::optional<fs::path> found;
  };
  // Name and type are joined with a dot, and an empty type means the name already carries its
  // extension. The paths with ".." or a double slash would reach the existing customInfo.plist if
  // they were resolved, so it is their form that is refused.
  const Case cases[] = {
      {"OvraClient.bundle/customInfo", "plist", kit_ / "customInfo.plist"},
      {"OvraClient.bundle/customInfo.plist", "", kit_ / "customInfo.plist"},
      {"OvraClient.bundle/[微笑]@2x", "png", kit_ / "[微笑]@2x.png"},
      {"OvraClient.bundle/sub/deep.txt", "", kit_ / "sub" / "deep.txt"},
      {"OvraClient.bundle/missing", "plist", std::nullopt},
      {"OvraClient.bundle/../OvraClient.bundle/customInfo", "plist", std::nullopt},
      {"../etc/passwd", "", std::nullopt},
      {"/etc/passwd", "", std::nullopt},
      {"OvraClient.bundle//customInfo.plist", "", std::nullopt},
      {std::string("OvraClient.bundle/customInfo\0.plist", 35), "", std::nullopt},
      {"OvraClient.bundle/customInfo", "../plist", std::nullopt},
      {"", "", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(main.pathForResource(c.name, c.type), c.found) << c.name << " . " << c.type;
  }
}

TEST_F(ResourceBundleTest, NestedBundlesAndTheirInfoDictionary) {
  const ResourceBundle main(dir_.path());
  // The ".bundle" ending may be given or left out; both names lead to the same folder.
  for (const char* name : {"OvraClient", "OvraClient.bundle"}) {
    auto kit = main.bundleNamed(name);
    ASSERT_TRUE(kit) << name;
    EXPECT_EQ(kit->bundlePath(), kit_);
    EXPECT_EQ(kit->infoString("CFBundleShortVersionString"), "1.5.8");
    // Only text values answer infoString; the dictionary keeps the number.
    EXPECT_EQ(kit->infoString("CFBundleVersion"), "");
    // The fallback is 0, so a 7 can only come from the file.
    EXPECT_EQ(kit->infoDictionary().value("CFBundleVersion", 0), 7);
  }
  EXPECT_FALSE(main.bundleNamed("Missing"));
  EXPECT_FALSE(main.bundleNamed("../OvraClient"));
  // The outer folder has no Info.plist, which gives an empty object and not an error.
  EXPECT_EQ(main.infoDictionary(), Json::object());

  // The unclosed list replaces the good one, and a bundle looked up afterwards has an empty
  // dictionary, the same as with no file.
  ASSERT_TRUE(writeFileAtomically(kit_ / "Info.plist", "<plist><dict>"));
  EXPECT_EQ(main.bundleNamed("OvraClient")->infoDictionary(), Json::object());
}

}  // namespace
}  // namespace ovra::platform
