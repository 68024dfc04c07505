#pragma once
// The test control API under /_test on the loopback server: push payloads or raw strings to a
// user, inject failures (HTTP errors, malformed bodies, no answer) and delays, drop, delay or
// hold acknowledgements, hold a visitor's read receipts, read what was received, reset.
// Also installs the pre-routing hook that applies the injected faults. Owned by main.

#include <httplib.h>

#include <string>

#include "devservice/ConversationScript.h"
#include "devservice/FaultInjector.h"
#include "devservice/MqttService.h"
#include "devservice/Store.h"

namespace devservice {

class ControlApi {
 public:
  ControlApi(Store& store, FaultInjector& faults, MqttService& mqtt, ConversationScript& script);
  void registerRoutes(httplib::Server& server);

  // "user/login", "file/commit", "api/app/setting", ...: the name faults are keyed by.
  static std::string endpointKey(const std::string& path);

 private:
  httplib::Server::HandlerResponse applyFaults(const httplib::Request& req, httplib::Response& res);
  // The messaging user a control request addresses: "userId", or "visitorId" mapped.
  bool target(const nlohmann::json& body, std::string& userId, httplib::Response& res) const;

  void push(const httplib::Request& req, httplib::Response& res);
  void fail(const httplib::Request& req, httplib::Response& res);
  void delay(const httplib::Request& req, httplib::Response& res);
  void dropAcks(const httplib::Request& req, httplib::Response& res);
  void delayAcks(const httplib::Request& req, httplib::Response& res);
  void holdReceipts(const httplib::Request& req, httplib::Response& res);
  void releaseAcks(const httplib::Request& req, httplib::Response& res);
  void withdraw(const httplib::Request& req, httplib::Response& res);
  void groupJoin(const httplib::Request& req, httplib::Response& res);
  // Stores the request body as a file the media routes serve (?fileKey=...&contentType=...);
  // with &bytesPerSecond=N the online media routes serve it at that rate.
  void file(const httplib::Request& req, httplib::Response& res);
  // Publishes count agent texts ("<prefix> <n>") to a visitor at rate per second, then answers.
  void flood(const httplib::Request& req, httplib::Response& res);
  void script(const httplib::Request& req, httplib::Response& res);
  void received(const httplib::Request& req, httplib::Response& res);
  void reset(const httplib::Request& req, httplib::Response& res);

  Store& store_;
  FaultInjector& faults_;
  MqttService& mqtt_;
  ConversationScript& script_;
};

}  // namespace devservice
