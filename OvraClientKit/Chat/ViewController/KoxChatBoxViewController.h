// The input area under the conversation's table: the input bar, the emoji board and the
// more-board. It follows the keyboard, switches and animates the boards for the bar's states,
// runs the voice recorder for hold-to-talk and reports heights and sends to its delegate,
// the conversation screen, which places the area. A child controller of the screen.
//
//   auto box = std::make_shared<KoxChatBoxViewController>();
//   box->setBarItemArray(titles);          // before the view loads
//   box->view()->setFrame(...);  box->setDelegate(screen);
#pragma once

#include <QRectF>
#include <QString>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxBarViewDataSource.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxBarViewDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxDelegate.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreView.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerDelegate.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardViewDelegate.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "platform/ui/ViewController.h"

namespace ovra::platform {
class TextView;
class View;
}  // namespace ovra::platform

namespace ovra::platform::media {
class PhotoLibrary;
}

namespace ovra {

class KoxChatBoxViewControllerDelegate;
class NoxChatBox;
class PhotoPickerController;
struct PhotoPickerSettings;
struct NoxRecordError;
class QEmotionBoardView;

class KoxChatBoxViewController : public platform::ViewController,
                                 public NoxChatBoxDelegate,
                                 public NoxChatBoxBarViewDataSource,
                                 public NoxChatBoxBarViewDelegate,
                                 public NoxChatBoxMoreViewDelegate,
                                 public QEmotionBoardViewDelegate,
                                 public PhotoPickerDelegate {
 public:
  static constexpr double kBarHeight = 56;
  static constexpr double kTextViewHeight = 40;
  static constexpr double kQuickEntryBarHeight = 93;
  static constexpr platform::Duration kAnimation = std::chrono::milliseconds(300);

  KoxChatBoxViewController();
  ~KoxChatBoxViewController() override;

  void setDelegate(KoxChatBoxViewControllerDelegate* delegate) { delegate_ = delegate; }
  KoxChatBoxViewControllerDelegate* delegate() const { return delegate_; }
  bool isCurChatGroup = false;
  const std::vector<std::string>& barItemArray() const { return barItemArray_; }
  // With a title the bar is sized for the quick-entry row at once.
  void setBarItemArray(std::vector<std::string> titles);
  const QRectF& keyboardFrame() const { return keyboardFrame_; }
  const std::string& recordName() const { return recordName_; }

  NoxChatBox* chatBox();
  QEmotionBoardView* chatBoxFaceView();
  NoxChatBoxMoreView* chatBoxMoreView();
  platform::View* videoView() const { return videoView_; }

  // The bar's text view, and the bar calls the screen makes through its controller.
  platform::TextView* textView();
  void switchTextEditing();
  void addNotification();
  void removeNotification();
  // Lowers the input area: keyboard and boards away.
  bool resignFirstResponder() override;
  // Text view height + 16: the bar without its quick-entry row.
  double getTextviewHeight();
  // 34 on a tall phone, else 0.
  static double bottomInset();
  static std::string currentRecordFileName();

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidLayoutSubviews() override;
  // Ends the router chain; the short-video events lower the input area.
  void routerEvent(const std::string& name, const platform::AnyMap& userInfo) override;

  // --- Input bar ----------------------------------------------------------------------------
  void chatBoxChangeStatusForm(NoxChatBox& chatBox, std::int64_t fromStatus,
                               std::int64_t toStatus) override;
  void chatBoxSendTextMessage(NoxChatBox& chatBox, const QString& text) override;
  void chatBoxSendGifImageMessage(NoxChatBox& chatBox, const QString& name) override;
  void chatBoxChangeChatBoxHeight(NoxChatBox& chatBox, double height) override;
  void chatBoxChangeChatBoxTextViewHeight(NoxChatBox& chatBox, double height) override;
  void chatBoxChangeChatBoxAlert(NoxChatBox& chatBox,
                                 std::shared_ptr<platform::ViewController> alert,
                                 bool cancel) override;
  void chatBoxInputATSymbol(NoxChatBox& chatBox, const QString& text,
                            platform::TextRange range) override;
  void chatBoxDeleteATSymbol(NoxChatBox& chatBox, const QString& text,
                             platform::TextRange range) override;
  void chatBoxDidStartRecordingVoice(NoxChatBox& chatBox) override;
  void chatBoxDidStopRecordingVoice(NoxChatBox& chatBox) override;
  void chatBoxDidCancelRecordingVoice(NoxChatBox& chatBox) override;
  void chatBoxDidDrag(bool inside) override;

  // --- Quick entries, boards ----------------------------------------------------------------
  std::vector<NoxChatBarItemModel> NoxChatBoxBarDataSource() override;
  void NoxChatBoxBarWithItemDidselectedIndex(std::int64_t index) override;
  void chatBoxMoreViewDidSelectItem(NoxChatBoxMoreView& board, NoxChatBoxMoreViewItem* item,
                                    const QString& itemTitle) override;
  void emotionViewDidSelectEmotion(QEmotionBoardView& board, const QEmotion& emotion,
                                   int index) override;
  void emotionViewDidSelectDeleteButton(QEmotionBoardView& board) override;
  void emotionViewDidSelectSendButton(QEmotionBoardView& board) override;

  // --- Keyboard -----------------------------------------------------------------------------
  void keyboardFrameWillChange(const platform::Notification& notification);
  void keyboardWillHide(const platform::Notification& notification);

  // --- Photo, video and camera hand-offs ---------------------------------------------------
  // A photo the picker reports: the display-size picture and, for a full-size pick, the
  // full-size picture and the path the picker stored its bytes at.
  struct PickedPhoto {
    platform::Image image;
    platform::Image fullImage;
    std::string originalPhotoPath;
  };
  // The more-board's album (type 0): the photo and video picker over the album, presented
  // from the front controller on the next main-queue turn.
  virtual void presentPhotoPicker();
  // The album the picker shows.
  virtual platform::media::PhotoLibrary& photoLibrary();
  // The kit's picker settings: 9 items, 4 columns, the look-and-feel colours, no GIFs,
  // videos up to 90 s.
  static PhotoPickerSettings photoPickerSettings();
  PhotoPickerController* presentedPhotoPicker() const;
  // The more-board's camera (type 1): the permission alert, or the camera screen over full
  // screen from the front controller.
  virtual void presentCamera();
  // Pictures go through here before they are saved and sent; the default keeps the picture.
  virtual void openPhotoEditor(const platform::Image& image,
                               std::function<void(const platform::Image&)> completion);
  void photoPickerDidFinishPickingPhotos(const std::vector<PickedPhoto>& photos,
                                         bool isSelectOriginalPhoto);
  // videoUrl: the picked asset's address; only file addresses are sent.
  void photoPickerDidFinishPickingVideo(const platform::Image& cover, const std::string& videoUrl,
                                        double duration);
  // The camera's results (main queue); the camera is dismissed by its opener.
  void cameraDidTakePhoto(const platform::Image& image);
  void cameraDidShootVideo(const std::string& videoUrl, double duration,
                           const platform::Image& thumbnail);
  static QString cameraPermissionTitle();

  // --- The picker's reports ------------------------------------------------------------------
  void imagePickerDidFinishPickingPhotos(PhotoPickerController& picker,
                                         const std::vector<platform::Image>& photos,
                                         const std::vector<platform::media::PhotoAsset>& assets,
                                         bool isSelectOriginalPhoto) override;
  void imagePickerDidFinishPickingVideo(PhotoPickerController& picker, const platform::Image& cover,
                                        const platform::media::PhotoAsset& asset) override;
  void imagePickerDidCancel(PhotoPickerController& picker) override;

 private:
  std::weak_ptr<KoxChatBoxViewController> weakBox();
  void placeBoard(platform::View* board);
  void moveBoardsToBarBottom();
  // Removes the boards the bar's current state does not show.
  void removeHiddenBoards();
  // Sets keyboard state unless the bar switched since generation.
  void settleKeyboardState(std::uint64_t generation);
  void reportHeight(double height);
  // A 0.3 s animation whose completion runs only while this controller is alive.
  void animate(const std::function<void()>& changes,
               std::function<void(KoxChatBoxViewController&)> then = {});
  // Brings board in (from another board it slides in and the other goes) and reports the
  // bar with a board under it.
  void showBoard(platform::View* board, std::int64_t from, bool reportAfterSwitch);
  void toVoice(std::int64_t from);
  void toFace(std::int64_t from);
  void toMore(std::int64_t from);
  void toKeyboard();
  void showStartError(const NoxRecordError& error);

  KoxChatBoxViewControllerDelegate* delegate_ = nullptr;
  std::vector<std::string> barItemArray_;
  QRectF keyboardFrame_;
  std::string recordName_;
  NoxChatBox* chatBox_ = nullptr;
  std::unique_ptr<NoxChatBox> pendingChatBox_;
  QEmotionBoardView* chatBoxFaceView_ = nullptr;
  NoxChatBoxMoreView* chatBoxMoreView_ = nullptr;
  // Boards live here while they are off the view.
  std::unique_ptr<platform::View> faceViewHolder_;
  std::unique_ptr<platform::View> moreViewHolder_;
  platform::View* videoView_ = nullptr;
  std::uint64_t switchGeneration_ = 0;
  std::vector<platform::ObserverToken> observers_;
  std::weak_ptr<PhotoPickerController> picker_;
};

}  // namespace ovra
