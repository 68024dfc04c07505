// Start option of the messaging client: REST base URL, debug lines, API version 2 routing.
// Built by the host or the online start-up; kept by KoxClient after initWithOption.
#pragma once

#include <string>
#include <utility>

namespace ovra {

class KoxInitOption {
 public:
  bool debug = false;
  std::string apiUrl;
  bool isApiVersion2 = false;

  KoxInitOption() = default;
  // initWithOption:apiUrl:isApiVersion2:
  KoxInitOption(bool debug, std::string apiUrl, bool isApiVersion2)
      : debug(debug), apiUrl(std::move(apiUrl)), isApiVersion2(isApiVersion2) {}

  // debug off, API version 2 off, apiUrl = the deployment setting OVRA_API_URL
  // (environment or HostConfig), default kDefaultApiUrl.
  static KoxInitOption defaultOption();
  static constexpr const char* kApiUrlSetting = "OVRA_API_URL";
  static constexpr const char* kDefaultApiUrl = "http://127.0.0.1:8081/api/sdk/v1";
};

}  // namespace ovra
