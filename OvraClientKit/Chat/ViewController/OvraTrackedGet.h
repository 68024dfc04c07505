// One GET at a time for the chat screen's collaborators (media downloads, robot voices): an
// answer counts only while its request is still the one asked for, so asking again or
// cancelling drops the earlier answer. Replies up to the media limit (KoxRowLimits), a 30 s
// time-out from the start; a download ends once no byte came for kStallTimeout, or at
// kDownloadBound however it goes. Answers come on the main queue.
//
//   OvraTrackedGet get;
//   get.get(url, [](const platform::HttpResponse& reply) { ... });   // ok() or not
//   get.download(url, path, [](const platform::HttpResponse& reply) { ... });  // to a file
//   get.cancel();                                                     // the answer never comes
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/Http.h"

namespace ovra {

class OvraTrackedGet {
 public:
  using Completion = std::function<void(const platform::HttpResponse&)>;
  static constexpr std::chrono::seconds kStallTimeout{30};
  // The media limit at about 36 KiB/s: only a reply kept barely alive is cut by it.
  static constexpr std::chrono::minutes kDownloadBound{30};

  OvraTrackedGet();
  ~OvraTrackedGet();
  OvraTrackedGet(const OvraTrackedGet&) = delete;
  OvraTrackedGet& operator=(const OvraTrackedGet&) = delete;

  // Cancels the request in flight, if any, and asks for url.
  void get(const std::string& url, Completion done);
  // The same, with a 2xx body written to destination as it arrives (HttpClient::download).
  void download(const std::string& url, std::filesystem::path destination, Completion done);
  void cancel();
  // True from get() until its answer has been handed on or cancel().
  bool busy() const { return slot_->has_value(); }

 private:
  void start(platform::HttpRequest request, std::optional<std::filesystem::path> destination,
             Completion done);

  // The request the next answer must belong to; shared with the answers in flight.
  std::shared_ptr<std::optional<platform::HttpRequestId>> slot_;
};

}  // namespace ovra
