/*
 * Runs the input area of a chat screen: a bar, the face and more boards beneath it, and the
 * keyboard that can take their place. When the bar announces a status change, the controller
 * places the matching board and reports the height now needed to its delegate. Boards are built on
 * first use and wait in a holder while out of the view tree. A counter raised on a status change
 * lets late animation and timer callbacks see that they are out of date. Text, voice, photos and
 * videos leave through the same delegate.
 */
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewController.h"

#include <QFile>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>

#include "OvraClientKit/Category/ImageExtension.h"
#include "OvraClientKit/Category/KitToast.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Model/YodEmotion.h"
#include "OvraClientKit/Chat/Tool/NoxMediaManager.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBox.h"
#include "OvraClientKit/Chat/View/chatBox/NoxChatBoxMoreViewItem.h"
#include "OvraClientKit/Chat/View/chatBox/NoxFaceManager.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxCamera.h"
#include "OvraClientKit/Chat/ViewController/KoxChatBoxViewControllerDelegate.h"
#include "OvraClientKit/Src/OvraKitChatBoxExtendBoard.h"
#include "OvraClientKit/Src/OvraKitCustomInfo.h"
#include "OvraClientKit/Src/OvraKitExtendBoardItemModel.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerController.h"
#include "OvraClientKit/ThirdLibs/PhotoPicker/PhotoPickerSettings.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionBoardView.h"
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotionHelper.h"
#include "platform/foundation/MainQueue.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/ResourceBundle.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/media/image/ImageEncoder.h"
#include "platform/media/library/PhotoLibrary.h"
#include "platform/ui/AlertController.h"
#include "platform/ui/Hud.h"
#include "platform/ui/Image.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TextView.h"
#include "platform/ui/View.h"

