#include "OvraClientKit/Chat/Tool/operationVideoPlay/HalvikPlayManager.h"

#include <algorithm>
#include <utility>

#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"

namespace ovra {

HalvikPlayManager& HalvikPlayManager::sharedInstance() {
  static HalvikPlayManager manager(kMaxConcurrent);
  return manager;
}

HalvikPlayManager::HalvikPlayManager(std::size_t maxConcurrentOperationCount)
    : maxConcurrent_(std::max<std::size_t>(1, maxConcurrentOperationCount)) {}

HalvikPlayManager::~HalvikPlayManager() { cancelAllVideo(); }

std::size_t HalvikPlayManager::runningCount() const {
  std::size_t n = 0;
  for (const auto& [path, op] : videoDecode_) n += op->isExecuting() ? 1 : 0;
  return n;
}

std::shared_ptr<VideoPlayOperation> HalvikPlayManager::operationForPath(
    const std::string& path) const {
  auto it = videoDecode_.find(path);
  return it == videoDecode_.end() ? nullptr : it->second;
}

void HalvikPlayManager::startWithLocalPath(const std::string& path, VideoBlock block) {
  (void)checkVideoPath(path, std::move(block));
}

std::shared_ptr<VideoPlayOperation> HalvikPlayManager::checkVideoPath(const std::string& path,
                                                                      VideoBlock block) {
  cancelVideo(path);
  auto operation = std::make_shared<VideoPlayOperation>();
  operation->videoBlock = std::move(block);
  std::weak_ptr<VideoPlayOperation> weak = operation;
  operation->completionBlock = [this, weak, path] {
    if (auto op = weak.lock()) finished(path, op);
  };
  videoDecode_[path] = operation;
  order_.push_back(path);
  startWaiting();
  return operation;
}

void HalvikPlayManager::startWaiting() {
  // An operation may end at once (a missing file) and change the table, so walk a copy.
  const std::vector<std::string> waiting = order_;
  for (const std::string& path : waiting) {
    if (runningCount() >= maxConcurrent_) return;
    auto op = operationForPath(path);
    if (!op || op->isExecuting() || op->isFinished() || op->isCancelled()) continue;
    // The path only names the file: what is read always lies in the kit's video folder.
    op->videoPlayTask(path, NoxMediaPaths::videoPathForMP4(path));
  }
}

void HalvikPlayManager::finished(const std::string& path,
                                 const std::shared_ptr<VideoPlayOperation>& operation) {
  auto it = videoDecode_.find(path);
  if (it != videoDecode_.end() && it->second == operation) {
    videoDecode_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
  }
  if (auto stop = operation->stopBlock) stop(path);
  startWaiting();
}

void HalvikPlayManager::cancelVideo(const std::string& path) {
  auto it = videoDecode_.find(path);
  if (it == videoDecode_.end()) return;
  auto op = it->second;
  if (op->isCancelled()) return;
  op->completionBlock = nullptr;
  op->stopBlock = nullptr;
  op->videoBlock = nullptr;
  op->cancel();
  if (op->isCancelled()) {
    videoDecode_.erase(it);
    order_.erase(std::remove(order_.begin(), order_.end(), path), order_.end());
  }
  startWaiting();
}

void HalvikPlayManager::cancelAllVideo() {
  auto all = std::exchange(videoDecode_, {});
  order_.clear();
  for (auto& [path, op] : all) {
    op->completionBlock = nullptr;
    op->stopBlock = nullptr;
    op->videoBlock = nullptr;
    op->cancel();
  }
}

void HalvikPlayManager::reloadVideo(VideoPlayOperation::StopBlock stopBlock,
                                    const std::string& path) {
  if (auto op = operationForPath(path)) op->stopBlock = std::move(stopBlock);
}

}  // namespace ovra
