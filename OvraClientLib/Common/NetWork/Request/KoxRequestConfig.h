// The one shared request configuration of the process: the base URL that every request
// without a base URL of its own resolves against (the messaging client writes apiUrl, the
// last writer wins), the API-version-2 switch the path routing reads, and the test
// environment's base URL. Main queue only.
//
//   KoxRequestConfig::shared().setBaseUrl(initOption.apiUrl);
//   KoxRequestConfig::shared().setApiVersion2Source([] { return client.isApiVersion2(); });
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace ovra {

class KoxRequestConfig {
 public:
  static KoxRequestConfig& shared();

  const std::string& baseUrl() const { return baseUrl_; }
  // Sets the base URL together with a default session configuration.
  void setBaseUrl(std::string url) { baseUrl_ = std::move(url); }

  // Where the routing reads isApiVersion2 (KoxClient installs its own); false until set.
  void setApiVersion2Source(std::function<bool()> source) { apiVersion2_ = std::move(source); }
  bool isApiVersion2() const { return apiVersion2_ && apiVersion2_(); }

  // The test environment's base URL: the deployment setting OVRA_TEST_BASE_URL
  // (environment or HostConfig), "" when unset.
  static std::string testBaseUrl();
  static constexpr const char* kTestBaseUrlSetting = "OVRA_TEST_BASE_URL";
  // Base URL of the development service endpoint (the three service-message requests):
  // setting OVRA_DEV_SERVICE_URL, "" when unset.
  static std::string devServiceUrl();
  static constexpr const char* kDevServiceUrlSetting = "OVRA_DEV_SERVICE_URL";

  void resetForTesting();

 private:
  KoxRequestConfig() = default;
  std::string baseUrl_;
  std::function<bool()> apiVersion2_;
};

}  // namespace ovra
