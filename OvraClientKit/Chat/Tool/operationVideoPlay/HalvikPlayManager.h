// The silent in-row preview of stored videos: one paced decode per video file, its frames
// handed to the row's block on the main queue at the video's own pace, once, no sound. Only
// files of the kit's video folder are read (the path names the file). One per process;
// main queue only.
//
//   HalvikPlayManager::sharedInstance().startWithLocalPath(path, [](auto& image, auto& p) {});
//   HalvikPlayManager::sharedInstance().cancelVideo(path);   // no frame after this
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace ovra::platform {
class Image;
namespace media {
class FrameJob;
}
}  // namespace ovra::platform

namespace ovra {

class HalvikPlayManager {
 public:
  // Paced decodes that run at once; further starts wait for one to end.
  static constexpr std::size_t kMaxConcurrent = 10;
  using VideoBlock = std::function<void(const platform::Image& image, const std::string& path)>;

  static HalvikPlayManager& sharedInstance();
  HalvikPlayManager(const HalvikPlayManager&) = delete;
  HalvikPlayManager& operator=(const HalvikPlayManager&) = delete;

  // Cancels a running preview of path, then plays the file once into block.
  void startWithLocalPath(const std::string& path, VideoBlock block);
  // Stops the preview of path, if one runs; its queued frames fall silent.
  void cancelVideo(const std::string& path);
  // Stops every preview, waiting ones too.
  void cancelAllVideo();

  bool isPlaying(const std::string& path) const { return previews_.count(path) > 0; }
  std::size_t runningCount() const;

 private:
  struct Preview {
    VideoBlock block;
    std::shared_ptr<platform::media::FrameJob> job;  // null while waiting for a free slot
  };

  HalvikPlayManager() = default;
  void startWaiting();
  void run(const std::string& path, const std::shared_ptr<Preview>& preview);
  void finished(const std::string& path, const std::shared_ptr<Preview>& preview);

  std::map<std::string, std::shared_ptr<Preview>> previews_;
};

}  // namespace ovra
