/*
 * Stores and reads back the session settings, one key per setting. Plain texts go through
 * saveText() and text(), which the macro below wraps in a named pair for each key; the access
 * secret takes a separate path to the secret store. The session record, the running status and the
 * upload limit have their own methods because they need a second stored shape, a composed key or
 * JSON parsing. A failed write is logged and not returned, so callers do not learn of it.
 */
#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"

#include <nlohmann/json.hpp>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Loose.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra {

namespace {

// These strings are the names on disk: after a change to one, values stored under the old name are
// no longer found. Two settings must not share a key, or each would overwrite the other.
constexpr std::string_view kUserInputTextKey = "Ovra_Last_UserInputText_Save";
constexpr std::string_view kOnlineUrlKey = "Last_OnlineUrl_Save";
constexpr std::string_view kEnterpriseIdKey = "Last_EnterpriseId_Save";
constexpr std::string_view kAccessIdKey = "Last_AccessId_Save";
constexpr std::string_view kVisitorIdKey = "Last_VisitorId_Save";
constexpr std::string_view kVisitorNameKey = "Last_VisitorName_Save";
constexpr std::string_view kVisitorPhoneNumKey = "Last_VisitorPhoneNum_Save";
constexpr std::string_view kVisitorHeaderUrlKey = "Last_VisitorHeaderUrl_Save";
constexpr std::string_view kEndpointIdKey = "Last_EndpointId_Save";
constexpr std::string_view kKefuAvaterUrlKey = "Last_KefuAvaterUrl_Save";
constexpr std::string_view kMainUniqueIdKey = "Last_MainUniqueId_Save";
constexpr std::string_view kMainUniqueModelKey = "Last_MainUniqueModel_Save";
constexpr std::string_view kAppIdKey = "Last_AppId_Save";
constexpr std::string_view kCustomTitleKey = "Last_CustomTitle_Save";
constexpr std::string_view kConnectAdParamsKey = "Last_ConnectAdParams_Save";
constexpr std::string_view kAppSettingKey = "Last_AppSetting_Save";

// Names the key only: values may be personal data or secrets.
void reportFailedWrite(const platform::Status& written, std::string_view key) {
  if (written) return;
  platform::Log::warning("OnlineDataSave",
                         platform::logText("could not store ", key, ": ", written.error().message));
}

// The id "m1" gives "OnlineSessionStatus.m1", so each session has its own entry.
std::string runningStatusKey(std::string_view mainUniqueId) {
  std::string key(OnlineDataSave::kRunningStatusPrefix);
  key.append(mainUniqueId);
  return key;
}

}  // namespace

OnlineDataSave& OnlineDataSave::shareOnlineDataSave() {
  static OnlineDataSave instance;
  return instance;
}

void OnlineDataSave::saveText(std::string_view key, std::string_view value) {
  // The defaults store rewrites its file on every set, so the value survives a crash.
  reportFailedWrite(platform::UserDefaults::standard().setString(key, value), key);
}

// Gives "" both for a missing value and for a stored null. A value of another type, such as a
// number, is turned into text instead of being dropped.
std::string OnlineDataSave::text(std::string_view key) {
  std::optional<platform::Json> stored = platform::UserDefaults::standard().get(key);
  if (!stored || stored->is_null()) return "";
  if (stored->is_string()) return stored->get<std::string>();
  return platform::loose::textOf(*stored);
}

// Key appears once per use, so a setter and its getter cannot drift apart. The private saveText()
// and text() are reachable because the generated functions are members.
#define OVRA_ONLINE_TEXT_SETTING(Name, Key)                                         \
  void OnlineDataSave::save##Name(std::string_view value) { saveText(Key, value); } \
  std::string OnlineDataSave::get##Name() const { return text(Key); }

