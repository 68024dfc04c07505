/*
 * Checks that settings survive a reload and are visible to another process, and that the access
 * secret is kept apart from them. Plain text settings are driven from one table, which pairs a
 * getter and a setter with the storage key they must use. Several tests look past the getters, at
 * the defaults file or the secret store, because a getter alone cannot show where a value went.
 * Reload is simulated by resetting the shared stores over the same files, then reading through the
 * same OnlineDataSave object. The upload limit is derived from the stored app settings and has a
 * fallback.
 */
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "OnlineTestEnv.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra {
namespace {

using testing::OnlineTestEnv;

// The key is written out as a literal, so a changed key that would lose already stored values
// makes the test fail.
struct TextSetting {
  const char* name;
  const char* key;
  std::function<void(OnlineDataSave&, std::string_view)> save;
  std::function<std::string(const OnlineDataSave&)> get;
};

// Builds a row from one name: OnlineUrl becomes the label "OnlineUrl" and calls to saveOnlineUrl
// and getOnlineUrl, so a label cannot drift from its accessors.
#define OVRA_SETTING(Name, Key)                                                               \
  TextSetting {                                                                               \
#Name, Key,                                                                               \
        [](OnlineDataSave & s,                                                                \
           std::string_view                                                                   \
               v) { s.save##Name(v); }, [](const OnlineDataSave& s) { return s.get##Name(); } \
  }

// The access secret is left out since it must not reach the defaults file; the session record and
// the running status have tests of their own.
const std::vector<TextSetting>& textSettings() {
  static const std::vector<TextSetting> settings = {
      OVRA_SETTING(UserInputText, "Ovra_Last_UserInputText_Save"),
      OVRA_SETTING(OnlineUrl, "Last_OnlineUrl_Save"),
      OVRA_SETTING(EnterpriseId, "Last_EnterpriseId_Save"),
      OVRA_SETTING(AccessId, "Last_AccessId_Save"),
      OVRA_SETTING(VisitorId, "Last_VisitorId_Save"),
      OVRA_SETTING(VisitorName, "Last_VisitorName_Save"),
      OVRA_SETTING(VisitorPhoneNum, "Last_VisitorPhoneNum_Save"),
      OVRA_SETTING(VisitorHeaderUrl, "Last_VisitorHeaderUrl_Save"),
      OVRA_SETTING(EndpointId, "Last_EndpointId_Save"),
      OVRA_SETTING(KefuAvaterUrl, "Last_KefuAvaterUrl_Save"),
      OVRA_SETTING(MainUniqueId, "Last_MainUniqueId_Save"),
      OVRA_SETTING(AppId, "Last_AppId_Save"),
      OVRA_SETTING(CustomTitle, "Last_CustomTitle_Save"),
      OVRA_SETTING(ConnectAdParams, "Last_ConnectAdParams_Save"),
      OVRA_SETTING(AppSetting, "Last_AppSetting_Save"),
  };
  return settings;
}

#undef OVRA_SETTING

class OnlineDataSaveTest : public OnlineTestEnv {
 protected:
  // Bound once to the shared instance; it stays usable after the stores below it are reset.
  OnlineDataSave& save = OnlineDataSave::shareOnlineDataSave();
};

TEST_F(OnlineDataSaveTest, FreshSettingsReadEmptyAndDefaultLimit) {
  for (const auto& s : textSettings()) EXPECT_EQ(s.get(save), "") << s.name;
  EXPECT_EQ(save.getAccessSecret(), "");
  EXPECT_EQ(save.getMainUniqueModel(), "");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("s1"), "");
  // The fallback limit is 50 * 1024 * 1024 bytes.
  EXPECT_EQ(save.getAppSettingFileSize(), 52428800);
}

TEST_F(OnlineDataSaveTest, EachSettingIsStoredUnderItsKeyAndSurvivesReload) {
  // Each value contains its setting's name, so two settings sharing a key would overwrite one
  // another and fail the comparison.
  for (const auto& s : textSettings()) s.save(save, std::string("value of ") + s.name);

  // A second process sees the file as written.
  platform::UserDefaults other(defaultsFile());
  for (const auto& s : textSettings()) {
    EXPECT_EQ(other.string(s.key), std::string("value of ") + s.name) << s.key;
  }
  // Resetting the shared defaults over the same file makes the getters prove what was written, not
  // what was still in memory.
  platform::UserDefaults::resetForTesting(defaultsFile());
  for (const auto& s : textSettings()) {
    EXPECT_EQ(s.get(save), std::string("value of ") + s.name) << s.name;
  }
}

TEST_F(OnlineDataSaveTest, SettingsAndSecretWrittenByAnotherProcessAreReadBack) {
  const auto secrets = defaultsFile().parent_path() / "secrets";
  // The secrets need a file backend here, because memory changed in a forked child never reaches
  // the parent.
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeFileBackend(secrets));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The child makes no assertions and leaves through _exit, so it does not run the fixture's
  // teardown, exit handlers or remaining tests a second time.
  if (child == 0) {
    save.saveMainUniqueId("sess-from-child");
    save.saveMainUniqueIdRunningStatus("sess-from-child", "StartStatus");
    save.saveAccessSecret("child-secret");
    ::_exit(0);
  }
  int status = 0;
  // Waiting comes before the reads, as the child may otherwise still be writing. The exit code is
  // meaningful only after a normal exit, hence WIFEXITED is tested first.
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  // Both stores were set up before the fork, so they are replaced to pick up what the child put in
  // the files.
  platform::UserDefaults::resetForTesting(defaultsFile());
  platform::SecretStore::setSharedForTesting(platform::SecretStore::makeFileBackend(secrets));
  EXPECT_EQ(save.getMainUniqueId(), "sess-from-child");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("sess-from-child"), "StartStatus");
  EXPECT_EQ(save.getAccessSecret(), "child-secret");
  EXPECT_EQ(readFile(defaultsFile()).find("child-secret"), std::string::npos);
}

