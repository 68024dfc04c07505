// A hold-to-record panel for short videos under the input bar: a black preview area, a round
// record area, a cancel button, a green time line that shrinks over the 20.5 s limit and a
// prompt to slide up to cancel. The in-board recorder does the recording; a finished video
// goes up the responder chain as HuvRouterEventVideoRecordFinish {VideoPathKey: path}, leaving
// as HuvRouterEventVideoRecordExit; when the recorder made no video, the record area comes
// back and the HUD says why. Whoever shows it attaches the recorder's preview to
// videoLayerView(). Owned by its superview; main queue only.
#pragma once

#include <QPointF>
#include <memory>
#include <optional>
#include <string>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
class Label;
}  // namespace ovra::platform

namespace ovra {

class NoxVideoView : public platform::View {
 public:
  static constexpr double kLimitSeconds = 20.5;
  static constexpr int kVideoLayerTag = 1000;
  static constexpr int kLoadingLabelTag = 1001;
  static constexpr const char* kPromptUp = "↑上移取消";
  static constexpr const char* kPromptRelease = "松开取消录制";

  explicit NoxVideoView(const QRectF& frame = QRectF());
  ~NoxVideoView() override;

  // Made on first use (the three weak ones again after they were dropped).
  platform::View* videoLayerView();
  platform::Label* recordBtn();
  platform::Label* promptLabel();
  platform::View* timeLine();
  platform::Button* cancelButton() const { return cancelButton_; }
  const std::string& videoName() const { return videoName_; }
  bool isRecording() const { return recording_; }

  // Stops the limit, the recorder, and leaves.
  void exit();

  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesMoved(const Touches& touches, const platform::TouchEvent& event) override;
  void touchesEnded(const Touches& touches, const platform::TouchEvent& event) override;

  void recordVideoStarted();
  void recordVideoFinished();
  void recordVideoCanceled();
  void recordTimeOver();
  void destroyTimer();
  void setTimeLineAndPromptView();
  void promptStatuesChanged(bool up);
  bool touchInButtonWithPoint(QPointF point);
  bool isMoveToTop(QPointF point);
  void singleTap() {}

 private:
  void setupUIwithFrame(const QRectF& frame);
  void stopAndReport();
  void showRecordArea();

  platform::View* videoLayerView_ = nullptr;
  platform::Label* recordBtn_ = nullptr;
  platform::Label* promptLabel_ = nullptr;
  platform::View* timeLine_ = nullptr;
  platform::Button* cancelButton_ = nullptr;
  platform::Timer recordTimer_;
  std::string videoName_;
  std::optional<platform::TimePoint> startDate_;
  std::optional<platform::TimePoint> endDate_;
  // A press that began on the record area; only its release finishes or cancels.
  bool recording_ = false;
  // A stop was asked and its video (or reason) has not come back yet: presses are ignored.
  bool awaitingVideo_ = false;
};

}  // namespace ovra
