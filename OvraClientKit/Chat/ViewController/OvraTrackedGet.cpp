#include "OvraClientKit/Chat/ViewController/OvraTrackedGet.h"

#include <chrono>
#include <utility>

namespace ovra {

OvraTrackedGet::OvraTrackedGet()
    : slot_(std::make_shared<std::optional<platform::HttpRequestId>>()) {}

OvraTrackedGet::~OvraTrackedGet() { cancel(); }

void OvraTrackedGet::get(const std::string& url, Completion done) {
  cancel();
  platform::HttpRequest request;
  request.method = platform::HttpMethod::Get;
  request.url = url;
  request.timeout = std::chrono::seconds(30);
  std::weak_ptr<std::optional<platform::HttpRequestId>> weak = slot_;
  auto mine = std::make_shared<platform::HttpRequestId>(0);
  // 0 until send returns, so an answer delivered from inside send still counts.
  *slot_ = 0;
  const auto id = platform::HttpClient::shared().send(
      std::move(request),
      [weak, mine, done = std::move(done)](const platform::HttpResponse& response) {
        auto slot = weak.lock();
        if (!slot || !slot->has_value() || **slot != *mine) return;
        slot->reset();
        if (done) done(response);
      });
  *mine = id;
  if (slot_->has_value()) *slot_ = id;
}

void OvraTrackedGet::cancel() {
  if (!slot_->has_value()) return;
  const auto id = **slot_;
  slot_->reset();
  if (id != 0) platform::HttpClient::shared().cancel(id);
}

}  // namespace ovra
