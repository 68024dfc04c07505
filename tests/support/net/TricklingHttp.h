// A stand-in HTTP client that serves each address at a rate on the virtual clock and ends a
// transfer as the real client does: timed out once its timeout has passed, or once no byte
// came for its stall timeout. A download writes every chunk to a file beside its destination
// as it arrives, renamed over the destination once the whole 2xx body is in and removed on any
// other end; a send holds the body in its reply. A transfer in flight tells its progress.
// Answers come from the queue's clock.
//
//   test::TricklingHttp http;
//   http.served[url] = {200, bytes, bytes.size() / 60 + 1};   // about a minute
//   platform::HttpClient::setShared(&http);
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/foundation/MainQueue.h"
#include "platform/net/Http.h"

namespace ovra::test {

class TricklingHttp : public platform::HttpClient {
 public:
  struct Serve {
    long status = 200;
    std::string body;
    std::size_t bytesPerSecond = 0;             // 0: at once
    std::size_t stopAfter = std::string::npos;  // then nothing more comes
    bool declaresLength = true;                 // false: as a chunked reply, length unknown
  };
  std::map<std::string, Serve> served;
  std::vector<platform::HttpRequest> requests;
  int sends = 0;
  int cancels = 0;

  platform::HttpRequestId send(platform::HttpRequest r, platform::HttpCompletion c) override {
    ++sends;
    return start(std::move(r), {}, std::move(c));
  }
  platform::HttpRequestId download(platform::HttpRequest r, std::filesystem::path destination,
                                   platform::HttpCompletion c) override {
    return start(std::move(r), std::move(destination), std::move(c));
  }
  void cancel(platform::HttpRequestId id) override {
    auto it = transfers_.find(id);
    if (it == transfers_.end()) return;
    ++cancels;
    platform::HttpResponse r;
    r.cancelled = true;
    r.error = "cancelled";
    end(it, r);
  }
  std::optional<platform::HttpProgress> progress(platform::HttpRequestId id) const override {
    const auto it = transfers_.find(id);
    if (it == transfers_.end()) return std::nullopt;
    const Transfer& t = it->second;
    return platform::HttpProgress{
        t.sent, t.serve.declaresLength ? static_cast<std::uint64_t>(t.serve.body.size()) : 0};
  }
  // The file the body of a transfer in flight is written to, if any.
  std::optional<std::filesystem::path> fileInFlight() const {
    for (const auto& [id, t] : transfers_) {
      if (!t.part.empty()) return t.part;
    }
    return std::nullopt;
  }
  bool busy() const { return !transfers_.empty(); }
  // Requests made for url so far, and whether one for it is in flight now.
  int asked(const std::string& url) const {
    return static_cast<int>(std::count_if(requests.begin(), requests.end(),
                                          [&](const auto& r) { return r.url == url; }));
  }
  bool inFlight(const std::string& url) const {
    return std::any_of(transfers_.begin(), transfers_.end(),
                       [&](const auto& entry) { return entry.second.request.url == url; });
  }

 private:
  struct Transfer {
    platform::HttpRequest request;
    Serve serve;
    std::filesystem::path destination;
    std::filesystem::path part;
    std::string held;
    std::size_t sent = 0;
    platform::TimePoint started;
    platform::TimePoint lastByte;
    platform::HttpCompletion done;
  };
  static constexpr auto kTick = std::chrono::milliseconds(250);

  platform::HttpRequestId start(platform::HttpRequest r, std::filesystem::path destination,
                                platform::HttpCompletion c) {
    requests.push_back(r);
    Transfer t;
    const auto it = served.find(r.url);
    t.serve = it == served.end() ? Serve{404, "<html>not found</html>"} : it->second;
    t.request = std::move(r);
    t.destination = std::move(destination);
    t.started = t.lastByte = platform::MainQueue::current().now();
    t.done = std::move(c);
    if (!t.destination.empty() && t.serve.status / 100 == 2) {
      t.part = t.destination;
      t.part += ".trickling";
      std::ofstream(t.part, std::ios::binary | std::ios::trunc);
    }
    const platform::HttpRequestId id = ++lastId_;
    transfers_.emplace(id, std::move(t));
    if (!ticking_) ticker_ = platform::MainQueue::current().every(kTick, [this] { tick(); });
    ticking_ = true;
    return id;
  }

  void tick() {
    const platform::TimePoint now = platform::MainQueue::current().now();
    std::vector<platform::HttpRequestId> ids;
    ids.reserve(transfers_.size());
    for (const auto& [id, t] : transfers_) ids.push_back(id);
    for (const platform::HttpRequestId id : ids) {
      auto it = transfers_.find(id);
      if (it != transfers_.end()) step(it, now);
    }
  }

  void step(std::map<platform::HttpRequestId, Transfer>::iterator it, platform::TimePoint now) {
    Transfer& t = it->second;
    platform::HttpResponse r;
    if (t.serve.status / 100 != 2) {
      r.status = t.serve.status;
      r.body = t.serve.body;
      return end(it, r);
    }
    const std::size_t until = std::min(t.serve.body.size(), t.serve.stopAfter);
    const std::size_t chunk =
        t.serve.bytesPerSecond == 0 ? until : std::max<std::size_t>(1, t.serve.bytesPerSecond / 4);
    const std::size_t n = std::min(chunk, until - std::min(until, t.sent));
    if (n > 0) {
      if (t.part.empty()) {
        t.held.append(t.serve.body, t.sent, n);
      } else {
        std::ofstream(t.part, std::ios::binary | std::ios::app)
            .write(t.serve.body.data() + t.sent, static_cast<long>(n));
      }
      t.sent += n;
      t.lastByte = now;
    }
    if (t.sent == t.serve.body.size()) {
      r.status = t.serve.status;
      if (t.part.empty()) {
        r.body = std::move(t.held);
      } else {
        std::error_code ec;
        std::filesystem::rename(t.part, t.destination, ec);
        if (ec) r.error = "download not stored: " + ec.message();
        t.part.clear();
        r.downloadedBytes = ec ? 0 : t.sent;
      }
      return end(it, r);
    }
    const bool stalled =
        t.request.stallTimeout.count() > 0 && now - t.lastByte >= t.request.stallTimeout;
    if (stalled || now - t.started >= t.request.timeout) {
      r.timedOut = true;
      r.error = "Timeout was reached";
      end(it, r);
    }
  }

  void end(std::map<platform::HttpRequestId, Transfer>::iterator it,
           const platform::HttpResponse& r) {
    Transfer t = std::move(it->second);
    transfers_.erase(it);
    if (!t.part.empty()) std::filesystem::remove(t.part);
    if (t.done) t.done(r);
  }

  std::map<platform::HttpRequestId, Transfer> transfers_;
  platform::HttpRequestId lastId_ = 0;
  platform::Timer ticker_;
  bool ticking_ = false;
};

}  // namespace ovra::test
