/*
 * Fetches a URL into a partial file and renames it to its final name once the reply has passed.
 * start builds the callback that decides the end: a failed or empty reply reports at once, a reply
 * without a check is renamed right there, and one with a check goes to a worker and reports back
 * on the main queue. An empty why is the sign of success throughout, and stored is derived from
 * it.
 */
#include "OvraClientKit/Chat/Model/KoxMediaDownload.h"

#include <filesystem>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/WorkerPool.h"

namespace ovra {
namespace {

std::string whyNotFetched(const platform::HttpResponse& reply) {
  if (reply.ok()) return "empty reply";
  // The most specific reason wins: a timeout, then the client's error text, then the bare status,
  // as in "status 404".
  if (reply.timedOut) return "no data came for a while";
  if (!reply.error.empty()) return reply.error;
  return "status " + std::to_string(reply.status);
}

// part becomes stored; "" when it did, else why not (part is removed then).
std::string storeDownloaded(const std::string& part, const std::string& stored) {
  const platform::Status moved = platform::renameFile(part, stored);
  if (moved) return {};
  (void)platform::removeFile(part);
  return "not stored: " + moved.error().message;
}

struct CheckedDownload {
  bool refused = false;
  std::string why;
};

}  // namespace

platform::HttpRequestId KoxMediaDownload::start(platform::HttpClient& client, std::string url,
                                                std::size_t maxBytes, std::string stored,
                                                Check check, Done done) {
  // The partial file sits in the folder of the final name, so storing it is a rename and not a
  // copy.
  std::string part = stored + ".download";
  (void)platform::ensureDirectory(std::filesystem::path(stored).parent_path());
  // part is copied into the callback because the same string is moved into the download call
  // below.
  auto finished = [part, stored = std::move(stored), check = std::move(check),
                   done = std::move(done)](const platform::HttpResponse& reply) {
    Outcome outcome;
    outcome.reply = reply;
    outcome.cancelled = reply.cancelled;
    if (!reply.ok() || reply.downloadedBytes == 0) {
      // An empty body leaves an empty file.
      if (reply.ok()) (void)platform::removeFile(part);
      outcome.why = whyNotFetched(reply);
      if (done) done(outcome);
      return;
    }
    if (!check) {
      outcome.why = storeDownloaded(part, stored);
      outcome.stored = outcome.why.empty();
      if (done) done(outcome);
      return;
    }
    platform::asyncThenMain(
        platform::globalQueue(),
        [part, stored, check] {
          CheckedDownload checked;
          // The check runs before the rename, so a refused file never appears under the final
          // name.
          checked.refused = !check(part);
          if (checked.refused) {
            (void)platform::removeFile(part);
            checked.why = "refused";
          } else {
            checked.why = storeDownloaded(part, stored);
          }
          return checked;
        },
        [outcome = std::move(outcome), done](const CheckedDownload& checked) mutable {
          outcome.refused = checked.refused;
          outcome.why = checked.why;
          outcome.stored = checked.why.empty();
          if (done) done(outcome);
        },
        CheckedDownload{false, "not checked"});
  };
  return client.download(KoxMediaFetch::request(std::move(url), maxBytes), std::move(part),
                         std::move(finished));
}

}  // namespace ovra
