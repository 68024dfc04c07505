/*
 * Assembles the settings of one run and publishes them as a JSON file. generate() copies the
 * broker's details from its JSON file and adds freshly drawn ids and secrets; writeRunFile() later
 * turns that object into the run file, taking the port and pid from its caller. Both report
 * failure by throwing.
 */
#include "devservice/RunConfig.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "devservice/Signatures.h"

namespace devservice {

RunConfig RunConfig::generate(const std::string& brokerJsonPath) {
  std::ifstream in(brokerJsonPath);
  if (!in) {
    throw std::runtime_error("cannot read " + brokerJsonPath);
  }
  // Malformed JSON throws here, and at() below throws for a missing key, so no half-filled config
  // is returned; value() marks the optional keys.
  const auto broker = nlohmann::json::parse(in);
  RunConfig config;
  config.brokerJson = std::filesystem::absolute(brokerJsonPath).string();
  config.brokerHost = broker.at("host").get<std::string>();
  config.brokerPort = broker.at("port").get<int>();
  // Uses brokerPort as its default, so it must come after the line that reads that port.
  config.serviceBrokerPort = broker.value("servicePort", config.brokerPort);
  config.brokerBackend = broker.value("backend", config.brokerBackend);
  config.caFile = broker.at("caFile").get<std::string>();
  config.service.username = broker.at("service").at("username").get<std::string>();
  config.service.password = broker.at("service").at("password").get<std::string>();
  for (const auto& v : broker.at("visitors")) {
    config.visitors.push_back(
        {v.at("username").get<std::string>(), v.at("password").get<std::string>()});
  }
  config.appId = "app-" + Signatures::randomAlnum(8);
  config.imUsers = {{"user1", Signatures::randomHex(16)}, {"user2", Signatures::randomHex(16)}};
  // Two random bytes give four hex digits, so the id lies between 7000000 and 7065535; "00ff", for
  // example, gives 7000255.
  config.enterpriseId = std::to_string(7000000 + std::stoi(Signatures::randomHex(2), nullptr, 16));
  config.accessId = Signatures::randomHex(8);
  config.accessSecret = Signatures::randomHex(16);
  config.endpointId = "ep-" + Signatures::randomAlnum(8);
  config.logReportSuffix = Signatures::randomAlnum(10);
  config.pubTopics = {"gateway/0", "gateway/1", "gateway/2", "gateway/3"};
  return config;
}

std::string RunConfig::onlineUrl() const {
  return "http://" + httpHost + ":" + std::to_string(httpPort);
}

void RunConfig::writeRunFile(const std::string& path, int port, int pid) const {
  const std::string base = "http://" + httpHost + ":" + std::to_string(port);
  nlohmann::json users = nlohmann::json::array();
  for (const auto& u : imUsers) {
    users.push_back({{"userId", u.userId}, {"accessToken", u.accessToken}});
  }
  const nlohmann::json run = {
      {"apiUrl", base + "/api/sdk/v1"},
      {"onlineUrl", base},
      {"controlUrl", base + "/_test"},
      {"httpPort", port},
      {"broker",
       {{"host", brokerHost},
        {"port", brokerPort},
        {"caFile", caFile},
        {"backend", brokerBackend},
        {"json", brokerJson}}},
      {"im", {{"appId", appId}, {"endpointId", endpointId}, {"users", users}}},
      {"online",
       {{"enterpriseId", enterpriseId}, {"accessId", accessId}, {"accessSecret", accessSecret}}},
      {"logReportSuffix", logReportSuffix},
      {"pid", pid}};
  // The temp file sits beside the target, which keeps the rename within one directory: a reader of
  // path finds either the previous file or the complete new one.
  const std::string tmp = path + ".tmp";
  // O_NOFOLLOW makes the open fail if the temp name is a symbolic link, rather than writing the
  // credentials to wherever it points.
  const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    throw std::runtime_error("cannot write " + tmp);
  }
  const std::string text = run.dump(2) + "\n";
  // A short write counts as failure. The fsync comes before the rename so that the final name is
  // not given to data that has yet to reach the disk.
  const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                  ::fsync(fd) == 0;
  ::close(fd);
  if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) {
    throw std::runtime_error("cannot write " + path);
  }
}

}  // namespace devservice