OVRA_ONLINE_TEXT_SETTING(UserInputText, kUserInputTextKey)
OVRA_ONLINE_TEXT_SETTING(OnlineUrl, kOnlineUrlKey)
OVRA_ONLINE_TEXT_SETTING(EnterpriseId, kEnterpriseIdKey)
OVRA_ONLINE_TEXT_SETTING(AccessId, kAccessIdKey)
OVRA_ONLINE_TEXT_SETTING(VisitorId, kVisitorIdKey)
OVRA_ONLINE_TEXT_SETTING(VisitorName, kVisitorNameKey)
OVRA_ONLINE_TEXT_SETTING(VisitorPhoneNum, kVisitorPhoneNumKey)
OVRA_ONLINE_TEXT_SETTING(VisitorHeaderUrl, kVisitorHeaderUrlKey)
OVRA_ONLINE_TEXT_SETTING(EndpointId, kEndpointIdKey)
OVRA_ONLINE_TEXT_SETTING(KefuAvaterUrl, kKefuAvaterUrlKey)
OVRA_ONLINE_TEXT_SETTING(MainUniqueId, kMainUniqueIdKey)
OVRA_ONLINE_TEXT_SETTING(AppId, kAppIdKey)
OVRA_ONLINE_TEXT_SETTING(CustomTitle, kCustomTitleKey)
OVRA_ONLINE_TEXT_SETTING(ConnectAdParams, kConnectAdParamsKey)
OVRA_ONLINE_TEXT_SETTING(AppSetting, kAppSettingKey)

#undef OVRA_ONLINE_TEXT_SETTING

void OnlineDataSave::saveAccessSecret(std::string_view value) {
  // The bundle id and the account together identify the entry, so getAccessSecret() has to pass
  // the same pair. Only the account name can reach the log.
  reportFailedWrite(platform::SecretStore::shared().set(platform::HostConfig::bundleId(),
                                                        kAccessSecretAccount, value),
                    kAccessSecretAccount);
}

std::string OnlineDataSave::getAccessSecret() const {
  // A missing secret and a stored empty one both read as "".
  return platform::SecretStore::shared()
      .get(platform::HostConfig::bundleId(), kAccessSecretAccount)
      .value_or("");
}

void OnlineDataSave::saveMainUniqueModel(const std::optional<std::string>& json) {
  auto& defaults = platform::UserDefaults::standard();
  // The two cases store different types, a string or a dictionary, which is why the getter has to
  // handle both.
  reportFailedWrite(json ? defaults.setString(kMainUniqueModelKey, *json)
                         : defaults.setDictionary(kMainUniqueModelKey, platform::Json::object()),
                    kMainUniqueModelKey);
}

std::string OnlineDataSave::getMainUniqueModel() const {
  std::optional<platform::Json> stored =
      platform::UserDefaults::standard().get(kMainUniqueModelKey);
  if (!stored || stored->is_null()) return "";
  if (stored->is_string()) return stored->get<std::string>();
  // Reached when the stored value is not a string, as after saving nullopt; the dictionary is
  // written out as JSON, so the caller gets JSON text either way.
  return platform::dumpJson(*stored);
}

void OnlineDataSave::saveMainUniqueIdRunningStatus(std::string_view mainUniqueId,
                                                   std::string_view status) {
  // Without this, an empty id would use the bare prefix as its key, one entry shared by all
  // callers that have no session.
  if (mainUniqueId.empty()) return;
  saveText(runningStatusKey(mainUniqueId), status);
}

std::string OnlineDataSave::getMainUniqueIdRunningStatus(std::string_view mainUniqueId) const {
  if (mainUniqueId.empty()) return "";
  return text(runningStatusKey(mainUniqueId));
}

// Parses the stored settings text again on each call, so a newly saved setting takes effect at
// once. With {"appSettings":{"fileSize":1048576}} the limit is 1048576 bytes (1 MiB); if a level
// is missing it is 52428800 (50 MiB).
std::int64_t OnlineDataSave::getAppSettingFileSize() const {
  std::optional<platform::Json> settings = platform::parseJsonOptional(getAppSetting());
  if (!settings) return kDefaultFileSize;
  const platform::Json* appSettings = platform::jsonObject(*settings, "appSettings");
  if (!appSettings) return kDefaultFileSize;
  const platform::Json* fileSize = platform::jsonMember(*appSettings, "fileSize");
  // Only a number or a decimal text is a limit; null or other types would otherwise read
  // as 0 and block every upload.
  if (!fileSize || !(fileSize->is_number() || fileSize->is_string())) return kDefaultFileSize;
  return platform::loose::integerOf(*fileSize);
}

}  // namespace ovra
