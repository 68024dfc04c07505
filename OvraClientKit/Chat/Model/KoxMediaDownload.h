// A media file or document fetched into the name it is kept under, as every media fetch is
// (KoxMediaFetch): the bytes go to "<stored>.download" beside it as they arrive, never held
// whole, and that file becomes stored only once the reply was 2xx and non-empty and the
// caller's check of it, if any, passed on a worker. Any other end leaves stored as it was and
// no partial file. Stateless; the caller keeps the client and the id to cancel.
//
//   auto& http = platform::HttpClient::shared();
//   id = KoxMediaDownload::start(http, url, maxBytes, stored, {}, [](const auto& outcome) {
//     if (outcome.stored) ...;   // else outcome.why, for a log line
//   });
//   http.cancel(id);             // done runs with cancelled; nothing stays
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "platform/net/Http.h"

namespace ovra {

class KoxMediaDownload {
 public:
  struct Outcome {
    bool stored = false;
    bool cancelled = false;
    // The whole reply came but the check refused it.
    bool refused = false;
    // Why nothing was stored, for a log line; never an address.
    std::string why;
    // The reply (its body empty for a 2xx one): status, headers, downloadedBytes.
    platform::HttpResponse reply;
  };
  // Runs on a worker with the fetched file's path; true keeps it.
  using Check = std::function<bool(const std::string& part)>;
  using Done = std::function<void(const Outcome&)>;

  // Starts the fetch of url (a GET up to maxBytes) for stored, whose folder is made if missing.
  // done runs once on the main queue; with a check, after it.
  static platform::HttpRequestId start(platform::HttpClient& client, std::string url,
                                       std::size_t maxBytes, std::string stored, Check check,
                                       Done done);
};

}  // namespace ovra
