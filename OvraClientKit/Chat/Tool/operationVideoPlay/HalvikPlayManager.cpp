/*
 * Plays local videos as streams of images, one preview per path, with at most kMaxConcurrent
 * running together. A request enters the previews_ table without a job, and startWaiting() gives
 * it one when a slot is free. An entry leaves the table when its video ends, is cancelled or
 * cannot be opened, and after an end or a single cancel the waiting ones get another try.
 */
#include "OvraClientKit/Chat/Tool/operationVideoPlay/HalvikPlayManager.h"

#include <utility>
#include <vector>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"
#include "platform/foundation/Paths.h"
#include "platform/media/video/MediaSource.h"
#include "platform/media/video/VideoFrameReader.h"
#include "platform/ui/Image.h"

namespace ovra {

HalvikPlayManager& HalvikPlayManager::sharedInstance() {
  static HalvikPlayManager manager;
  return manager;
}

std::size_t HalvikPlayManager::runningCount() const {
  std::size_t n = 0;
  // A set job means running and an empty one waiting, as ended previews leave the table.
  for (const auto& [path, preview] : previews_) n += preview->job ? 1 : 0;
  return n;
}

void HalvikPlayManager::startWithLocalPath(const std::string& path, VideoBlock block) {
  // A new request replaces the old one for the same path, and one with an empty block only
  // cancels. The slot freed here may go to a waiting path first, so the restarted one may have to
  // wait.
  cancelVideo(path);
  if (path.empty() || !block) return;
  auto preview = std::make_shared<Preview>();
  preview->block = std::move(block);
  previews_[path] = preview;
  startWaiting();
}

void HalvikPlayManager::startWaiting() {
  std::vector<std::string> waiting;
  for (const auto& [path, preview] : previews_) {
    if (!preview->job) waiting.push_back(path);
  }
  // run() may drop an unreadable file from the table, so the table is not walked meanwhile.
  for (const std::string& path : waiting) {
    // Asked again on each turn, because a file that cannot be opened takes no slot and leaves it
    // to the next path.
    if (runningCount() >= kMaxConcurrent) return;
    auto it = previews_.find(path);
    if (it != previews_.end() && !it->second->job) run(path, it->second);
  }
}

void HalvikPlayManager::run(const std::string& path, const std::shared_ptr<Preview>& preview) {
  // The path only names the file: what is read always lies in the kit's video folder.
  const std::string file = NoxMediaPaths::videoPathForMP4(path);
  // The preview holds the job, so callbacks that held the preview strongly could keep both alive
  // in a circle.
  std::weak_ptr<Preview> weak = preview;
  auto source = platform::media::MediaSource::fromPathOrUrl(file);
  if (file.empty() || !source || !platform::isRegularFile(file)) {
    // The preview parameter refers to the pointer inside the table entry, so it must not be used
    // after this erase.
    previews_.erase(path);
    return;
  }
  preview->job = platform::media::VideoFrameReader::playPaced(
      *source,
      [weak, path](const platform::media::VideoFrame& frame) {
        auto p = weak.lock();
        // The block receives the path the caller asked with, not the resolved file, so it can
        // match the frame to its request.
        if (p && p->block) p->block(frame.toImage(), path);
      },
      [this, weak, path](platform::media::MediaStatus) {
        if (auto p = weak.lock()) finished(path, p);
      });
}

void HalvikPlayManager::finished(const std::string& path, const std::shared_ptr<Preview>& preview) {
  auto it = previews_.find(path);
  // The same path may have been started again meanwhile. Comparing the pointers keeps a late end
  // of the old job from removing the new preview.
  if (it == previews_.end() || it->second != preview) return;
  previews_.erase(it);
  startWaiting();
}

void HalvikPlayManager::cancelVideo(const std::string& path) {
  auto it = previews_.find(path);
  if (it == previews_.end()) return;
  auto preview = it->second;
  // The entry goes before the job is cancelled, so an end reported by the cancel finds nothing to
  // remove. The local pointer keeps the preview alive until then, and the emptied block stops
  // further frames.
  previews_.erase(it);
  preview->block = nullptr;
  if (preview->job) preview->job->cancel();
  startWaiting();
}

void HalvikPlayManager::cancelAllVideo() {
  // The table is emptied before any job is cancelled, so an end reported meanwhile cannot change
  // the map being walked. Waiting previews are dropped as well, which leaves nothing to start
  // afterwards.
  auto all = std::move(previews_);
  previews_.clear();
  for (auto& [path, preview] : all) {
    preview->block = nullptr;
    if (preview->job) preview->job->cancel();
  }
}

}  // namespace ovra
