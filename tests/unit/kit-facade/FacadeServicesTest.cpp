// Version text, server-change clean-up, the current session, file URLs and sends.
#include <filesystem>
#include <fstream>

#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraSessionInfoModel.h"
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/Message/KoxMessageSendOption.h"
#include "OvraClientLib/Src/Message/KoxTextMessage.h"
#include "tests/unit/kit-facade/FacadeTestSupport.h"

namespace ovra::test {
namespace {

namespace fs = std::filesystem;

// Drives the shared kit object through state placed around it and reads the effects back. Plist
// files on disk feed the version, a URL in the user defaults feeds the clean-up, and a saved text
// feeds the session. CleanUpTest adds a filled cache tree to the common fixture: a test fills it,
// starts the kit with a server URL, then counts what is left. The send test reads the fixture's
// log, where notifications and host callbacks land in one sequence, so their order can be
// compared.
void writeFile(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// An empty argument leaves its key out altogether, while a blank one is written as it stands. That
// lets the version test tell a missing short version from one made of spaces.
std::string infoPlist(const std::string& shortVersion, const std::string& build) {
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>\n";
  if (!shortVersion.empty()) {
    out += "<key>CFBundleShortVersionString</key><string>" + shortVersion + "</string>\n";
  }
  if (!build.empty()) out += "<key>CFBundleVersion</key><string>" + build + "</string>\n";
  return out + "</dict></plist>\n";
}

TEST_F(FacadeTest, VersionJoinsShortVersionAndBuildWithoutBlanks) {
  EXPECT_EQ(OvraClientKit::getSDKVersion(),
            std::string(OVRA_EXPECTED_SHORT_VERSION) + "." + OVRA_EXPECTED_BUILD_NUMBER);
  const char* previous = std::getenv("OVRA_RESOURCE_DIR");
  // Copied into a string at once, because the setenv calls below may invalidate the pointer that
  // getenv returned.
  const std::string saved = previous ? previous : "";
  struct Case {
    std::string shortVersion, build, expected;
  };
  for (const Case& c : std::vector<Case>{{"", "7", "1.5.8"},
                                         {"  ", "", "1.5.8"},
                                         {"2.1", "", "2.1"},
                                         {"2.1", "(null)", "2.1"},
                                         {"2.1", "9", "2.1.9"}}) {
    // Each case gets its own folder, for example "res-2.1" and "res-2.19", so no case can read the
    // plist of another.
    const fs::path root = sandbox.path() / ("res-" + c.shortVersion + c.build);
    writeFile(root / "OvraClient.bundle" / "Info.plist", infoPlist(c.shortVersion, c.build));
    ::setenv("OVRA_RESOURCE_DIR", root.c_str(), 1);
    EXPECT_EQ(OvraClientKit::getSDKVersion(), c.expected) << c.shortVersion << "/" << c.build;
  }
  ::setenv("OVRA_RESOURCE_DIR", saved.c_str(), 1);
}

class CleanUpTest : public FacadeTest {
 protected:
  // Run it once per sandbox: creating the link throws if it already exists. Afterwards each folder
  // holds two direct entries, a.jpg and sub, and Chat/MyPic holds a third, the link.
  void fill() {
    const fs::path caches = NoxFileTool::cacheDirectory();
    for (const char* folder :
         {"Chat/Avatar", "Chat/ArrowMe", "Chat/MyPic", "Chat/VideoPic", "Chat/File"}) {
      writeFile(caches / folder / "a.jpg", "x");
      writeFile(caches / folder / "sub" / "b.jpg", "y");
    }
    writeFile(outside / "keep.txt", "keep");
    // The link leads to a folder that holds keep.txt. A removal that walked through it would
    // delete that file, which is how the first clean-up test notices.
    fs::create_directory_symlink(outside, caches / "Chat/MyPic" / "link");
  }
  // Counts direct children only, so sub is one entry whatever it holds, and so is the link. A
  // missing folder throws instead of counting as 0, so a deleted folder cannot pass for an emptied
  // one.
  std::size_t entries(const char* folder) {
    const fs::path dir = fs::path(NoxFileTool::cacheDirectory()) / folder;
    std::size_t n = 0;
    for (auto it = fs::directory_iterator(dir); it != fs::directory_iterator(); ++it) ++n;
    return n;
  }
  KoxInitOption option(const std::string& url) {
    KoxInitOption o;
    o.apiUrl = url;
    return o;
  }
  // This initializer may use sandbox because members of the base class are constructed first.
  fs::path outside = sandbox.path() / "outside";
};

TEST_F(CleanUpTest, ChangedServerEmptiesTheFourPictureFoldersWithoutFollowingLinks) {
  fill();
  // The old URL has to be saved before initWithOption, since the fixture starts with cleared
  // defaults and there would be no earlier server to differ from.
  ASSERT_TRUE(platform::UserDefaults::standard().setString(OvraClientKit::kServerUrlKey,
                                                           "https://old.example"));
  kit().initWithOption(option("https://new.example"));
  for (const char* folder : {"Chat/Avatar", "Chat/ArrowMe", "Chat/MyPic", "Chat/VideoPic"}) {
    EXPECT_TRUE(fs::is_directory(fs::path(NoxFileTool::cacheDirectory()) / folder)) << folder;
    EXPECT_EQ(entries(folder), 0u) << folder;
  }
  // Chat/File is not among the emptied folders, so its a.jpg and sub are both still there.
  EXPECT_EQ(entries("Chat/File"), 2u);
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
}

TEST_F(CleanUpTest, SameOrNoSavedServerRemovesNothing) {
  fill();
  kit().initWithOption(option("https://new.example"));
  EXPECT_EQ(entries("Chat/MyPic"), 3u);
  // Saved explicitly, so the second start compares equal URLs whether or not the first start
  // stored one.
  ASSERT_TRUE(platform::UserDefaults::standard().setString(OvraClientKit::kServerUrlKey,
                                                           "https://new.example"));
  kit().initWithOption(option("https://new.example"));
  EXPECT_EQ(entries("Chat/MyPic"), 3u);
  EXPECT_EQ(entries("Chat/Avatar"), 2u);
}

TEST_F(FacadeTest, CurrentSessionFromTheSavedText) {
  auto& save = OnlineDataSave::shareOnlineDataSave();
  // Nothing saved still yields a model, only with an empty id. Text that cannot be parsed, at the
  // end of this test, yields a null pointer instead, so callers have to handle both.
  save.saveMainUniqueModel(std::nullopt);
  auto empty = kit().getCurrentSessionInfo();
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->mainUniqueId.empty());
  save.saveMainUniqueModel(std::string(
      R"({"enterpriseId":"e1","mainUniqueId":"s-9","startTime":1700,"status":1,"visitorId":"v"})"));
  auto model = kit().getCurrentSessionInfo();
  ASSERT_TRUE(model);
  EXPECT_EQ(model->mainUniqueId, "s-9");
  EXPECT_EQ(model->enterpriseId, "e1");
  EXPECT_EQ(model->startTime, 1700);
  save.saveMainUniqueModel(std::string("{not json"));
  EXPECT_EQ(kit().getCurrentSessionInfo(), nullptr);
}

TEST_F(FacadeTest, BlankFileIdGivesAnEmptyUrl) {
  EXPECT_EQ(kit().genFileUrlWithFileId(""), "");
  EXPECT_EQ(kit().genFileUrlWithFileId("  "), "");
}

TEST_F(FacadeTest, FailedSendPostsSendSuccessNoBeforeTheHostsError) {
  // The second argument, the message id, is empty. This is why the expected note has two spaces
  // before sendSuccess: describe() adds a space and the id, then a space and the flag.
  auto content = std::make_shared<OvraMessage>(
      "uuid-1", "", "text", "me", "endpoint",
      std::shared_ptr<KoxMessageContent>(std::make_shared<KoxTextMessage>("hi")), 3, 0, 0);
  KoxMessageSendOption option("endpoint", content);
  std::string outcome;
  kit().sendMessage(
      option, {}, [&](std::shared_ptr<OvraMessage>) { log.push_back("success"); },
      [&](std::shared_ptr<OvraMessage> m, std::int64_t code, const std::string& text) {
        log.push_back("error " + std::to_string(code) + " " + text);
      });
  // The log is read only after the queued work has run; the same goes for the second send.
  ui.drain();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0],
            "note:" + std::string(kKoxMessageUpdateChatUINotification) + "  sendSuccess=0 [off]");
  EXPECT_EQ(log[1], "error 4004 当前网络不畅通");
  // Empty host callbacks are skipped.
  kit().sendMessage(option, {}, {}, {});
  ui.drain();
  // Two entries from the first send plus one more. With no host callbacks given, the third can
  // only come from a notification observer.
  EXPECT_EQ(log.size(), 3u);
}

}  // namespace
}  // namespace ovra::test
