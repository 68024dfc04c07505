/*
 * Runs one tracked HTTP GET at a time on the shared client. get() and download() both go through
 * start(), which drops the earlier request, marks the slot busy and sends. The answer's closure
 * holds only a weak reference to that slot and its own id, so an answer that outlives the object
 * or its request finds no match and ends quietly.
 */
#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"

#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"

namespace ovra {

OvraTrackedGet::OvraTrackedGet()
    : slot_(std::make_shared<std::optional<platform::HttpRequestId>>()) {}

OvraTrackedGet::~OvraTrackedGet() { cancel(); }

void OvraTrackedGet::get(const std::string& url, Completion done) {
  start(KoxMediaFetch::request(url), std::nullopt, std::move(done));
}

void OvraTrackedGet::download(const std::string& url, std::filesystem::path destination,
                              Completion done) {
  start(KoxMediaFetch::request(url), std::move(destination), std::move(done));
}

void OvraTrackedGet::start(platform::HttpRequest request,
                           std::optional<std::filesystem::path> destination, Completion done) {
  cancel();
  std::weak_ptr<std::optional<platform::HttpRequestId>> weak = slot_;
  auto mine = std::make_shared<platform::HttpRequestId>(0);
  // 0 until send returns, so an answer delivered from inside send still counts.
  *slot_ = 0;
  auto answer = [weak, mine, done = std::move(done)](const platform::HttpResponse& response) {
    auto slot = weak.lock();
    // Three ways to be stale: the object is gone, nothing is awaited, or another id is.
    if (!slot || !slot->has_value() || **slot != *mine) return;
    // Emptied before done runs, so that done sees busy() false and may ask again.
    slot->reset();
    if (done) done(response);
  };
  auto& http = platform::HttpClient::shared();
  const auto id =
      destination ? http.download(std::move(request), std::move(*destination), std::move(answer))
                  : http.send(std::move(request), std::move(answer));
  *mine = id;
  // An answer from inside send has already emptied the slot; it must stay empty.
  if (slot_->has_value()) *slot_ = id;
}

std::optional<platform::HttpProgress> OvraTrackedGet::progress() const {
  if (!slot_->has_value() || **slot_ == 0) return std::nullopt;
  return platform::HttpClient::shared().progress(**slot_);
}

void OvraTrackedGet::cancel() {
  if (!slot_->has_value()) return;
  const auto id = **slot_;
  // Emptied first, so an answer delivered while the client cancels is dropped.
  slot_->reset();
  if (id != 0) platform::HttpClient::shared().cancel(id);
}

}  // namespace ovra