namespace ovra {
namespace {

constexpr double kBoardHeight = HEIGHT_CHATBOXVIEW;

void boxLog(int line, const std::string& text) {
  kitUtils::customLogWithFunction("KoxChatBoxViewController", line, text);
}

// Reports go through single precision, as the bar's sums did.
double throughFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

}  // namespace

KoxChatBoxViewController::KoxChatBoxViewController() = default;

KoxChatBoxViewController::~KoxChatBoxViewController() {
  // The keyboard callbacks capture a bare this, so their tokens are dropped before anything else
  // goes.
  observers_.clear();
  if (chatBox_) {
    // The bar keeps plain pointers to this object in three roles; clearing them stops it from
    // calling into a destroyed controller.
    chatBox_->setDelegate(nullptr);
    chatBox_->setBarDelegate(nullptr);
    chatBox_->setBarDataSource(nullptr);
  }
}

// --- Views ------------------------------------------------------------------------------------

NoxChatBox* KoxChatBoxViewController::chatBox() {
  // The raw pointer serves as the "already built" mark. Ownership sits in pendingChatBox_ until
  // viewDidLoad moves the bar into the view, so the bar can be used before the view exists.
  if (chatBox_) return chatBox_;
  pendingChatBox_ = std::make_unique<NoxChatBox>(
      QRectF(0, 0, platform::ScreenProfile::main().size().width(), kBarHeight));
  chatBox_ = pendingChatBox_.get();
  chatBox_->setDelegate(this);
  chatBox_->setBarDelegate(this);
  chatBox_->setBarDataSource(this);
  return chatBox_;
}

QEmotionBoardView* KoxChatBoxViewController::chatBoxFaceView() {
  // chatBoxFaceView_ stays set once the board exists, while faceViewHolder_ owns the board only
  // when it is out of the view tree. A filled holder therefore means "not shown", which placeBoard
  // and removeHiddenBoards rely on.
  if (chatBoxFaceView_) return chatBoxFaceView_;
  QEmotion::List emotions;
  // Without a catalogue the list stays empty and the board is still built.
  if (const auto catalogue = NoxFaceManager::customEmotion()) {
    for (const auto& record : *catalogue) {
      const QString code = QString::fromStdString(record->face_name);
      // The face name serves as the emotion's identifier, which emotionViewDidSelectEmotion later
      // turns back into face_name; changing it here changes what is announced on selection.
      auto emotion = QEmotion::emotionWithIdentifier(code, code);
      emotion->image = platform::Image::named(QStringLiteral("OvraClient.bundle/") + code);
      emotions.push_back(std::move(emotion));
    }
  }
  // The shared helper must get the list before the board reads it back from there two statements
  // on.
  QEmotionHelper::sharedEmotionHelper().setEmotionArray(std::move(emotions));
  auto board = std::make_unique<QEmotionBoardView>(
      QRectF(0, kBarHeight, platform::ScreenProfile::main().size().width(), kBoardHeight));
  board->setEmotions(QEmotionHelper::sharedEmotionHelper().emotionArray());
  board->setDelegate(static_cast<QEmotionBoardViewDelegate*>(this));
  board->setAccessibilityIdentifier("chatBox.emotionBoard");
  chatBoxFaceView_ = board.get();
  faceViewHolder_ = std::move(board);
  return chatBoxFaceView_;
}

NoxChatBoxMoreView* KoxChatBoxViewController::chatBoxMoreView() {
  // Same ownership scheme as the face board: a raw pointer for access, and a holder that owns the
  // board while it is out of the tree. The items are filled in by viewWillAppear.
  if (chatBoxMoreView_) return chatBoxMoreView_;
  auto board = std::make_unique<NoxChatBoxMoreView>(
      QRectF(0, kBarHeight, platform::ScreenProfile::main().size().width(), kBoardHeight));
  board->setDelegate(static_cast<NoxChatBoxMoreViewDelegate*>(this));
  board->setAccessibilityIdentifier("chatBox.moreBoard");
  chatBoxMoreView_ = board.get();
  moreViewHolder_ = std::move(board);
  return chatBoxMoreView_;
}

platform::TextView* KoxChatBoxViewController::textView() {
  // Asking for the view first gives viewDidLoad the chance to put the bar into it, so the caller
  // gets a text view that is part of the hierarchy.
  view();
  return chatBox()->textView();
}

void KoxChatBoxViewController::switchTextEditing() {
  view();
  chatBox()->switchTextEditing();
}

void KoxChatBoxViewController::addNotification() { chatBox()->addNotification(); }
void KoxChatBoxViewController::removeNotification() { chatBox()->removeNotification(); }

void KoxChatBoxViewController::viewDidLoad() {
  view()->setBackgroundColor(
      OvraKitCustomInfo::shareCustomInfo()->ChatBox_backGroundColor.value_or(QColor()));
  NoxChatBox* bar = chatBox();
  // The holder is empty once the bar has moved. chatBox_ keeps pointing at the bar, which the view
  // owns from here on.
  if (pendingChatBox_) view()->addSubview(std::move(pendingChatBox_));
  bar->setBarDelegate(this);
  bar->setBarDataSource(this);
  auto& nc = platform::NotificationCenter::defaultCenter();
  // These callbacks hold a bare this and are only valid while their tokens sit in observers_,
  // which the destructor empties first.
  observers_.push_back(
      nc.observe(platform::kUIKeyboardWillHideNotification,
                 [this](const platform::Notification& n) { keyboardWillHide(n); }));
  observers_.push_back(
      nc.observe(platform::kUIKeyboardWillChangeFrameNotification,
                 [this](const platform::Notification& n) { keyboardFrameWillChange(n); }));
}

void KoxChatBoxViewController::viewDidLayoutSubviews() {
  ViewController::viewDidLayoutSubviews();
  // The bar and the boards are as wide as the input area the screen gives them.
  const double width = view()->bounds().width();
  for (platform::View* part :
       {static_cast<platform::View*>(chatBox_), static_cast<platform::View*>(chatBoxFaceView_),
        static_cast<platform::View*>(chatBoxMoreView_)}) {
    // A board not built yet is null here. Parts that already have the right width are left alone,
    // so a layout pass changes no frame without need.
    if (!part || part->frame().width() == width) continue;
    QRectF f = part->frame();
    f.setWidth(width);
    part->setFrame(f);
  }
}

void KoxChatBoxViewController::viewWillAppear(bool animated) {
  ViewController::viewWillAppear(animated);
  std::vector<std::unique_ptr<NoxChatBoxMoreViewItem>> items;
  // The items are rebuilt on each appearance, so entries added to or removed from the shared board
  // list since the last one show up. This also builds the more board if it did not exist, leaving
  // it in its holder.
  for (const auto& model : OvraKitChatBoxExtendBoard::shareChatBoxExtendBoard()->allItems) {
    if (!model) continue;
    items.push_back(NoxChatBoxMoreViewItem::createChatBoxMoreItemWithTitle(
        QString::fromStdString(model->boardTitle()),
        QString::fromStdString(model->boardImageName()), static_cast<int>(model->index),
        static_cast<int>(model->type)));
  }
  chatBoxMoreView()->setItems(std::move(items));
}

void KoxChatBoxViewController::setBarItemArray(std::vector<std::string> titles) {
  barItemArray_ = std::move(titles);
  // Called for its side effect: with titles present it sets the bar to the quick entry height. The
  // returned items are dropped, and an empty list leaves the bar's frame as it is.
  if (!barItemArray_.empty()) NoxChatBoxBarDataSource();
}

double KoxChatBoxViewController::getTextviewHeight() {
  // The bar is the text view plus a fixed margin of kBarHeight - kTextViewHeight. A text view at
  // kTextViewHeight gives exactly kBarHeight; one that has grown by 20 gives kBarHeight + 20.
  return chatBox()->textView()->frame().height() + kBarHeight - kTextViewHeight;
}

double KoxChatBoxViewController::bottomInset() {
  return platform::ScreenProfile::main().isTall() ? 34 : 0;
}

std::string KoxChatBoxViewController::currentRecordFileName() {
  // The name is the count of whole seconds since the clock's epoch, such as 1700000000, so it
  // holds only digits and can be used in a path as it is.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                           .count();
  return std::to_string(static_cast<long>(seconds));
}

// --- Boards -----------------------------------------------------------------------------------

void KoxChatBoxViewController::placeBoard(platform::View* board) {
  // The board is moved to the bar's current bottom edge, so any change to the bar's height has to
  // come before this call.
  QRectF f = board->frame();
  f.moveTop(chatBox()->frame().bottom());
  // A board made after the last layout pass still has the screen's width.
  if (view()->bounds().width() > 0) f.setWidth(view()->bounds().width());
  board->setFrame(f);
  // Moving the holder into addSubview passes ownership to the view and empties the holder. A board
  // that is already in the tree has an empty holder and only gets its new frame.
  if (board == chatBoxFaceView_ && faceViewHolder_) view()->addSubview(std::move(faceViewHolder_));
  if (board == chatBoxMoreView_ && moreViewHolder_) view()->addSubview(std::move(moreViewHolder_));
}

void KoxChatBoxViewController::moveBoardsToBarBottom() {
  // Works on boards in and out of the tree alike, so a waiting board is already at the right
  // height when it is next shown.
  const double y = chatBox()->frame().bottom();
  for (platform::View* board : {static_cast<platform::View*>(chatBoxFaceView_),
                                static_cast<platform::View*>(chatBoxMoreView_)}) {
    if (!board) continue;
    QRectF f = board->frame();
    f.moveTop(y);
    board->setFrame(f);
  }
}

void KoxChatBoxViewController::removeHiddenBoards() {
  // The status is read when this runs, not when it was scheduled. A completion that arrives after
  // the user has opened a board therefore leaves that board in place.
  const NoxChatBoxStatus s = chatBox()->status();
  if (chatBoxFaceView_ && !faceViewHolder_ && s != NoxChatBoxStatusFace) {
    // Ownership returns from the view to the holder, so the board keeps its state and can be shown
    // again without being rebuilt. Skipping boards with a filled holder avoids taking one out
    // twice.
    faceViewHolder_ = chatBoxFaceView_->takeFromSuperview();
  }
  if (chatBoxMoreView_ && !moreViewHolder_ && s != NoxChatBoxStatusMore) {
    moreViewHolder_ = chatBoxMoreView_->takeFromSuperview();
  }
}

void KoxChatBoxViewController::settleKeyboardState(std::uint64_t generation) {
  // Guards a lowering that was overtaken. If resignFirstResponder captured generation 4 and the
  // user then opens a board, the counter is 5 when the animation ends, and the new status is not
  // overwritten with Keyboard.
  if (generation == switchGeneration_) chatBox()->setStatus(NoxChatBoxStatusKeyboard);
}

void KoxChatBoxViewController::reportHeight(double height) {
  // Total heights of the input area leave through here; text height changes and the switch from
  // voice to face use delegate calls of their own.
  if (delegate_) delegate_->chatBoxViewControllerDidChangeChatBoxHeight(*this, height);
}

// --- State changes ----------------------------------------------------------------------------

void KoxChatBoxViewController::chatBoxChangeStatusForm(NoxChatBox&, std::int64_t from,
                                                       std::int64_t to) {
  boxLog(__LINE__,
         "changeStatus fromStatus = " + std::to_string(from) + " toStatus = " + std::to_string(to));
  // Raised before the branch below, so callbacks from earlier switches are already stale while
  // this one is being set up, and toKeyboard captures the new value.
  ++switchGeneration_;
  switch (to) {
    case NoxChatBoxStatusVoice:
      return toVoice(from);
    case NoxChatBoxStatusFace:
      return toFace(from);
    case NoxChatBoxStatusMore:
      return toMore(from);
    case NoxChatBoxStatusKeyboard:
      return toKeyboard();
    // A status without a branch, such as Video, changes no layout here but has still advanced the
    // counter.
    default:
      return;
  }
}

void KoxChatBoxViewController::animate(const std::function<void()>& changes,
                                       std::function<void(KoxChatBoxViewController&)> then) {
  std::function<void(bool)> completion;
  // Without a follow-up step the completion stays empty. With one, it gets the controller as an
  // argument instead of capturing this, so it can run only on a live object.
  if (then) {
    // The animator runs completions after the controller may have gone with its screen.
    completion = [weak = weakBox(), then = std::move(then)](bool) {
      if (auto box = weak.lock()) then(*box);
    };
  }
  platform::View::animate(kAnimation, changes, std::move(completion));
}

void KoxChatBoxViewController::toVoice(std::int64_t from) {
  animate(
      [this, from] {
        chatBox()->resumeTextHeight(true);
        // The height report is skipped when the layout already fits: coming from the keyboard
        // status, with no keyboard up and a low text view. The height is cut to an integer first,
        // so 56.9 counts as 56 and is skipped, while 57 is reported.
        const bool keyboardAlreadyDown =
            from == NoxChatBoxStatusKeyboard && keyboardFrame_.height() <= 0;
        if (keyboardAlreadyDown &&
            static_cast<int>(chatBox()->textView()->frame().height()) <= 56) {
          boxLog(__LINE__, "nothing to do");
          return;
        }
        // The bar counts at its plain height here, whatever the text view measures, plus the inset
        // at the bottom of tall screens.
        reportHeight(kBarHeight + bottomInset());
      },
      [](KoxChatBoxViewController& box) { box.removeHiddenBoards(); });
}

void KoxChatBoxViewController::showBoard(platform::View* board, std::int64_t from,
                                         bool reportAfterSwitch) {
  // Placed before any animation starts, so the board is already in the tree under the bar when the
  // height changes.
  placeBoard(board);
  // From voice or keyboard no board was open, so the area has to grow by a board's height. From
  // the other board that space is already there, and the two only trade places.
  if (from == NoxChatBoxStatusVoice || from == NoxChatBoxStatusKeyboard) {
    animate([this] { reportHeight(getTextviewHeight() + kBoardHeight); });
    return;
  }
  // From the other board: this one moves in and the other goes.
  animate([this] { moveBoardsToBarBottom(); },
          [](KoxChatBoxViewController& box) { box.removeHiddenBoards(); });
  // The caller decides whether the swap also reports a height. toFace leaves it out when coming
  // from the more board, as both boards have the same height; toMore asks for it.
  if (reportAfterSwitch) animate([this] { reportHeight(getTextviewHeight() + kBoardHeight); });
}

void KoxChatBoxViewController::toFace(std::int64_t from) {
  QEmotionBoardView* board = chatBoxFaceView();
  // Only the switch from voice needs the special path below. Other sources go through showBoard,
  // with the report left out when the more board was open.
  if (from != NoxChatBoxStatusVoice) return showBoard(board, from, from != NoxChatBoxStatusMore);
  // The text height is resumed before the board is placed, because placeBoard reads the bar's
  // bottom edge and would otherwise use the edge from before.
  chatBox()->resumeTextHeight(false);
  placeBoard(board);
  animate([this] {
    if (!delegate_) return;
    // This switch passes the bar's bottom edge and the board's height, inset included, as two
    // values, where showBoard reports a single sum without the inset.
    delegate_->chatBoxViewControllerDidChangeChatBoxFaceTextViewHeight(
        *this, chatBox()->frame().bottom(), kBoardHeight + bottomInset());
  });
}

void KoxChatBoxViewController::toMore(std::int64_t from) {
  if (from == NoxChatBoxStatusVoice) {
    platform::TextView* tv = chatBox()->textView();
    // Measures how tall the whole text would be at the current width, with the height left
    // practically unlimited.
    const double fit =
        tv->sizeThatFits(QSizeF(tv->frame().width(), std::numeric_limits<float>::max())).height();
    // The measured height is cut to an integer, so 40.9 does not switch the editing mode and 41
    // does. This comes before showBoard because the board is placed against the bar's bottom edge.
    if (static_cast<int>(fit) >= 41) chatBox()->switchTextEditing();
  }
  showBoard(chatBoxMoreView(), from, true);
}

void KoxChatBoxViewController::toKeyboard() {
  chatBox()->resumeTextHeight(false);
  // Captured after chatBoxChangeStatusForm has raised the counter, so it names this very switch.
  const std::uint64_t generation = switchGeneration_;
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // The report waits for one animation length and reads keyboardFrame_ only then, so a frame
  // announced by the keyboard in the meantime is counted. The weak pointer is tested before the
  // bare this is touched.
  platform::MainQueue::current().postAfter(kAnimation, [weak, this, generation] {
    if (weak.expired()) return;
    // A later switch owns the layout now: its boards stay and its height stands.
    if (generation == switchGeneration_) {
      reportHeight(getTextviewHeight() + keyboardFrame_.height());
    }
    removeHiddenBoards();
  });
}

// --- Keyboard ---------------------------------------------------------------------------------

void KoxChatBoxViewController::keyboardFrameWillChange(const platform::Notification& n) {
  const auto it = n.userInfo.find(std::string(platform::kUIKeyboardFrameEndUserInfoKey));
  // Cleared first, so a notification without a usable frame counts as a keyboard of height zero
  // instead of keeping the previous one. The frame is stored before the early returns below, and
  // later height sums use it even when nothing is reported now.
  keyboardFrame_ = QRectF();
  if (it != n.userInfo.end()) {
    if (const QRectF* r = it->second.get<QRectF>()) keyboardFrame_ = *r;
  }
  const NoxChatBoxStatus s = chatBox()->status();
  // In keyboard status a frame no taller than a board is stored but not reported from here;
  // toKeyboard's delayed report reads the stored value. A taller frame goes on and is reported at
  // once.
  if (s == NoxChatBoxStatusKeyboard && keyboardFrame_.height() <= kBoardHeight) return;
  // While a board is open it sets the height, so keyboard movements must not resize the area.
  if (s == NoxChatBoxStatusFace || s == NoxChatBoxStatusMore) return;
  if (!delegate_) return;
  reportHeight(getTextviewHeight() + keyboardFrame_.height());
  // The status follows the report, and only then are boards removed, since removeHiddenBoards
  // decides by the status it finds.
  chatBox()->setStatus(NoxChatBoxStatusKeyboard);
  removeHiddenBoards();
}

void KoxChatBoxViewController::keyboardWillHide(const platform::Notification&) {
  const NoxChatBoxStatus s = chatBox()->status();
  // A keyboard that goes down because a board takes its place must not shrink the area, so an open
  // board ends the handling here.
  if (s == NoxChatBoxStatusFace || s == NoxChatBoxStatusMore) return;
  // Reset before the report so that later sums, such as those on a text height change, no longer
  // include the keyboard.
  keyboardFrame_ = QRectF();
  if (!delegate_) return;
  reportHeight(getTextviewHeight());
  chatBox()->setStatus(NoxChatBoxStatusKeyboard);
}

// --- Lowering ---------------------------------------------------------------------------------

bool KoxChatBoxViewController::resignFirstResponder() {
  NoxChatBox* bar = chatBox();
  const NoxChatBoxStatus s = bar->status();
  // Taken before the bar gives up focus, so a status change from that point on makes the
  // completion's settling step a no-op.
  const std::uint64_t generation = switchGeneration_;
  // Lowering depends on what is up. The video board is removed and its manager closed, voice has
  // nothing to lower, and the rest give up focus and shrink to the bar. Without a delegate no
  // height is reported and no status is settled.
  if (s == NoxChatBoxStatusVideo) {
    if (delegate_) {
      animate([this] { reportHeight(getTextviewHeight()); },
              [generation](KoxChatBoxViewController& box) {
                // The view is removed and its pointer cleared before the video manager exits, and
                // the null check covers a second lowering that finds it already gone.
                if (box.videoView_) box.videoView_->removeFromSuperview();
                box.videoView_ = nullptr;
                box.settleKeyboardState(generation);
                NoxVideoManager::shareManager().exit();
              });
    }
  } else if (s != NoxChatBoxStatusVoice) {
    bar->resignFirstResponder();
    if (delegate_) {
      animate([this] { reportHeight(getTextviewHeight()); },
              [generation](KoxChatBoxViewController& box) {
                box.settleKeyboardState(generation);
                // Runs after the status has settled to Keyboard, which is what makes both boards
                // count as hidden. If a newer switch won, the board it opened stays.
                box.removeHiddenBoards();
              });
    }
  }
  return ViewController::resignFirstResponder();
}

// --- Bar hand-offs ----------------------------------------------------------------------------

void KoxChatBoxViewController::chatBoxSendTextMessage(NoxChatBox&, const QString& text) {
  if (delegate_) delegate_->chatBoxViewControllerSendTextMessage(*this, text.toStdString());
}

void KoxChatBoxViewController::chatBoxSendGifImageMessage(NoxChatBox&, const QString& name) {
  const auto path =
      platform::ResourceBundle::main().resolve("OvraClient.bundle/" + name.toStdString(), "gif");
  // An unresolved name gives an empty path, and the file is then not opened. The delegate is still
  // called, with an image made from no data and an empty path, so it has to cope with both.
  const std::string file = path ? path->string() : std::string();
  QByteArray data;
  if (QFile f(QString::fromStdString(file)); !file.empty() && f.open(QIODevice::ReadOnly)) {
    data = f.readAll();
  }
  if (delegate_) {
    delegate_->chatBoxViewControllerSendGifImageMessage(*this, platform::Image::fromData(data),
                                                        file);
  }
}

void KoxChatBoxViewController::chatBoxChangeChatBoxHeight(NoxChatBox& bar, double height) {
  moveBoardsToBarBottom();
  // A board already closed would show in the bottom inset band under a resting bar.
  removeHiddenBoards();
  // What lies under the bar depends on the status: the face board's fixed height, or else the last
  // stored keyboard frame, which is zero when no keyboard is up.
  const double extra =
      bar.status() == NoxChatBoxStatusFace ? kBoardHeight : keyboardFrame_.height();
  reportHeight(throughFloat(height + extra));
}

void KoxChatBoxViewController::chatBoxChangeChatBoxTextViewHeight(NoxChatBox& bar, double height) {
  // The bar gets its new height first, because moveBoardsToBarBottom reads its bottom edge.
  QRectF f = bar.frame();
  f.setHeight(height);
  bar.setFrame(f);
  moveBoardsToBarBottom();
  boxLog(__LINE__, "self.chatBox.status = " + std::to_string(bar.status()));
  // With a height of 60 and a keyboard of 300 the total is 360. With the face board open it is 60
  // + kBoardHeight, plus 34 on a tall screen; the inset is not added in the keyboard case.
  const double total = bar.status() == NoxChatBoxStatusFace ? height + kBoardHeight + bottomInset()
                                                            : height + keyboardFrame_.height();
  if (delegate_) {
    delegate_->chatBoxViewControllerDidChangeChatBoxTextViewHeight(*this, throughFloat(total));
  }
}

void KoxChatBoxViewController::chatBoxChangeChatBoxAlert(
    NoxChatBox&, std::shared_ptr<platform::ViewController> alert, bool cancel) {
  // One callback serves both directions: cancel false shows the given alert, cancel true closes
  // whatever this controller is presenting and ignores the alert argument. A null alert, or
  // nothing on show, is passed over.
  if (!cancel) {
    if (alert) presentViewController(alert, true);
    return;
  }
  if (presentedViewController()) dismissViewController(true);
}

void KoxChatBoxViewController::chatBoxInputATSymbol(NoxChatBox&, const QString& text,
                                                    platform::TextRange range) {
  if (delegate_) delegate_->chatBoxViewControllerInputATSymbol(*this, text.toStdString(), range);
}

void KoxChatBoxViewController::chatBoxDeleteATSymbol(NoxChatBox&, const QString& text,
                                                     platform::TextRange range) {
  if (delegate_) delegate_->chatBoxViewControllerDeleteATSymbol(*this, text.toStdString(), range);
}

// --- Voice ------------------------------------------------------------------------------------

void KoxChatBoxViewController::chatBoxDidStartRecordingVoice(NoxChatBox&) {
  // The name is kept as a member because stopping and cancelling need it to find the same
  // recording file.
  recordName_ = currentRecordFileName();
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  NoxRecordManager::shareManager().startRecordingWithFileName(
      recordName_, [weak, this](const std::optional<NoxRecordError>& error) {
        // The recorder may answer after the chat screen has closed, so the weak pointer is tested
        // before the bare this is used. The delegate hears of a start only when the recorder gave
        // no error.
        if (weak.expired()) return;
        if (error) {
          showStartError(*error);
          return;
        }
        if (delegate_) delegate_->voiceDidStartRecording();
      });
}

void KoxChatBoxViewController::showStartError(const NoxRecordError& error) {
  // The delegate is told first and for any error, so its recording display ends even when no
  // message follows. The message text is the error's domain, and an empty one shows nothing.
  if (delegate_) delegate_->voiceDidCancelRecording();
  // The permission refusal has its own alert; every other failure says why here.
  if (error.code == NoxRecordManager::kNoPermissionCode || error.domain.empty()) return;
  kit::toast::show(QString::fromStdString(error.domain), nullptr, platform::Hud::kDefaultDuration);
}

void KoxChatBoxViewController::chatBoxDidStopRecordingVoice(NoxChatBox&) {
  std::weak_ptr<platform::ViewController> weak = weak_from_this();
  // Copied, because recordName_ is overwritten as soon as another recording starts, and the
  // removal posted below must still mean this one.
  const std::string name = recordName_;
  NoxRecordManager::shareManager().stopRecordingWithCompletion(
      [weak, this, name](const std::optional<std::string>& result) {
        if (weak.expired()) return;
        // The result has three forms: none when the recording broke off, the kShortRecord marker
        // when it was too short, and otherwise the value that is sent as the voice message.
        if (!result) {
          // The recording broke off: nothing to send, and the HUD must not stay up, unless it
          // now shows a recording started since.
          if (delegate_ && !NoxRecordManager::shareManager().isRecordingNow())
            delegate_->voiceDidCancelRecording();
          return;
        }
        if (*result == NoxRecordManager::kShortRecord) {
          if (delegate_) delegate_->voiceRecordSoShort();
          // The recorder calls this from inside its stop, which still needs its recorder.
          platform::MainQueue::current().post(
              [name] { NoxRecordManager::shareManager().removeCurrentRecordFile(name); });
          return;
        }
        if (delegate_) delegate_->chatBoxViewControllerSendVoiceMessage(*this, *result);
      });
}

void KoxChatBoxViewController::chatBoxDidCancelRecordingVoice(NoxChatBox&) {
  if (delegate_) delegate_->voiceDidCancelRecording();
  // Uses the name stored when recording started; the delegate has been told before the file goes.
  NoxRecordManager::shareManager().removeCurrentRecordFile(recordName_);
}

void KoxChatBoxViewController::chatBoxDidDrag(bool inside) {
  if (delegate_) delegate_->voiceWillDragout(inside);
}

// --- Quick entries and boards -----------------------------------------------------------------

std::vector<NoxChatBarItemModel> KoxChatBoxViewController::NoxChatBoxBarDataSource() {
  std::vector<NoxChatBarItemModel> items;
  for (const std::string& title : barItemArray_) items.push_back(NoxChatBarItemModel{title});
  // Answering the bar also changes it: with at least one title the bar takes the quick entry
  // height. setBarItemArray relies on this side effect.
  if (!items.empty()) {
    NoxChatBox* bar = chatBox();
    QRectF f = bar->frame();
    f.setHeight(kQuickEntryBarHeight);
    bar->setFrame(f);
  }
  return items;
}

void KoxChatBoxViewController::NoxChatBoxBarWithItemDidselectedIndex(std::int64_t index) {
  if (delegate_) delegate_->chatBoxDidClickBarItemViewController(*this, index);
}

void KoxChatBoxViewController::chatBoxMoreViewDidSelectItem(NoxChatBoxMoreView&,
                                                            NoxChatBoxMoreViewItem* item,
                                                            const QString&) {
  if (!item) return;
  // The type was copied from the board model in viewWillAppear. Types 0 and 1 are handled here, 2
  // to 4 go to delegate calls of their own with the item's index, and any other type hands over
  // the item itself, so new types need no change here.
  switch (item->itemType()) {
    case OvraKitExtendBoardItemModel::Type(0):
      return presentPhotoPicker();
    case OvraKitExtendBoardItemModel::Type(1):
      return presentCamera();
    case OvraKitExtendBoardItemModel::Type(2):
      if (delegate_) delegate_->chatBoxViewControllerSenderFile(*this, item->index());
      return;
    case OvraKitExtendBoardItemModel::Type(3):
      if (delegate_) delegate_->chatBoxViewControllerZhuanRenGong(*this, item->index());
      return;
    case OvraKitExtendBoardItemModel::Type(4):
      // The input area is lowered before the delegate hears of the closing, so that its height
      // report comes first or is at least already under way.
      resignFirstResponder();
      if (delegate_) delegate_->chatBoxViewControllerCloseChat(*this, item->index());
      return;
    default:
      if (delegate_) delegate_->chatBoxViewControllerItem(*this, *item);
  }
}

void KoxChatBoxViewController::emotionViewDidSelectEmotion(QEmotionBoardView&,
                                                           const QEmotion& emotion, int) {
  // The choice goes out as a notification and not as a call to the bar. The identifier is the face
  // name set in chatBoxFaceView, so the record names the same face as the catalogue.
  YodEmotion record;
  record.face_name = emotion.identifier.toStdString();
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidSelectNotification, {},
                                                     {{std::string(HuvSelectEmotionKey), record}});
}

