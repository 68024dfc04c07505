// One GET at a time for the chat screen's collaborators (media downloads, robot voices): an
// answer counts only while its request is still the one asked for, so asking again or
// cancelling drops the earlier answer. Asked for as every media file is (KoxMediaFetch: up to
// the media limit, ended once no byte came for a while). Answers come on the main queue.
//
//   OvraTrackedGet get;
//   get.get(url, [](const platform::HttpResponse& reply) { ... });   // ok() or not
//   get.download(url, path, [](const platform::HttpResponse& reply) { ... });  // to a file
//   get.progress();                                                   // bytes so far, if told
//   get.cancel();                                                     // the answer never comes
#pragma once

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
  // How much of the reply came so far, while busy and the client tells.
  std::optional<platform::HttpProgress> progress() const;

 private:
  void start(platform::HttpRequest request, std::optional<std::filesystem::path> destination,
             Completion done);

  // The request the next answer must belong to; shared with the answers in flight.
  std::shared_ptr<std::optional<platform::HttpRequestId>> slot_;
};

}  // namespace ovra
