/*
 * Fetches voice clips, measures them and keeps their bytes in a least-recently-used store.
 * lengthOf answers from the store or queues the caller under the clip's key, and the first caller
 * in a queue starts the fetch. The body is decoded on a worker queue, then finish stores the clip
 * and answers the queue. The maps are not locked, so all calls belong on the main queue.
 */
#include "OvraClientKit/Chat/View/cell/OnlineServiceCell/Robot/OSRobotVoiceClips.h"

#include <chrono>
#include <utility>

#include "OvraClientKit/Chat/Model/KoxMediaFetch.h"
#include "OvraClientKit/Chat/View/cell/NoxCellImageKey.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/net/Http.h"

namespace ovra {

OSRobotVoiceClips& OSRobotVoiceClips::shared() {
  static OSRobotVoiceClips clips;
  return clips;
}

std::optional<OSRobotVoiceClips::Clip> OSRobotVoiceClips::clipFor(const std::string& url) {
  const std::string key = NoxCellImageKey::forAddress("", url);
  auto it = clips_.find(key);
  if (it == clips_.end()) return std::nullopt;
  // Moves the key to the front as most recently used. splice relinks the node without copying it,
  // so the iterator stored in clips_ stays valid.
  order_.splice(order_.begin(), order_, it->second.second);
  return it->second.first;
}

void OSRobotVoiceClips::lengthOf(const std::string& url, std::function<void(double)> done) {
  if (auto kept = clipFor(url)) {
    if (done) done(kept->seconds);
    return;
  }
  const std::string key = NoxCellImageKey::forAddress("", url);
  auto& waiting = waiting_[key];
  waiting.push_back(std::move(done));
  if (waiting.size() > 1) return;  // the fetch under way answers this caller too
  ++fetches_;
  platform::HttpClient::shared().send(
      KoxMediaFetch::request(url, kMaxClipBytes),
      [key, generation = generation_](const platform::HttpResponse& r) {
        if (!r.ok() || r.body.empty()) return shared().finish(key, generation, std::nullopt);
        auto bytes = std::make_shared<const std::string>(r.body);
        platform::asyncThenMain(
            platform::globalQueue(),
            [bytes]() -> std::optional<Clip> {
              const auto clip = platform::media::AudioPlayer::decode(*bytes);
              if (!clip) return std::nullopt;
              return Clip{bytes, std::chrono::duration<double>(clip->duration()).count()};
            },
            [key, generation](std::optional<Clip> clip) {
              shared().finish(key, generation, std::move(clip));
            },
            std::optional<Clip>());
      });
}

void OSRobotVoiceClips::finish(const std::string& key, std::uint64_t generation,
                               std::optional<Clip> clip) {
  if (generation != generation_) return;  // asked for by a screen that has gone
  // Taken out before any callback runs, so a callback may call lengthOf or clear without
  // disturbing the list being walked. After a failed fetch the callers are dropped unanswered, and
  // the next lengthOf for this key fetches again.
  auto node = waiting_.extract(key);
  if (!clip) return;
  keep(key, *clip);
  if (node.empty()) return;
  for (auto& done : node.mapped()) {
    if (done) done(clip->seconds);
  }
}

void OSRobotVoiceClips::keep(const std::string& key, Clip clip) {
  if (clips_.count(key)) return;
  if (clip.bytes && clip.bytes->size() > kBudgetBytes) return;
  order_.push_front(key);
  // The size is added before the clip is moved into the map on the next line.
  bytes_ += clip.bytes ? clip.bytes->size() : 0;
  clips_.emplace(key, std::make_pair(std::move(clip), order_.begin()));
  // With 20 MiB kept, adding 15 MiB makes 35, over the 32 MiB budget, so the older clip goes and
  // 15 remain.
  while (bytes_ > kBudgetBytes && !order_.empty()) {
    auto oldest = clips_.find(order_.back());
    bytes_ -= oldest->second.first.bytes ? oldest->second.first.bytes->size() : 0;
    clips_.erase(oldest);
    order_.pop_back();
  }
}

void OSRobotVoiceClips::clear() {
  // An answer still on its way carries the old number, so finish ignores it even if the same key
  // is being waited for again.
  ++generation_;
  waiting_.clear();
  clips_.clear();
  order_.clear();
  bytes_ = 0;
}

}  // namespace ovra