void KoxChatBoxViewController::emotionViewDidSelectDeleteButton(QEmotionBoardView&) {
  // Carries no payload: which text is deleted is left to whoever listens.
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidDeleteNotification);
}

void KoxChatBoxViewController::emotionViewDidSelectSendButton(QEmotionBoardView&) {
  platform::NotificationCenter::defaultCenter().post(HuvEmotionDidSendNotification);
}

namespace {

// Base name of a path or file address, refused when it cannot be a file name of its own.
std::string safeBaseName(const std::string& pathOrUrl) {
  const std::string name = std::filesystem::path(pathOrUrl).stem().string();
  // Checked with ".jpg" attached because callers build the thumbnail's file name that way. An
  // empty return means refused, and callers must then save nothing under it.
  if (name.empty() || !platform::safePathComponent(name + ".jpg")) return std::string();
  return name;
}

}  // namespace

void KoxChatBoxViewController::routerEvent(const std::string& name,
                                           const platform::AnyMap& userInfo) {
  // Exit and finish both lower the input area; only finish goes on to send the video.
  if (name == HuvRouterEventVideoRecordExit || name == HuvRouterEventVideoRecordFinish) {
    resignFirstResponder();
  }
  if (name != HuvRouterEventVideoRecordFinish) return;
  // A finished recording is sent, not dropped with the board.
  const auto it = userInfo.find(std::string(VideoPathKey));
  // A missing path entry falls back to an empty string, which ends the method below without
  // sending.
  const std::string path =
      it == userInfo.end() ? std::string() : it->second.valueOr<std::string>(std::string());
  const std::string base = path.empty() ? std::string() : safeBaseName(path);
  if (base.empty() || !delegate_) return;
  // The event brings no picture, so the thumbnail is made from a frame of the video and named
  // after it: "clip.mov" gets "clip.jpg". The duration is passed as 0 because only the path is
  // read from the event.
  const std::string thumbnailPath = NoxMediaManager::sharedManager().saveVideoImage(
      kit::imageext::simpleImage(kit::imageext::videoFramerateWithPath(path)), base + ".jpg");
  delegate_->chatBoxViewControllerSendVideoMessage(*this, path, 0, thumbnailPath);
}

