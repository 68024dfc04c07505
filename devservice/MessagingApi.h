#pragma once
// The messaging REST API under /api/sdk/v1 (plain paths and the version-2 "account/" and
// "im/" routed ones): login, logout, device token, user profile, file commit, file download
// and log reports. Owned by main; registers its routes on the shared HTTP server.

#include <httplib.h>

#include <string>

#include "devservice/MqttService.h"
#include "devservice/SignatureVerifier.h"
#include "devservice/Store.h"

namespace devservice {

class MessagingApi {
 public:
  static constexpr const char* kPrefix = "/api/sdk/v1";

  MessagingApi(Store& store, SignatureVerifier& verifier, MqttService& mqtt);
  void registerRoutes(httplib::Server& server);

 private:
  // Checks the shared request signature; on failure writes the error reply and returns false.
  bool verify(const httplib::Request& req, httplib::Response& res, bool checkNonce);

  void login(const httplib::Request& req, httplib::Response& res);
  void logout(const httplib::Request& req, httplib::Response& res);
  void deviceUpdate(const httplib::Request& req, httplib::Response& res);
  void userGet(const httplib::Request& req, httplib::Response& res);
  void fileCommit(const httplib::Request& req, httplib::Response& res);
  void fileDownload(const httplib::Request& req, httplib::Response& res);
  void logReport(const httplib::Request& req, httplib::Response& res);
  void scanReport(const std::string& text);

  Store& store_;
  SignatureVerifier& verifier_;
  MqttService& mqtt_;
};

}  // namespace devservice
