// The quick-entry row at the top of the input bar: the host's quick entries as pills in one
// horizontally scrolling line; a tap reports the pill's index to the delegate (the bar).
//
//   row->setDelegate(bar);
//   row->addBarItemView(std::move(pills));   // once, with all items
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/DelegatePointer.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class ScrollView;
}  // namespace ovra::platform

namespace ovra {

class NoxChatBarItemView;

class NoxChatBarFunctionViewDelegate {
 public:
  virtual ~NoxChatBarFunctionViewDelegate() = default;
  virtual void NoxChatBarFunctionViewDidSelect(int index) = 0;
};

class NoxChatBarFunctionView : public platform::View {
 public:
  static constexpr double kPillHeight = 25;
  static constexpr double kPillTop = 8;
  static constexpr double kPillPadding = 24;  // added to the title's width
  static constexpr double kPillGap = 8;
  static constexpr double kTrailingSpace = 20;
  static constexpr double kEmptyContentWidth = 28;

  explicit NoxChatBarFunctionView(const QRectF& frame = QRectF());
  ~NoxChatBarFunctionView() override;

  void setDelegate(NoxChatBarFunctionViewDelegate* delegate);
  void setDelegate(const std::shared_ptr<NoxChatBarFunctionViewDelegate>& delegate);
  NoxChatBarFunctionViewDelegate* delegate() const { return delegate_.get(); }

  // Created on first use.
  platform::ScrollView* scrollView();
  // Replaces every pill by items, in order, tagged by their index.
  void addBarItemView(std::vector<std::unique_ptr<NoxChatBarItemView>> items);
  // Width of text in the pill font, rounded up to whole points.
  static double textContentWidth(const QString& text);
  void tapTouch(int tag);

  void layoutSubviews() override;

 private:
  platform::DelegatePointer<NoxChatBarFunctionViewDelegate> delegate_;
  platform::ScrollView* scrollView_ = nullptr;
};

}  // namespace ovra
