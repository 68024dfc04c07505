/*
 * Drives a play button, a progress bar and a length label from the one shared record manager. The
 * panel owns a playback while the manager has a player and names this panel as its delegate;
 * beginPlay, the progress ticks and the destructor test that before touching the player. A fresh
 * start registers the delegate, starts the file and then the timer, and the manager's finish or
 * failure call brings the panel back to its idle picture. File length is read separately on a
 * worker as soon as a path is set.
 */
#include "OvraClientKit/Chat/View/cell/NoxAudioView.h"

#include <QPointer>
#include <algorithm>

#include "OvraClientKit/Chat/Tool/NoxMessageHelper.h"
#include "OvraClientKit/Chat/Tool/NoxRecordManager.h"
#include "OvraClientKit/Chat/View/cell/NoxChatMessageBaseCell.h"
#include "platform/foundation/WorkerPool.h"
#include "platform/media/audio/AudioPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"

namespace ovra {
namespace {

constexpr const char* kPlayImage = "iconfont-kaishianniu";
constexpr const char* kPauseImage = "iconfont-zhanting";

}  // namespace

NoxAudioView::NoxAudioView(const QRectF& frame) : platform::View(frame) { setSubView(); }

NoxAudioView::~NoxAudioView() {
  auto& manager = NoxRecordManager::shareManager();
  if (ownsPlayback()) manager.stopPlayRecorder();
  // The delegate slot is given up even when no player exists, but only if it still names this
  // panel; another panel's registration stays.
  if (manager.playDelegate().get() == static_cast<NoxRecordManagerDelegate*>(this))
    manager.setPlayDelegate({});
}

void NoxAudioView::setSubView() {
  auto& fonts = platform::FontAliases::shared();
  iconView_ = addSubview(std::make_unique<platform::ImageView>());
  iconView_->setImage(NoxChatMessageBaseCell::bundleImage("iconfont-luyin"));
  nameLabel_ = addSubview(std::make_unique<platform::Label>());
  nameLabel_->setFont(fonts.systemFont(15));
  nameLabel_->setTextAlignment(platform::TextAlignment::Center);
  nameLabel_->setLineBreakMode(platform::LineBreakMode::TruncateMiddle);
  playButton_ = addSubview(std::make_unique<platform::Button>());
  playButton_->setBackgroundImage(NoxChatMessageBaseCell::bundleImage(kPlayImage));
  QPointer<NoxAudioView> self(this);
  playButton_->addTarget(platform::kControlEventTouchUpInside, [self](platform::Control& control) {
    if (auto* button = dynamic_cast<platform::Button*>(&control); self && button)
      self->beginPlay(*button);
  });
  progressView_ = addSubview(std::make_unique<platform::ProgressView>());
  progressView_->setProgressTintColor(QColor(13, 103, 135));
  endTimeLabel_ = addSubview(std::make_unique<platform::Label>());
  endTimeLabel_->setFont(fonts.systemFont(14));
  endTimeLabel_->setTextAlignment(platform::TextAlignment::Right);
  setNeedsLayout();
}

void NoxAudioView::setAudioName(const std::string& name) {
  audioName_ = name;
  nameLabel_->setText(QString::fromStdString(name));
}

// A playback this panel already owns goes on with the earlier file; the new path is used at the
// next fresh start. The label is emptied first so that the old length does not stand beside the
// new file.
void NoxAudioView::setAudioPath(const std::string& path) {
  audioPath_ = path;
  endTimeLabel_->setText(QString());
  // The length is read off the main queue and shown only for the path still set.
  QPointer<NoxAudioView> self(this);
  platform::runInBackground([path] { return NoxRecordManager::durationWithVideo(path); },
                            [self, path](std::uint64_t ms) {
                              if (!self || self->audioPath_ != path) return;
                              // Whole seconds, cut and not rounded: 3900 ms is shown as 3 seconds.
                              self->endTimeLabel_->setText(QString::fromStdString(
                                  NoxMessageHelper::timeDurationFormatter(ms / 1000)));
                            });
}

std::weak_ptr<NoxRecordManagerDelegate> NoxAudioView::weakDelegate() const {
  // Shares the count of lifetime_ but points at the panel. The weak pointer expires when the
  // panel's members go, and no holder of it can delete the panel.
  return std::shared_ptr<NoxRecordManagerDelegate>(lifetime_, const_cast<NoxAudioView*>(this));
}

bool NoxAudioView::ownsPlayback() const {
  auto& manager = NoxRecordManager::shareManager();
  // Compared as the delegate base, whose address within the panel can differ from that of the View
  // base.
  return manager.player() &&
         manager.playDelegate().get() == static_cast<const NoxRecordManagerDelegate*>(this);
}

void NoxAudioView::startTimer() {
  // Cancelled first so that a restart leaves one timer running, not two.
  timer_.cancel();
  QPointer<NoxAudioView> self(this);
  timer_ = platform::MainQueue::current().every(kProgressInterval, [self] {
    if (self) self->playProgress();
  });
}

void NoxAudioView::beginPlay(platform::Button& button) {
  auto& manager = NoxRecordManager::shareManager();
  // Another voice playing is not this panel's to pause: the panel starts its own.
  if (ownsPlayback()) {
    auto* player = manager.player();
    if (player->isPlaying()) {
      button.setBackgroundImage(NoxChatMessageBaseCell::bundleImage(kPlayImage));
      player->pause();
      timerInvalid();
    } else {
      button.setBackgroundImage(NoxChatMessageBaseCell::bundleImage(kPauseImage));
      player->play();
      // Brings the bar up to date now instead of at the first tick, 100 ms later.
      playProgress();
      startTimer();
    }
    return;
  }
  // Picture and delegate are set before the start because a failure may be reported from within
  // it: voiceDidPlayFinished then puts the play picture back, and setting the pause picture
  // afterwards would undo that.
  button.setBackgroundImage(NoxChatMessageBaseCell::bundleImage(kPauseImage));
  manager.setPlayDelegate(weakDelegate());
  manager.startPlayRecorder(audioPath_);
  // A file that cannot be played has already ended the playback through the delegate.
  if (ownsPlayback()) startTimer();
}

void NoxAudioView::playProgress() {
  if (!ownsPlayback()) return;
  auto* player = NoxRecordManager::shareManager().player();
  const double duration = player->duration();
  // 12 s into a 48 s clip gives 0.25; a duration of zero gives 0 instead of a division by zero.
  progressView_->setProgress(duration > 0 ? player->currentTime() / duration : 0);
}

void NoxAudioView::timerInvalid() { timer_.cancel(); }

void NoxAudioView::releaseTimer() {
  timer_.cancel();
  timer_ = platform::Timer();
}

// Also the path for failures. Ends the playback and gives up the delegate slot, so the next tap on
// the button is a fresh start; the bar keeps its last value.
void NoxAudioView::voiceDidPlayFinished() {
  timerInvalid();
  auto& manager = NoxRecordManager::shareManager();
  manager.stopPlayRecorder();
  manager.setPlayDelegate({});
  playButton_->setBackgroundImage(NoxChatMessageBaseCell::bundleImage(kPlayImage));
}

void NoxAudioView::voiceDidPlayFailed(const std::string&) { voiceDidPlayFinished(); }

// Stacks fixed sizes from the top; only the bar stretches. At a width of 375 the button ends at
// 75, the bar starts at 91 and is 259 wide, leaving 25 at the right. At 116 or less the bar's
// width is 0.
void NoxAudioView::layoutSubviews() {
  platform::View::layoutSubviews();
  const double w = bounds().width();
  const QRectF icon((w - 99) / 2, 105, 99, 143);
  iconView_->setFrame(icon);
  const QRectF name((w - 250) / 2, icon.bottom() + 27, 250, 20);
  nameLabel_->setFrame(name);
  const QRectF button(25, name.bottom() + 200, 50, 50);
  playButton_->setFrame(button);
  const double barX = button.right() + 16;
  const QRectF bar(barX, button.center().y() - 1, std::max(0.0, w - 25 - barX), 2);
  progressView_->setFrame(bar);
  endTimeLabel_->setFrame(QRectF(bar.right() - 100, bar.bottom() + 14, 100, 20));
}

}  // namespace ovra
