// The customer-service layer's persisted session settings: service URL and credentials,
// the visitor's identity, the ids the service returned, the current session and its running
// status, the app settings and the chat screen's title and unsent input. Values live in the
// standard user defaults; the access secret lives only in the secret store. Process-wide
// singleton, used on the main queue by the requests, senders, models and the kit.
//
//   auto& save = OnlineDataSave::shareOnlineDataSave();
//   save.saveOnlineUrl("https://cs.example.com");
//   std::string url = save.getOnlineUrl();   // "" when never written
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class OnlineDataSave {
 public:
  // The one instance of the process.
  static OnlineDataSave& shareOnlineDataSave();

  OnlineDataSave(const OnlineDataSave&) = delete;
  OnlineDataSave& operator=(const OnlineDataSave&) = delete;

  // Text settings: each getter gives "" when nothing was stored.
  void saveUserInputText(std::string_view value);
  std::string getUserInputText() const;
  void saveOnlineUrl(std::string_view value);
  std::string getOnlineUrl() const;
  // Kept in the secret store (account "Last_AccessSecret_Save", service = the bundle id).
  void saveAccessSecret(std::string_view value);
  std::string getAccessSecret() const;
  void saveEnterpriseId(std::string_view value);
  std::string getEnterpriseId() const;
  void saveAccessId(std::string_view value);
  std::string getAccessId() const;
  void saveVisitorId(std::string_view value);
  std::string getVisitorId() const;
  void saveVisitorName(std::string_view value);
  std::string getVisitorName() const;
  void saveVisitorPhoneNum(std::string_view value);
  std::string getVisitorPhoneNum() const;
  void saveVisitorHeaderUrl(std::string_view value);
  std::string getVisitorHeaderUrl() const;
  void saveEndpointId(std::string_view value);
  std::string getEndpointId() const;
  void saveKefuAvaterUrl(std::string_view value);
  std::string getKefuAvaterUrl() const;
  void saveMainUniqueId(std::string_view value);
  std::string getMainUniqueId() const;
  void saveAppId(std::string_view value);
  std::string getAppId() const;
  void saveCustomTitle(std::string_view value);
  std::string getCustomTitle() const;
  void saveConnectAdParams(std::string_view value);
  std::string getConnectAdParams() const;
  void saveAppSetting(std::string_view value);
  std::string getAppSetting() const;

  // The current session record as JSON text; nullopt stores an empty object, which reads
  // back as "{}". The getter gives "" when nothing was stored.
  void saveMainUniqueModel(const std::optional<std::string>& json);
  std::string getMainUniqueModel() const;

  // Running status ("StartStatus", "RunningStatus", "ClosedStatus") of one session. Stored
  // under kRunningStatusPrefix + id so a service-chosen id cannot overwrite another setting.
  // An empty id stores nothing and reads "".
  void saveMainUniqueIdRunningStatus(std::string_view mainUniqueId, std::string_view status);
  std::string getMainUniqueIdRunningStatus(std::string_view mainUniqueId) const;

  // Upload size limit in bytes: appSettings.fileSize of the stored app settings, else
  // kDefaultFileSize.
  std::int64_t getAppSettingFileSize() const;

  static constexpr std::string_view kRunningStatusPrefix = "OnlineSessionStatus.";
  static constexpr std::string_view kAccessSecretAccount = "Last_AccessSecret_Save";
  static constexpr std::int64_t kDefaultFileSize = 52428800;

 private:
  OnlineDataSave() = default;
  static void saveText(std::string_view key, std::string_view value);
  static std::string text(std::string_view key);
};

}  // namespace ovra
