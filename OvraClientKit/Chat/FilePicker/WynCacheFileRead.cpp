/*
 * Sends a path to the viewer that suits it: fileReadWithFilePath checks the file and the screen,
 * then chooses by the document switch or the file's kind. The four viewer methods repeat the path
 * and target checks, so they can also be called directly. Video, image and document previews stop
 * the shared audio player first. The image viewer is kept and reused between calls, while the
 * document preview is held weakly and limited to one at a time. The object must be owned by a
 * shared_ptr for the preview's closing callback to reach it.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileRead.h"

#include "OvraClientKit/Chat/FilePicker/WynCacheFileAudio.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileDocumentPreview.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileImage.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"
#include "OvraClientKit/Chat/FilePicker/WynCacheFileVideo.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

namespace ovra {

WynCacheFileRead::WynCacheFileRead() = default;

WynCacheFileRead::~WynCacheFileRead() {
  kitUtils::customLogWithFunction(__func__, __LINE__, "WynCacheFileRead 被释放了!");
}

void WynCacheFileRead::showAlert(platform::ViewController* target, const char* title,
                                 const char* message) {
  auto alert = platform::AlertController::make(QString::fromUtf8(title), QString::fromUtf8(message),
                                               platform::AlertStyle::Alert);
  alert->addAction({QStringLiteral("确定"), platform::AlertActionStyle::Cancel, {}});
  if (target) target->presentViewController(alert, true);
}

void WynCacheFileRead::fileReadWithFilePath(const std::string& path,
                                            platform::ViewController* target) {
  // Tested before target, so a missing file with no screen ends here and shows nothing.
  if (path.empty() || !WynCacheFileManager::isFileExists(path)) {
    showAlert(target, kAlertTitle, kMissingFileText);
    return;
  }
  if (!target) {
    // No screen to show the alert on: nothing can be presented.
    kitUtils::customLogWithFunction(__func__, __LINE__, kWrongTargetText);
    return;
  }
  auto& files = WynCacheFileManager::shareManager();
  // With this switch on, the kind is not consulted: even a video or a picture opens in the
  // document preview, and only apk files get the alert.
  if (files.showDoucumentUI) {
    if (path.ends_with("apk")) {
      showAlert(target, "", kApkText);
    } else {
      fileDocumentReadWithFilePath(path, target);
    }
    return;
  }
  switch (files.fileTypeReadWithFilePath(path)) {
    case WynCacheFileManager::kKindVideo:
      fileVidioReadWithFilePath(path, target);
      return;
    case WynCacheFileManager::kKindImage:
      // A gif has the image kind but is shown in the document preview rather than the paged
      // viewer.
      if (path.ends_with("gif")) {
        fileDocumentReadWithFilePath(path, target);
      } else {
        fileImageReadWithFilePath(path, target);
      }
      return;
    case WynCacheFileManager::kKindAudio:
      fileAudioReadWithFilePath(path, target);
      return;
    // Takes both document files and kind 0.
    default:
      if (path.ends_with("apk")) {
        showAlert(target, "", kApkText);
      } else {
        fileDocumentReadWithFilePath(path, target);
      }
  }
}

// The target serves only as a precondition; the shared player is given just the path.
void WynCacheFileRead::fileAudioReadWithFilePath(const std::string& path,
                                                 platform::ViewController* target) {
  if (path.empty() || !target) return;
  WynCacheFileAudio::shareAudio().playAudioWithFilePath(path);
}

void WynCacheFileRead::fileVidioReadWithFilePath(const std::string& path,
                                                 platform::ViewController* target) {
  if (path.empty() || !target) return;
  WynCacheFileAudio::shareAudio().stopAudio();
  WynCacheFileVideo().playVideoWithFilePath(path, target);
}

void WynCacheFileRead::fileImageReadWithFilePath(const std::string& path,
                                                 platform::ViewController* target) {
  if (path.empty() || !target) return;
  WynCacheFileAudio::shareAudio().stopAudio();
  controller_ = target;
  auto& files = WynCacheFileManager::shareManager();
  std::vector<std::string> pages{path};
  if (files.showImageShuffling) {
    pages = WynCacheFileManager::imagefilesWithFilePath(
        std::filesystem::path(path).parent_path().string());
    // The folder scan can come back empty, for example when the folder cannot be read; the tapped
    // picture is then the only page.
    if (pages.empty()) pages = {path};
  }
  // fileImage_ is a QPointer and turns null if the viewer is destroyed elsewhere, so a new one is
  // then made on the current window's root view.
  if (!fileImage_) {
    platform::Window* window = target->viewWindow();
    if (!window) return;
    fileImage_ = WynCacheFileImage::make(window->rootView());
  }
  // The named picture when it is among the pages, else the tapped one, else the first.
  int index = 0;
  const std::string& wanted = files.nameImage.empty() ? path : files.nameImage;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (pages[i] == wanted) index = static_cast<int>(i);
  }
  fileImage_->setIndex(index);
  fileImage_->setImages(std::move(pages));
  fileImage_->reloadImages();
}

void WynCacheFileRead::fileDocumentReadWithFilePath(const std::string& path,
                                                    platform::ViewController* target) {
  if (path.empty() || !target) return;
  WynCacheFileAudio::shareAudio().stopAudio();
  controller_ = target;
  // A preview is still alive, so the new request is dropped instead of stacking a second one.
  if (documentController_.lock()) return;
  auto preview = std::make_shared<WynCacheFileDocumentPreview>(path);
  // The callback may run after this object is gone; the weak pointer makes it do nothing then, and
  // keeps the preview from extending this object's life.
  std::weak_ptr<WynCacheFileRead> weak = weak_from_this();
  preview->didEndPreview = [weak] {
    if (auto self = weak.lock()) self->documentController_.reset();
  };
  documentController_ = preview;
  // A refused presentation clears the slot, so it cannot block the next request.
  if (!target->presentViewController(preview, true)) documentController_.reset();
}

// Reaches only the shared audio player; the image viewer and an open document preview are left as
// they are.
void WynCacheFileRead::releaseWynCacheFileRead() {
  WynCacheFileAudio::shareAudio().releaseWynCacheFileRead();
}

}  // namespace ovra
