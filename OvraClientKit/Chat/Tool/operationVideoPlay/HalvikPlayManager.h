// The silent in-row preview of stored videos: one VideoPlayOperation per video file, at most
// maxConcurrentOperationCount decoding at once (later starts wait their turn), each frame
// handed to the row's block on the main queue at the video's pace, once, no sound. Only files
// of the kit's video folder are read: the path only names the file. Main queue only.
//
//   HalvikPlayManager::sharedInstance().startWithLocalPath(path, [](auto& image, auto& p) {});
//   HalvikPlayManager::sharedInstance().cancelVideo(path);   // no frame after this
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/Tool/operationVideoPlay/VideoPlayOperation.h"

namespace ovra {

class HalvikPlayManager {
 public:
  static constexpr std::size_t kMaxConcurrent = 10;
  // The allowance of a manager made outside sharedInstance().
  static constexpr std::size_t kUnsharedMaxConcurrent = 10000;
  using VideoBlock = VideoPlayOperation::VideoBlock;

  static HalvikPlayManager& sharedInstance();
  explicit HalvikPlayManager(std::size_t maxConcurrentOperationCount = kUnsharedMaxConcurrent);
  ~HalvikPlayManager();
  HalvikPlayManager(const HalvikPlayManager&) = delete;
  HalvikPlayManager& operator=(const HalvikPlayManager&) = delete;

  // Cancels a running preview of path, then plays the file once into block.
  void startWithLocalPath(const std::string& path, VideoBlock block);
  std::shared_ptr<VideoPlayOperation> checkVideoPath(const std::string& path, VideoBlock block);
  // Stops the preview of path, if one runs or waits; its queued frames fall silent.
  void cancelVideo(const std::string& path);
  // Stops every preview, waiting ones too.
  void cancelAllVideo();
  // Sets the stop block of the operation registered for path, when there is one.
  void reloadVideo(VideoPlayOperation::StopBlock stopBlock, const std::string& path);

  bool isPlaying(const std::string& path) const { return videoDecode_.count(path) > 0; }
  std::shared_ptr<VideoPlayOperation> operationForPath(const std::string& path) const;
  // Operations decoding now (the rest of the table waits for a slot).
  std::size_t runningCount() const;
  std::size_t maxConcurrentOperationCount() const { return maxConcurrent_; }

 private:
  void startWaiting();
  void finished(const std::string& path, const std::shared_ptr<VideoPlayOperation>& operation);

  std::size_t maxConcurrent_;
  std::map<std::string, std::shared_ptr<VideoPlayOperation>> videoDecode_;
  // Paths in the order they were started, for the waiting line.
  std::vector<std::string> order_;
};

}  // namespace ovra