// --- Photo, video and camera hand-offs --------------------------------------------------------

namespace {

std::string jpegType(const platform::Image& image, double quality) {
  // The image is encoded only to learn the type of the resulting bytes, which are then dropped. A
  // failed encoding gives an empty type.
  auto bytes = platform::media::ImageEncoder::jpeg(image, quality);
  return bytes ? kit::imageext::typeForImageData(*bytes) : std::string();
}

}  // namespace

std::weak_ptr<KoxChatBoxViewController> KoxChatBoxViewController::weakBox() {
  // If no shared_ptr owns the controller, lock() gives null, the cast keeps it null and the result
  // is an expired weak pointer, so callers' lock() checks fail cleanly instead of throwing.
  return std::static_pointer_cast<KoxChatBoxViewController>(weak_from_this().lock());
}

QString KoxChatBoxViewController::cameraPermissionTitle() {
  return KoxChatBoxCamera::permissionTitle();
}

void KoxChatBoxViewController::presentCamera() { KoxChatBoxCamera::present(*this); }

void KoxChatBoxViewController::openPhotoEditor(
    const platform::Image& image, std::function<void(const platform::Image&)> completion) {
  // The image is handed back unchanged and at once, so the completion has run by the time this
  // returns. An empty completion is allowed.
  if (completion) completion(image);
}

