// The pull-to-refresh header of a scroll view (ScrollView::setRefreshControl), sitting just
// above the content. Pulled down past kTriggerDistance and released, or pushed on past the top
// with the wheel, it starts refreshing and sends kControlEventValueChanged; while refreshing a
// spinner turns in it and the scroll view keeps it in sight until endRefreshing().
//
//   auto* header = table->setRefreshControl(std::make_unique<RefreshControl>());
//   header->addTarget(kControlEventValueChanged, [weak](Control&) { ... load older rows ... });
//   ...  header->endRefreshing();   // once they are in
#pragma once

#include <QColor>
#include <QString>
#include <array>

#include "platform/foundation/MainQueue.h"
#include "platform/ui/Control.h"

namespace ovra::platform {

class ActivityIndicator;
class Label;
class ScrollView;

enum class RefreshState {
  Idle,   // at rest or pulled less than the trigger distance
  Armed,  // pulled past it: releasing starts refreshing
  Refreshing,
};

class RefreshControl : public Control {
  Q_OBJECT

 public:
  static constexpr double kHeight = 54;
  static constexpr double kTriggerDistance = 64;

  RefreshControl();
  ~RefreshControl() override;

  RefreshState refreshState() const { return state_; }
  bool isRefreshing() const { return state_ == RefreshState::Refreshing; }
  // Starts refreshing from code: the spinner turns and, when the content rests at its top,
  // the header scrolls into view. Sends no event: the caller starts the work itself.
  void beginRefreshing();
  // Stops the spinner; the scroll view puts the header away.
  void endRefreshing();

  // Text under the spinner in a state (empty: none, the default).
  void setTitle(const QString& title, RefreshState state);
  QString title(RefreshState state) const;
  void setTintColor(const QColor& color);
  // How far the content is pulled below its resting top (points, 0 when not).
  double pullDistance() const;

  void layoutSubviews() override;
  std::string debugDescription() const override;

 protected:
  void willMoveToSuperview(View* newSuperview) override;

 private:
  friend class ScrollView;

  ScrollView* scrollView() const;
  // ScrollView hooks.
  void placeInScrollView();
  void scrollViewDidScroll();
  void scrollViewWillEndDragging();
  // The wheel pushed amount points past the top; true when taken.
  bool wheelPulled(double amount);
  void startRefreshing(bool byUser);
  void setState(RefreshState state);
  void updateAppearance();

  RefreshState state_ = RefreshState::Idle;
  std::array<QString, 3> titles_;
  ActivityIndicator* spinner_ = nullptr;
  Label* titleLabel_ = nullptr;
  double wheelPull_ = 0;
  Timer wheelPullReset_;
};

}  // namespace ovra::platform
