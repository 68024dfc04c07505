// The online start-up: initialises the messaging client in API-version-2 mode and persists
// the service URL and credentials. Process-wide singleton without state of its own, called
// by the facade's initSDK.
#pragma once

#include <string>

namespace ovra {

class OnlineInitOption {
 public:
  static OnlineInitOption& shareOnlineInitOption();
  OnlineInitOption(const OnlineInitOption&) = delete;
  OnlineInitOption& operator=(const OnlineInitOption&) = delete;

  // initWithOptionIsDebug:apiUrl:onlineUrl:accessSecret:accessId:enterpriseId: (secret
  // before id). Validates nothing and makes no network call; once app settings are stored,
  // the messaging client's fileSize (MB) follows their upload limit.
  void initWithOptionIsDebug(bool debug, const std::string& apiUrl, const std::string& onlineUrl,
                             const std::string& accessSecret, const std::string& accessId,
                             const std::string& enterpriseId);

  // Sets the messaging client's fileSize (MB) from the stored upload limit (bytes).
  static void applyAppSettingFileSize();

 private:
  OnlineInitOption() = default;
};

}  // namespace ovra