void KoxChatBoxViewController::cameraDidTakePhoto(const platform::Image& image) {
  if (image.isNull()) return;
  // The type is taken from the picture as it came, while the fitted copy is what gets saved and
  // sent.
  const std::string type = jpegType(image, 1.0);
  const platform::Image fitted = kit::imageext::simpleImage(image);
  const std::string path =
      NoxMediaManager::sharedManager().saveImage(fitted, kitUtils::getMsgUUID(), type);
  // An empty path means the picture was not stored, and then no message is sent.
  if (delegate_ && !path.empty()) {
    delegate_->chatBoxViewControllerSendImageMessage(*this, fitted, path);
  }
}

void KoxChatBoxViewController::cameraDidShootVideo(const std::string& videoUrl, double duration,
                                                   const platform::Image& thumbnail) {
  // The video keeps its own address; only the thumbnail needs a name, derived from the video's so
  // the two can be matched. A refused name drops the video.
  const std::string name = safeBaseName(videoUrl);
  if (name.empty()) return;
  const std::string thumbnailPath = NoxMediaManager::sharedManager().saveVideoImage(
      kit::imageext::simpleImage(thumbnail), name + ".jpg");
  if (delegate_) {
    delegate_->chatBoxViewControllerSendVideoMessage(*this, videoUrl, duration, thumbnailPath);
  }
}

