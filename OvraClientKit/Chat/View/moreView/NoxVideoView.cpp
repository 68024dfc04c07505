/*
 * Runs a press-and-hold video recorder: pressing near the record circle starts a recording,
 * releasing finishes it, and releasing higher up cancels it. Touch handlers drive the recording
 * steps, which start and stop the shared NoxVideoManager and show or hide the circle, prompt and
 * time line. A timer ends a recording that reaches the limit. Results come back through a
 * callback, and a finished video or an exit leaves as a router event. Two flags keep the order:
 * one marks a press that is recording, the other a stop whose answer is still awaited.
 */
#include "OvraClientKit/Chat/View/moreView/NoxVideoView.h"

#include <QPointer>
#include <filesystem>
#include <system_error>

#include "OvraClientKit/Category/KoxShowError.h"
#include "OvraClientKit/Category/StringExtension.h"
#include "OvraClientKit/Chat/Model/NoxMessageConst.h"
#include "OvraClientKit/Chat/Tool/NoxVideoManager.h"
#include "platform/foundation/MainQueue.h"
#include "platform/media/capture/CapturePreviewView.h"
#include "platform/ui/Button.h"
#include "platform/ui/FontAliases.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenProfile.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

namespace ovra {

namespace {
const QColor kGreen(0, 255, 0);
const QColor kRed(255, 0, 0);

// One limit serves the timer, the shrinking time line and the length check on release, so the
// three stay in step.
platform::Duration limit() { return platform::durationFromSeconds(NoxVideoView::kLimitSeconds); }

QFont systemFont(double size) {
  return platform::FontAliases::shared().font("PingFangSC-Regular", size);
}
}  // namespace

NoxVideoView::NoxVideoView(const QRectF& frame) : View(frame) {
  setBackgroundColor(Qt::black);
  setupUIwithFrame(frame);
}

NoxVideoView::~NoxVideoView() = default;

platform::View* NoxVideoView::videoLayerView() {
  if (!videoLayerView_) {
    videoLayerView_ = addSubview(std::make_unique<platform::View>());
    videoLayerView_->setBackgroundColor(Qt::black);
    videoLayerView_->setTag(kVideoLayerTag);
  }
  return videoLayerView_;
}

platform::Label* NoxVideoView::recordBtn() {
  if (!recordBtn_) {
    // The top edge sits 154 above the bottom: in a view 667 high that is y = 513. Only the height
    // matters here, as setupUIwithFrame centres the circle horizontally.
    recordBtn_ = addSubview(
        std::make_unique<platform::Label>(QRectF(0, bounds().height() - 20 - 70 - 64, 70, 70)));
    recordBtn_->setCornerRadius(35);
    recordBtn_->setClipsToBounds(true);
    recordBtn_->setBorderWidth(2);
    recordBtn_->setBorderColor(kGreen);
    // The circle takes no touches itself, so a press on it reaches this view's touch handlers.
    recordBtn_->setUserInteractionEnabled(false);
  }
  return recordBtn_;
}

platform::Label* NoxVideoView::promptLabel() {
  if (!promptLabel_) {
    promptLabel_ = addSubview(std::make_unique<platform::Label>());
    promptLabel_->setFont(systemFont(15));
    promptLabel_->setUserInteractionEnabled(false);
  }
  return promptLabel_;
}

platform::View* NoxVideoView::timeLine() {
  if (!timeLine_) {
    timeLine_ = addSubview(std::make_unique<platform::View>());
    timeLine_->setBackgroundColor(kGreen);
    timeLine_->setUserInteractionEnabled(false);
  }
  return timeLine_;
}

void NoxVideoView::setupUIwithFrame(const QRectF& frame) {
  platform::Label* record = recordBtn();
  // Must come before the cancel button and the video layer, which are both placed from the
  // circle's frame.
  record->setCenter(QPointF(frame.width() / 2, record->center().y()));

  cancelButton_ = addSubview(std::make_unique<platform::Button>(
      QRectF(frame.width() - 50 - 40, record->center().y() - 20, 40, 40)));
  cancelButton_->setTitle("取消");
  cancelButton_->setTitleFont(systemFont(16));
  cancelButton_->setTitleColor(Qt::white);
  // The button and the tap below are this view's own subviews' work: they end with it.
  cancelButton_->addTarget(platform::kControlEventTouchUpInside,
                           [this](platform::Control&) { exit(); });

  platform::View* layer = videoLayerView();
  // Ends 20 above the circle: with the circle's top at 513 the layer runs from 10 for 483, down to
  // 493.
  layer->setFrame(QRectF(0, 10, platform::ScreenProfile::main().size().width(),
                         record->frame().top() - 20 - 10));
  auto loading = std::make_unique<platform::Label>(layer->bounds());
  loading->setTag(kLoadingLabelTag);
  loading->setText("正在加载...");
  loading->setTextColor(Qt::white);
  loading->setTextAlignment(platform::TextAlignment::Center);
  loading->setAutoresizingMask(platform::kAutoresizingFlexibleWidth |
                               platform::kAutoresizingFlexibleHeight);
  layer->addSubview(std::move(loading));
  layer->addGestureRecognizer(
      std::make_unique<platform::TapGestureRecognizer>([this] { singleTap(); }));
}

void NoxVideoView::exit() {
  // The timer goes first, so that recordTimeOver cannot fire after the manager has been told to
  // exit.
  destroyTimer();
  NoxVideoManager::shareManager().exit();
  routerEvent(std::string(HuvRouterEventVideoRecordExit), {});
}

// --- Touches ------------------------------------------------------------------------------------

bool NoxVideoView::touchInButtonWithPoint(QPointF point) {
  // The target is wider than the circle, by 80 on the left and 50 on the right, but no taller. In
  // a view 375 wide the circle spans 152.5 to 222.5, so presses from 72.5 to 272.5 count.
  const QRectF r = recordBtn()->frame();
  return point.x() >= r.left() - 80 && point.x() <= r.right() + 50 && point.y() >= r.top() &&
         point.y() <= r.bottom();
}

bool NoxVideoView::isMoveToTop(QPointF point) {
  // The 10-point slack keeps a small slip of the finger from cancelling: with the circle's top at
  // 513, the point must be above y = 503.
  return point.y() < recordBtn()->frame().top() - 10;
}

void NoxVideoView::touchesBegan(const Touches& touches, const platform::TouchEvent&) {
  if (touches.empty()) return;
  const QPointF point = touches.front()->locationInView(this);
  if (!touchInButtonWithPoint(point)) return;
  // The last video is still being finished: a new recording would take its place.
  if (awaitingVideo_) return;
  recording_ = true;
  // Has to run before the prompt is set up, because it gives the time line the frame from which
  // the prompt is placed.
  recordVideoStarted();
  setTimeLineAndPromptView();
  promptStatuesChanged(true);
}

void NoxVideoView::touchesMoved(const Touches& touches, const platform::TouchEvent&) {
  if (touches.empty() || !recording_) return;
  // The prompt follows the finger both ways, so sliding back down returns to the first text.
  // Nothing is cancelled until the release.
  promptStatuesChanged(!isMoveToTop(touches.front()->locationInView(this)));
}

void NoxVideoView::touchesEnded(const Touches& touches, const platform::TouchEvent&) {
  // A release with no recording under way has nothing to finish or cancel.
  if (touches.empty() || !recording_) return;
  // Cleared before either branch, so further moves or releases of this press are ignored.
  recording_ = false;
  if (isMoveToTop(touches.front()->locationInView(this))) {
    recordVideoCanceled();
  } else {
    recordVideoFinished();
  }
}

// --- Prompt -------------------------------------------------------------------------------------

void NoxVideoView::promptStatuesChanged(bool up) {
  platform::Label* prompt = promptLabel();
  prompt->setText(up ? kPromptUp : kPromptRelease);
  prompt->setTextColor(up ? kGreen : kRed);
  // The two texts differ in length, so the centre is saved and put back to keep the prompt from
  // shifting as it is resized.
  const QPointF centre = prompt->center();
  prompt->sizeToFit();
  prompt->setCenter(centre);
}

void NoxVideoView::setTimeLineAndPromptView() {
  platform::Label* prompt = promptLabel();
  prompt->setText(kPromptUp);
  prompt->sizeToFit();
  QRectF f = prompt->frame();
  // Puts the prompt's bottom 40 above that of the time line: with the line's bottom at 494, the
  // prompt ends at 454.
  f.moveBottom(timeLine()->frame().bottom() - 40);
  prompt->setFrame(f);
  prompt->setCenter(QPointF(bounds().width() / 2, prompt->center().y()));
  prompt->setTextColor(kGreen);
  prompt->setBackgroundColor(QColor());
}

// --- Recording ----------------------------------------------------------------------------------

void NoxVideoView::recordVideoStarted() {
  recordBtn()->setHidden(true);
  platform::View* line = timeLine();
  line->setFrame(QRectF(0, videoLayerView()->frame().bottom(),
                        platform::ScreenProfile::main().size().width(), 1));
  // Read from the same clock as endDate_, so the two can be subtracted on release.
  startDate_ = platform::MainQueue::current().now();
  endDate_.reset();
  line->setHidden(false);
  promptLabel()->setHidden(false);
  // The line closes in on its middle over the whole limit: from 375 wide to width 0 at x = 187.5.
  platform::View::animate(limit(), [line] {
    const QRectF f = line->frame();
    line->setFrame(QRectF(line->center().x(), f.top(), 0, 1));
  });
  recordTimer_ = platform::MainQueue::current().after(limit(), [this] { recordTimeOver(); });
  // Kept because a cancel later needs the same name to discard the recording.
  videoName_ = kit::stringext::currentName();
  NoxVideoManager::shareManager().startRecordingVideoWithFileName(videoName_);
}

// Shared by a release in time and by the timer running out. The callback may come after this view
// is gone, so it checks the guarded pointer before touching any member.
void NoxVideoView::stopAndReport() {
  QPointer<NoxVideoView> self(this);
  // Blocks new presses until the callback clears it.
  awaitingVideo_ = true;
  NoxVideoManager::shareManager().stopRecordingVideo(
      [this, self](const std::string& path, const std::string& error) {
        if (!self) return;
        awaitingVideo_ = false;
        // A path means success, whatever the error text says; the reason is shown just when there
        // is no path.
        if (!path.empty()) {
          routerEvent(std::string(HuvRouterEventVideoRecordFinish),
                      {{std::string(VideoPathKey), path}});
          return;
        }
        // No video came: the record area comes back for another try, with the reason.
        showRecordArea();
        if (!error.empty()) kit::showerror::kox_showMBErrorView(error);
      });
}

void NoxVideoView::showRecordArea() {
  timeLine()->setHidden(true);
  promptLabel()->setHidden(true);
  recordBtn()->setHidden(false);
}

// The release path for a finger still near the circle. The timer is cancelled before the stop, so
// recordTimeOver does not stop the same recording a second time.
void NoxVideoView::recordVideoFinished() {
  endDate_ = platform::MainQueue::current().now();
  destroyTimer();
  promptLabel()->setHidden(true);
  if (!startDate_ || *endDate_ - *startDate_ > limit()) return;
  recordBtn()->setHidden(true);
  timeLine()->setHidden(true);
  stopAndReport();
}

void NoxVideoView::recordTimeOver() {
  promptLabel()->setHidden(true);
  destroyTimer();
  // The press goes on, but its recording has ended: its release stops and cancels nothing.
  recording_ = false;
  stopAndReport();
}

// The manager is still asked to stop first; files are removed in its callback, once it has
// answered. New presses stay blocked until then.
void NoxVideoView::recordVideoCanceled() {
  destroyTimer();
  timeLine()->setHidden(true);
  timeLine_ = nullptr;
  recordBtn()->setHidden(true);
  promptLabel()->setHidden(true);
  QPointer<NoxVideoView> self(this);
  // Copied so that the callback can clean up by name even if the view no longer exists.
  const std::string name = videoName_;
  awaitingVideo_ = true;
  NoxVideoManager::shareManager().stopRecordingVideo(
      [self, name](const std::string& path, const std::string&) {
        // A cancelled video leaves nothing behind: the converted copy goes with the
        // recording. Why no video came does not matter to a visitor who cancelled.
        std::error_code ignored;
        // With the error code argument a failed removal is reported there instead of thrown, and
        // it is ignored.
        if (!path.empty()) std::filesystem::remove(path, ignored);
        NoxVideoManager::shareManager().cancelRecordingVideoWithFileName(name);
        // Checked after the clean-up, so the files go even when the view has closed in the
        // meantime.
        if (!self) return;
        self->awaitingVideo_ = false;
        self->recordBtn()->setHidden(false);
      });
}

// Called from each way a recording can end, including by the timer's own handler after it has
// fired.
void NoxVideoView::destroyTimer() { recordTimer_.cancel(); }

}  // namespace ovra