TEST_F(OnlineDataSaveTest, SharedInstanceIsOne) {
  EXPECT_EQ(&OnlineDataSave::shareOnlineDataSave(), &save);
}

TEST_F(OnlineDataSaveTest, AccessSecretLivesOnlyInTheSecretStore) {
  // An ordinary setting is saved first so that the defaults file has content; on an empty file the
  // searches below would pass without proving anything.
  save.saveOnlineUrl("https://cs.example.com");
  save.saveAccessSecret("s3cr3t-value");
  EXPECT_EQ(save.getAccessSecret(), "s3cr3t-value");
  EXPECT_EQ(platform::SecretStore::shared().get("com.ovra.onlinetest", "Last_AccessSecret_Save"),
            std::optional<std::string>("s3cr3t-value"));
  const std::string file = readFile(defaultsFile());
  EXPECT_FALSE(file.empty());
  EXPECT_EQ(file.find("s3cr3t-value"), std::string::npos);
  // Not even the name of the secret's key may show up in the defaults file.
  EXPECT_EQ(file.find("AccessSecret"), std::string::npos);
}

// The status is stored under "OnlineSessionStatus." plus the session id, so the id
// Last_MainUniqueId_Save ends up at OnlineSessionStatus.Last_MainUniqueId_Save and the real
// setting keeps sess-1.
TEST_F(OnlineDataSaveTest, RunningStatusUsesAPrefixedKey) {
  save.saveMainUniqueId("sess-1");
  // A service-chosen session id equal to a settings key must not overwrite that setting.
  save.saveMainUniqueIdRunningStatus("Last_MainUniqueId_Save", "ClosedStatus");
  save.saveMainUniqueIdRunningStatus("sess-1", "StartStatus");

  EXPECT_EQ(save.getMainUniqueId(), "sess-1");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("Last_MainUniqueId_Save"), "ClosedStatus");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("sess-1"), "StartStatus");
  EXPECT_EQ(platform::UserDefaults::standard().string("OnlineSessionStatus.sess-1"),
            std::optional<std::string>("StartStatus"));

  // A later status for the same session replaces the earlier one.
  save.saveMainUniqueIdRunningStatus("sess-1", "RunningStatus");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus("sess-1"), "RunningStatus");
}

TEST_F(OnlineDataSaveTest, RunningStatusWithoutSessionIdStoresNothing) {
  save.saveMainUniqueIdRunningStatus("", "StartStatus");
  EXPECT_EQ(save.getMainUniqueIdRunningStatus(""), "");
  // Looking at the whole key list also rules out an entry under the bare prefix.
  EXPECT_TRUE(platform::UserDefaults::standard().keys().empty());
}

TEST_F(OnlineDataSaveTest, SessionRecordWithoutValueReadsAsEmptyObject) {
  save.saveMainUniqueModel(std::string(R"({"mainUniqueId":"s1"})"));
  EXPECT_EQ(save.getMainUniqueModel(), R"({"mainUniqueId":"s1"})");
  // Saving no value differs from never saving: a fresh store reads "", while this reads as an
  // object that can be parsed.
  save.saveMainUniqueModel(std::nullopt);
  EXPECT_EQ(save.getMainUniqueModel(), "{}");
}

TEST_F(OnlineDataSaveTest, UploadLimitComesFromStoredAppSettings) {
  struct Case {
    const char* settings;
    std::int64_t limit;
  };
  // The size counts as a number or as numeric text, but just inside an appSettings object. A
  // missing or null size, a size under another member, a wrongly typed parent and text that is not
  // a JSON object fall back to 52428800.
  const Case cases[] = {
      {R"({"appSettings":{"fileSize":"10485760"}})", 10485760},
      {R"({"appSettings":{"fileSize":20971520}})", 20971520},
      {R"({"appSettings":{}})", 52428800},
      {R"({"other":{"fileSize":1}})", 52428800},
      {R"({"appSettings":{"fileSize":null}})", 52428800},
      {R"({"appSettings":"fileSize"})", 52428800},
      {"not json", 52428800},
      {"[1,2]", 52428800},
      {"", 52428800},
  };
  // The rows share one store, so the third row also shows that the 20971520 of the row before does
  // not linger.
  for (const Case& c : cases) {
    save.saveAppSetting(c.settings);
    EXPECT_EQ(save.getAppSettingFileSize(), c.limit) << c.settings;
  }
}

}  // namespace
}  // namespace ovra