void KoxChatBoxViewController::photoPickerDidFinishPickingPhotos(
    const std::vector<PickedPhoto>& photos, bool isSelectOriginalPhoto) {
  auto& store = NoxMediaManager::sharedManager();
  std::weak_ptr<KoxChatBoxViewController> weak = weakBox();
  // Photos are handled one by one, and an unusable one is skipped without stopping the rest.
  for (const auto& photo : photos) {
    if (isSelectOriginalPhoto) {
      const std::string name = safeBaseName(photo.originalPhotoPath);
      if (name.empty() || photo.fullImage.isNull()) continue;
      if (!photo.image.isNull()) {
        // For an original photo the display image is stored beside it as a small version:
        // "IMG_1.png" gives "IMG_1_small". A missing display image skips only this step.
        store.saveImage(photo.image, name + "_small", jpegType(photo.image, 0.5));
      }
      // The original's own path is sent and the image is not saved again, unlike the branch below.
      openPhotoEditor(photo.fullImage,
                      [weak, path = photo.originalPhotoPath](const platform::Image& edited) {
                        auto box = weak.lock();
                        if (box && box->delegate_) {
                          box->delegate_->chatBoxViewControllerSendImageMessage(*box, edited, path);
                        }
                      });
      continue;
    }
    if (photo.image.isNull()) continue;
    // A photo that is not an original has no path yet, so it is saved under a fresh message id,
    // and that new path is what is sent. If the save gives no path, nothing is sent.
    openPhotoEditor(photo.image, [weak](const platform::Image& edited) {
      auto box = weak.lock();
      if (!box || edited.isNull()) return;
      const std::string path = NoxMediaManager::sharedManager().saveImage(
          edited, kitUtils::getMsgUUID(), jpegType(edited, 1.0));
      if (box->delegate_ && !path.empty()) {
        box->delegate_->chatBoxViewControllerSendImageMessage(*box, edited, path);
      }
    });
  }
}

