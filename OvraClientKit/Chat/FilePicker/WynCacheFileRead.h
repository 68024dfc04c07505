// Previews of one picker screen by kind: video in the player screen, audio in the shared
// audio player, pictures in the paged image viewer (kept for the screen's life), other files
// in the document preview, with alerts for missing files, a missing screen and apk files.
// The presenting screen owns its dispatcher (shared, so that a preview closing later holds it
// weakly) and outlives it.
#pragma once

#include <QPointer>
#include <memory>
#include <string>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileImage.h"

namespace ovra::platform {
class ViewController;
}  // namespace ovra::platform

namespace ovra {

class WynCacheFileDocumentPreview;

class WynCacheFileRead : public std::enable_shared_from_this<WynCacheFileRead> {
 public:
  static constexpr const char* kAlertTitle = "温馨提示";
  static constexpr const char* kMissingFileText = "filePath指向文件不存在";
  static constexpr const char* kWrongTargetText = "target类型不是UIViewController";
  static constexpr const char* kApkText = "无法打开apk文件";

  WynCacheFileRead();
  ~WynCacheFileRead();

  void fileReadWithFilePath(const std::string& path, platform::ViewController* target);
  void fileAudioReadWithFilePath(const std::string& path, platform::ViewController* target);
  void fileVidioReadWithFilePath(const std::string& path, platform::ViewController* target);
  void fileImageReadWithFilePath(const std::string& path, platform::ViewController* target);
  void fileDocumentReadWithFilePath(const std::string& path, platform::ViewController* target);
  void releaseWynCacheFileRead();

  platform::ViewController* controller() const { return controller_; }
  WynCacheFileImage* fileImage() const { return fileImage_.data(); }
  std::shared_ptr<WynCacheFileDocumentPreview> documentController() const {
    return documentController_.lock();
  }

 private:
  void showAlert(platform::ViewController* target, const char* title, const char* message);

  platform::ViewController* controller_ = nullptr;
  QPointer<WynCacheFileImage> fileImage_;
  std::weak_ptr<WynCacheFileDocumentPreview> documentController_;
};

}  // namespace ovra
