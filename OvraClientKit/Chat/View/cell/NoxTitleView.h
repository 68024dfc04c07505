// A search title: the search field (which takes the keyboard once in a window) and a "取消"
// button beside it. Cancel and a non-empty search reach the delegate; a search ends the
// editing.
//
//   auto* title = bar->addSubview(std::make_unique<NoxTitleView>(QRectF(0, 0, 375, 44)));
//   title->delegate = listener;
#pragma once

#include <memory>

#include "platform/ui/TextFieldDelegate.h"
#include "platform/ui/View.h"

namespace ovra::platform {
class Button;
}

namespace ovra {

class NoxSearchBar;
class NoxTitleViewDelegate;

class NoxTitleView : public platform::View, private platform::TextFieldDelegate {
 public:
  explicit NoxTitleView(const QRectF& frame = QRectF());
  ~NoxTitleView() override;

  std::weak_ptr<NoxTitleViewDelegate> delegate;

  NoxSearchBar* searchBar() const { return searchBar_; }
  platform::Button* cancelButton() const { return cancelButton_; }

  void cancel();
  void layoutSubviews() override;

 protected:
  void didMoveToWindow() override;

 private:
  bool textFieldShouldReturn(platform::TextField& textField) override;

  NoxSearchBar* searchBar_ = nullptr;
  platform::Button* cancelButton_ = nullptr;
};

}  // namespace ovra