void KoxChatBoxViewController::photoPickerDidFinishPickingVideo(const platform::Image& cover,
                                                                const std::string& videoUrl,
                                                                double duration) {
  // True only when the text begins with the prefix, not when it appears further on.
  const bool fileUrl = videoUrl.rfind("file://", 0) == 0;
  // Only file addresses and absolute paths are accepted. An empty address, which the picker
  // hand-off passes when it got no file, also ends here with the notice; it is tested before
  // front(), which needs at least one character.
  if (!fileUrl && (videoUrl.empty() || videoUrl.front() != '/')) {
    platform::Hud::showText(QStringLiteral("不支持当前媒体类型"));
    return;
  }
  const std::string path = fileUrl ? videoUrl.substr(7) : videoUrl;
  const std::string name = safeBaseName(path);
  if (name.empty()) return;
  const std::string thumbnailPath = NoxMediaManager::sharedManager().saveVideoImage(
      kit::imageext::simpleImage(cover), name + ".jpg");
  if (delegate_) {
    delegate_->chatBoxViewControllerSendVideoMessage(*this, path, duration, thumbnailPath);
  }
}

// --- The photo and video picker --------------------------------------------------------------

platform::media::PhotoLibrary& KoxChatBoxViewController::photoLibrary() {
  return platform::media::PhotoLibrary::shared();
}

