// The libcurl HttpClient: one multi handle driven by a worker thread that the client owns.
// Requests may be sent from any thread; completions are posted to the main queue, exactly once
// per request (cancelled ones included, also when the client goes away first).
// Only http/https (redirects too, at most 10; an https request follows https redirects only);
// a time-out <= 0 is taken as 60 s, never as "no time-out"; a multipart request sends its form
// pairs as plain fields ahead of its parts.
// A download() writes a 2xx body to its temporary file on the worker as it arrives.
// progress() tells how much of a reply's body came while it is in flight.
// At most maxInFlight transfers run at once (the process's client carries every request of
// the kit, so this bounds its sockets); later ones wait in the order sent.
//
//   CurlHttpClient http;
//   http.setCaFile("/tmp/run/ca.crt");   // optional: trust this CA instead of the system's
//   auto id = http.send(std::move(request), [](const HttpResponse& r) { ... });
//   http.cancel(id);
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "platform/net/Http.h"

namespace ovra::platform {

class CurlHttpClient : public HttpClient {
 public:
  // Far above what a screen needs at once (a few pictures, an upload, REST calls), and far
  // below any descriptor limit.
  static constexpr std::size_t kDefaultMaxInFlight = 16;

  CurlHttpClient();
  explicit CurlHttpClient(std::size_t maxInFlight);
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  HttpRequestId send(HttpRequest request, HttpCompletion completion) override;
  void cancel(HttpRequestId id) override;
  HttpRequestId download(HttpRequest request, std::filesystem::path destination,
                         HttpCompletion completion) override;
  std::optional<HttpProgress> progress(HttpRequestId id) const override;

  // CA bundle for TLS peer verification of later requests; empty: the system's CAs.
  // Starts as the OVRA_CA_FILE setting (HostConfig). Peer and host verification are always on.
  void setCaFile(std::string path);
  std::string caFile() const;

  // Requests whose completion has not run yet.
  std::size_t pendingCount() const;
  // Transfers running now (at most maxInFlight).
  std::size_t inFlightCount() const;

 private:
  struct Impl;
  HttpRequestId submit(HttpRequest request, std::filesystem::path destination,
                       HttpCompletion completion);
  std::shared_ptr<Impl> impl_;
};

}  // namespace ovra::platform
