/*
 * Starts the messaging client, stores the service URL and credentials in OnlineDataSave, and then
 * sets the client's file size from the stored app settings.
 */
#include "OvraClientLib/OnLine/OnlineOption/OnlineInitOption.h"

#include "OvraClientLib/OnLine/OnlineRequest/OnlineDataSave.h"
#include "OvraClientLib/Src/Init/KoxInitOption.h"
#include "OvraClientLib/Src/KoxClient.h"

namespace ovra {

OnlineInitOption& OnlineInitOption::shareOnlineInitOption() {
  static OnlineInitOption option;
  return option;
}

void OnlineInitOption::initWithOptionIsDebug(bool debug, const std::string& apiUrl,
                                             const std::string& onlineUrl,
                                             const std::string& accessSecret,
                                             const std::string& accessId,
                                             const std::string& enterpriseId) {
  // The client is initialised before anything is stored, and its file size is set last, once
  // initialisation has run.
  KoxClient::sharedKoxClient().initWithOption(KoxInitOption(debug, apiUrl, true));
  auto& save = OnlineDataSave::shareOnlineDataSave();
  save.saveOnlineUrl(onlineUrl);
  save.saveEnterpriseId(enterpriseId);
  save.saveAccessId(accessId);
  save.saveAccessSecret(accessSecret);
  applyAppSettingFileSize();
}

void OnlineInitOption::applyAppSettingFileSize() {
  // Reads the limit afresh on each call, so calling this again after new settings are stored
  // brings the client up to date.
  const auto bytes = OnlineDataSave::shareOnlineDataSave().getAppSettingFileSize();
  KoxClient::sharedKoxClient().setFileSize(KoxClient::fileSizeForBytes(bytes));
}

}  // namespace ovra
