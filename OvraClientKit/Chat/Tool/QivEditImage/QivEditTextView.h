// The full-screen dimmed overlay in which the visitor types a label: a growing text field, a
// row of seven colours 20 points above the keyboard, "取消" and "完成". Done turns the text into
// a QivPaddingLabel for editTextCompleted; cancel hands back nothing. The editor opens one for
// a new label and for editing a label again; it removes itself when closed.
#pragma once

#include <QColor>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/foundation/Any.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/TextViewDelegate.h"
#include "platform/ui/View.h"

namespace ovra {

namespace platform {
class Button;
class TextView;
}  // namespace platform

class QivPaddingLabel;

class QivEditTextView : public platform::View, public platform::TextViewDelegate {
 public:
  explicit QivEditTextView(const QRectF& frame = QRectF());
  ~QivEditTextView() override;

  platform::TextView* textView();
  platform::Button* cancleEditBtn();
  platform::Button* doneEditBtn();

  const std::vector<QColor>& colors() const { return colors_; }
  std::int32_t currentIndex = 0;
  QColor currentColor = Qt::white;
  bool colorSwitch = false;
  // The made label, or nullptr on cancel.
  std::function<void(std::unique_ptr<QivPaddingLabel>)> editTextCompleted;
  // Called once the overlay has left the screen (after editTextCompleted).
  std::function<void()> didClose;
  // Preloads "textColor", "backgroundColor" and "text"; set by the overlay itself.
  std::function<void(const platform::AnyMap&)> configureEditParameters;

  double keyboardHeight() const { return keyboardHeight_; }

  void colorSelectionView(double keyboardHeight);
  void updateTextViewFrame();
  std::unique_ptr<QivPaddingLabel> copyTextView(platform::TextView& textView);
  void cancleEditBtnClicked();
  void doneEditBtnClicked();
  void textColorBtnClicked(platform::Button& button);
  void colorSwitchBtnClicked(platform::Button& button);
  void keyboardWillShow(const QRectF& endFrame);
  void keyboardWillHide();

  void touchesBegan(const Touches& touches, const platform::TouchEvent& event) override;
  void textViewDidChange(platform::TextView& textView) override;

 protected:
  void didMoveToSuperview() override;

 private:
  void endEditing();
  void close();

  platform::TextView* textView_ = nullptr;
  platform::Button* cancleEditBtn_ = nullptr;
  platform::Button* doneEditBtn_ = nullptr;
  std::vector<QColor> colors_;
  double keyboardHeight_ = 0;
  bool ending_ = false;
  platform::ObserverToken showObserver_;
  platform::ObserverToken hideObserver_;
};

}  // namespace ovra
