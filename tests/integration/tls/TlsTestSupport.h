// Helpers of the TLS refusal tests: brokers that serve a faulty certificate or no TLS at all
// (scripts/broker), certificate files for in-process HTTPS servers, and a loopback peer that
// records the raw bytes a client sends, to show nothing went out in clear.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "tests/integration/net/NetTestSupport.h"
#include "tests/support/net/LoopbackListener.h"

namespace ovra::tlstest {

using nettest::BrokerInfo;

// Server certificates scripts/broker can serve; all but Good must be refused by clients.
enum class ServerCert { Good, Expired, WrongHost, OtherCa };

inline const char* certName(ServerCert c) {
  switch (c) {
    case ServerCert::Good:
      return "good";
    case ServerCert::Expired:
      return "expired";
    case ServerCert::WrongHost:
      return "wrong-host";
    case ServerCert::OtherCa:
      return "other-ca";
  }
  return "good";
}

// A broker of the test's own in a fresh folder; stopped on destruction.
class TestBroker {
 public:
  // plain: a listener without TLS (the certificate choice is then unused). accounts: another
  // broker's (as its broker.json names them) whose user names and passwords this one accepts
  // too.
  TestBroker(const std::string& tag, ServerCert cert, bool plain = false,
             const BrokerInfo* accounts = nullptr)
      : dir_(nettest::freshDir(std::string("tls-broker-") + tag)) {
    if (accounts) {
      // The folder's creds.txt: the service first, then the visitors (scripts/broker keeps it).
      std::ofstream creds(dir_ + "/creds.txt");
      creds << accounts->service.username << " " << accounts->service.password << "\n";
      for (const auto& v : accounts->visitors) creds << v.username << " " << v.password << "\n";
    }
    std::string args = "start --dir " + nettest::quoted(dir_) + " --visitors 2 --server-cert " +
                       certName(cert) + (plain ? " --plain" : "");
    started_ = nettest::brokerScript(args) == 0;
    if (started_) info_ = BrokerInfo::load(dir_ + "/broker.json");
  }
  ~TestBroker() {
    nettest::brokerScript("stop --dir " + nettest::quoted(dir_));
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  TestBroker(const TestBroker&) = delete;
  TestBroker& operator=(const TestBroker&) = delete;

  bool started() const { return started_ && info_.port > 0; }
  const BrokerInfo& info() const { return info_; }
  // The CA clients are given: it signed the good certificate only.
  std::string caFile() const { return dir_ + "/ca.crt"; }
  // Lines of the broker's log that show a client got past the handshake.
  int acceptedClients() const {
    std::ifstream in(dir_ + "/mosquitto.log");
    int n = 0;
    for (std::string line; std::getline(in, line);) {
      n += line.find("New client connected") != std::string::npos ? 1 : 0;
    }
    return n;
  }

 private:
  std::string dir_;
  bool started_ = false;
  BrokerInfo info_;
};

// Certificate and key for an in-process server, from the same generator as the brokers.
struct CertFiles {
  std::string crt;
  std::string key;
  std::string ca;  // what clients trust
};

inline CertFiles makeCertFiles(const std::string& dir, ServerCert cert) {
  nettest::brokerScript("certs --dir " + nettest::quoted(dir) + " --server-cert " + certName(cert));
  const std::string stem =
      cert == ServerCert::Good ? "/server" : "/server-" + std::string(certName(cert));
  return {dir + stem + ".crt", dir + stem + ".key", dir + "/ca.crt"};
}

// Accepts loopback connections and records what each one sends. After the first bytes of a
// connection it writes `reply` (a plaintext server's answer) and closes.
class RecordingPeer {
 public:
  explicit RecordingPeer(std::string reply) : reply_(std::move(reply)) {
    const auto listener = test::listenOnLoopback(8);
    listener_ = listener.fd;
    port_ = listener.port;
    thread_ = std::thread([this] { serve(); });
  }
  ~RecordingPeer() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
  }
  RecordingPeer(const RecordingPeer&) = delete;
  RecordingPeer& operator=(const RecordingPeer&) = delete;

  int port() const { return port_; }
  // The bytes of each connection so far, in order of arrival.
  std::vector<std::string> connections() const {
    std::lock_guard lock(mutex_);
    return connections_;
  }

 private:
  bool readable(int fd, int ms) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, ms) > 0;
  }
  void serve() {
    while (!stop_) {
      if (!readable(listener_, 50)) continue;
      const int fd = ::accept(listener_, nullptr, nullptr);
      if (fd < 0) continue;
      std::size_t index = 0;
      {
        std::lock_guard lock(mutex_);
        connections_.emplace_back();
        index = connections_.size() - 1;
      }
      // Everything the client sends within a short window, then the plaintext answer.
      const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
      char buf[4096];
      while (!stop_ && std::chrono::steady_clock::now() < until) {
        if (!readable(fd, 20)) {
          std::lock_guard lock(mutex_);
          if (!connections_[index].empty()) break;
          continue;
        }
        const ssize_t n = ::read(fd, buf, sizeof(buf));
        if (n <= 0) break;
        std::lock_guard lock(mutex_);
        connections_[index].append(buf, static_cast<std::size_t>(n));
      }
      if (!reply_.empty() && ::write(fd, reply_.data(), reply_.size()) < 0) {
        // The client may have gone already; nothing to record.
      }
      ::close(fd);
    }
  }

  std::string reply_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<std::string> connections_;
  std::thread thread_;
};

// A TLS connection starts with a handshake record (content type 22, version 3.x).
inline bool startsWithTlsHandshake(const std::string& bytes) {
  return bytes.size() >= 3 && bytes[0] == '\x16' && bytes[1] == '\x03';
}

}  // namespace ovra::tlstest
