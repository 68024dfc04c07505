#pragma once
// The customer-service REST API under onlineUrl: visitor token, app settings, session opening,
// history, agent cards, uploads, survey, read receipts and signed file downloads, plus the
// small survey page the survey URL points at. Owned by main; routes on the shared server.

#include <httplib.h>

#include <string>

#include <nlohmann/json.hpp>

#include "devservice/FaultInjector.h"
#include "devservice/SignatureVerifier.h"
#include "devservice/Store.h"

namespace devservice {

class OnlineApi {
 public:
  OnlineApi(Store& store, SignatureVerifier& verifier, FaultInjector& faults);
  void registerRoutes(httplib::Server& server);

  static nlohmann::json appSettings();

 private:
  // Checks accessId/enterpriseId/timestamp/sign taken from `source`'s getter.
  template <typename Get>
  bool verifyWith(Get get, const std::string& path, httplib::Response& res);
  bool verify(const httplib::Request& req, httplib::Response& res);
  bool verifyJsonBody(const httplib::Request& req, httplib::Response& res, nlohmann::json& body);

  void accessToken(const httplib::Request& req, httplib::Response& res);
  void setting(const httplib::Request& req, httplib::Response& res);
  void visitorReady(const httplib::Request& req, httplib::Response& res);
  void chatList(const httplib::Request& req, httplib::Response& res);
  void upload(const httplib::Request& req, httplib::Response& res, const std::string& part,
              int messageType);
  void clientInfo(const httplib::Request& req, httplib::Response& res);
  void chatInfo(const httplib::Request& req, httplib::Response& res);
  void investigationUrl(const httplib::Request& req, httplib::Response& res);
  void investigationInfo(const httplib::Request& req, httplib::Response& res);
  void investigationSubmit(const httplib::Request& req, httplib::Response& res);
  void sessionInfo(const httplib::Request& req, httplib::Response& res);
  void readReceipt(const httplib::Request& req, httplib::Response& res);
  void fileDownload(const httplib::Request& req, httplib::Response& res, bool signedUrl);
  void surveyPage(const httplib::Request& req, httplib::Response& res);
  void surveyDone(const httplib::Request& req, httplib::Response& res);

  Store& store_;
  SignatureVerifier& verifier_;
  FaultInjector& faults_;
};

}  // namespace devservice
