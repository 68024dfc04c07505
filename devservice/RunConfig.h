#pragma once
// The per-run identity of the stand-in: generated credentials, the broker it uses and the
// run file that tells clients where everything is. Built once by main, read-only afterwards.

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace devservice {

struct BrokerAccount {
  std::string username;
  std::string password;
};

struct ImUser {
  std::string userId;
  std::string accessToken;
};

class RunConfig {
 public:
  // Reads the broker fixture's broker.json and draws fresh random credentials.
  static RunConfig generate(const std::string& brokerJsonPath);

  // Writes run.json with mode 0600 (temp file + rename).
  void writeRunFile(const std::string& path, int httpPort, int pid) const;

  std::string brokerHost;
  int brokerPort = 0;  // where visitors connect (the run file names it)
  // Where the service itself logs in: another node of a clustered broker, else brokerPort.
  int serviceBrokerPort = 0;
  std::string brokerBackend = "mosquitto";  // "cluster" for the clustered broker
  std::string brokerJson;                   // the broker fixture's file it was made from
  std::string caFile;
  BrokerAccount service;
  std::vector<BrokerAccount> visitors;

  std::string appId;
  std::vector<ImUser> imUsers;
  std::string enterpriseId;
  std::string accessId;
  std::string accessSecret;
  std::string endpointId;  // the messaging user that stands for the customer service
  std::string logReportSuffix;
  std::vector<std::string> pubTopics;
  std::string httpHost = "127.0.0.1";
  int httpPort = 0;

  std::string onlineUrl() const;
};

}  // namespace devservice