PhotoPickerSettings KoxChatBoxViewController::photoPickerSettings() {
  PhotoPickerSettings settings;
  settings.maxImagesCount = 9;
  settings.columnNumber = 4;
  // The host's colours replace the picker's defaults only where they are set.
  if (auto info = OvraKitCustomInfo::shareCustomInfo()) {
    if (info->imagePicker_barItemTextColor) {
      settings.barItemTextColor = *info->imagePicker_barItemTextColor;
    }
    if (info->imagePicker_naviBgColor) settings.naviBgColor = *info->imagePicker_naviBgColor;
  }
  settings.iconThemeColor = QColor::fromRgbF(67 / 255.0, 133 / 255.0, 1.0, 1.0);
  settings.showPhotoCannotSelectLayer = true;
  settings.cannotSelectLayerColor = QColor::fromRgbF(1, 1, 1, 0.8);
  settings.allowPickingVideo = true;
  settings.allowPickingImage = true;
  settings.allowPickingOriginalPhoto = true;
  settings.allowPickingGif = false;
  settings.allowPickingMultipleVideo = false;
  settings.videoMaximumDuration = 90;
  settings.sortAscendingByModificationDate = true;
  settings.showSelectBtn = false;
  settings.allowCrop = false;
  settings.showSelectedIndex = true;
  return settings;
}

PhotoPickerController* KoxChatBoxViewController::presentedPhotoPicker() const {
  // The temporary shared_ptr ends with this statement, so the pointer does not keep the picker
  // alive. It is null once the picker is gone and should not be stored.
  return picker_.lock().get();
}

void KoxChatBoxViewController::presentPhotoPicker() {
  std::weak_ptr<KoxChatBoxViewController> weak = weakBox();
  // Opening waits for the next turn of the main queue, so the front controller is looked up then
  // and not while the tap is still being handled. A chat screen closed by that time opens nothing.
  platform::MainQueue::current().post([weak] {
    auto box = weak.lock();
    if (!box) return;
    platform::ViewController* front = kitUtils::Vog_GetController();
    if (!front) return;
    auto picker =
        std::make_shared<PhotoPickerController>(photoPickerSettings(), box->photoLibrary());
    picker->setPickerDelegate(box);
    picker->setModalPresentationStyle(platform::ModalPresentationStyle::FullScreen);
    // Remembered only when presenting worked, and only weakly, so the controller never prolongs
    // the picker's life.
    if (front->presentViewController(picker, true)) box->picker_ = picker;
  });
}

void KoxChatBoxViewController::imagePickerDidFinishPickingPhotos(
    PhotoPickerController& picker, const std::vector<platform::Image>& photos,
    const std::vector<platform::media::PhotoAsset>& assets, bool isSelectOriginalPhoto) {
  if (!isSelectOriginalPhoto) {
    std::vector<PickedPhoto> picked;
    for (const auto& image : photos) {
      // Only the display image is filled in; the full image and path stay empty because the branch
      // for non-originals does not read them.
      if (!image.isNull()) picked.push_back({image, platform::Image(), std::string()});
    }
    photoPickerDidFinishPickingPhotos(picked, false);
  } else {
    std::weak_ptr<KoxChatBoxViewController> weak = weakBox();
    for (std::size_t i = 0; i < assets.size(); ++i) {
      // The two lists are matched by index, and photos may be the shorter. With 3 assets and 2
      // photos the third gets a null display image, so its small version is left out but the
      // original is still sent.
      const platform::Image display = i < photos.size() ? photos[i] : platform::Image();
      picker.imageService().originalPhoto(
          assets[i], [weak, display](const platform::Image& image, const platform::AnyMap& info,
                                     bool degraded) {
            auto box = weak.lock();
            // The service may first deliver a reduced preview, which is ignored; only the full
            // picture goes on. Each original is sent when its own fetch ends, so messages can
            // leave in another order than the selection.
            if (!box || degraded) return;
            const auto it = info.find(PhotoPickerImageService::kOriginalPhotoPathKey);
            std::string path;
            if (it != info.end()) path = it->second.valueOr<std::string>(std::string());
            box->photoPickerDidFinishPickingPhotos({{display, image, path}}, true);
          });
    }
  }
  // The full-size fetches finish on their own after the picker is gone.
  picker.dismissViewController(true);
}

void KoxChatBoxViewController::imagePickerDidFinishPickingVideo(
    PhotoPickerController& picker, const platform::Image& cover,
    const platform::media::PhotoAsset& asset) {
  auto file = picker.imageService().videoFile(asset);
  photoPickerDidFinishPickingVideo(cover, file.empty() ? std::string() : "file://" + file,
                                   asset.duration);
  // Nothing is left to do on the picker once its video is handed over.
  picker.dismissViewController(true);
}

void KoxChatBoxViewController::imagePickerDidCancel(PhotoPickerController& picker) {
  picker.dismissViewController(true);
}

}  // namespace ovra
