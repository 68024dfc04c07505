// The alert that shows the phrase picker: a custom view of the screen's width and the
// picker's own height, centred over a dimmed screen, presented over the full screen by the
// input-area controller and dismissed by it.
#pragma once

#include <memory>

#include "platform/ui/ViewController.h"

namespace ovra {

class CommonWordsView;

class CommonWordsAlertController : public platform::ViewController {
 public:
  explicit CommonWordsAlertController(std::unique_ptr<CommonWordsView> customView);
  ~CommonWordsAlertController() override;

  CommonWordsView* customView() const { return customView_; }
  QSizeF customViewSize() const { return customViewSize_; }

 protected:
  void viewDidLoad() override;
  void viewDidLayoutSubviews() override;

 private:
  std::unique_ptr<CommonWordsView> owned_;
  CommonWordsView* customView_ = nullptr;
  QSizeF customViewSize_;
};

}  // namespace ovra
