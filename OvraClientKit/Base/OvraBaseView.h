// Base of the kit's composite views: setupSubviews() builds the subviews once, right after
// construction, and defineLayout() places them on every layout pass. A constructor cannot
// reach a subclass's override, so views are made with create<T>(), which calls it once:
//
//   auto control = OvraBaseView::create<MirpSegmentControl>(frame, titles, 0, colours);
#pragma once

#include <QPointer>
#include <memory>
#include <utility>

#include "platform/ui/View.h"

namespace ovra {

class OvraBaseViewController;

class OvraBaseView : public platform::View {
 public:
  explicit OvraBaseView(const QRectF& frame = QRectF());

  template <class T, class... Args>
  static std::unique_ptr<T> create(const QRectF& frame, Args&&... args) {
    auto view = std::make_unique<T>(frame, std::forward<Args>(args)...);
    view->runSetupOnce();
    return view;
  }

  // The screen hosting the view, set by whoever creates it; not owned.
  OvraBaseViewController* currentVC() const;
  void setCurrentVC(OvraBaseViewController* controller);

  void layoutSubviews() override;

 protected:
  // Subclasses call the base first, then build their subviews.
  virtual void setupSubviews() {}
  // Subclasses place their subviews here.
  virtual void defineLayout() {}

 private:
  void runSetupOnce();

  std::weak_ptr<platform::ViewController> currentVC_;
  bool setUp_ = false;
};

}  // namespace ovra
