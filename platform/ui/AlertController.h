// A modal alert or action sheet with a title, a message, an optional content view of the
// caller's own (a picture, a form) and actions, presented over the full screen and laid out
// again when the window's size changes. Tapping an action dismisses the controller, then
// calls the action's handler; tapping outside an action sheet acts as its cancel action, if
// it has one.
//
//   auto alert = AlertController::make("Delete?", "It cannot be undone", AlertStyle::Alert);
//   alert->addAction({"Cancel", AlertActionStyle::Cancel, {}});
//   alert->addAction({"Delete", AlertActionStyle::Destructive, [] { ... }});
//   controller->presentViewController(alert, true);
#pragma once

#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ovra::platform {

class Button;
class TextBlock;
class View;

enum class AlertStyle { Alert, ActionSheet };
enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
  QString title;
  AlertActionStyle style = AlertActionStyle::Default;
  std::function<void()> handler;
};

class AlertController : public ViewController {
 public:
  static std::shared_ptr<AlertController> make(const QString& title, const QString& message,
                                               AlertStyle style);
  AlertController(const QString& title, const QString& message, AlertStyle style);

  // Actions added after the view loaded are not shown.
  void addAction(AlertAction action);
  // A view shown at size between the message and the actions; an alert grows wider than its
  // usual 270 points to hold it (up to the screen's width less margins). Set before the view
  // loads; the controller owns it.
  void setContentView(std::unique_ptr<View> view, const QSizeF& size);
  View* contentView() const { return contentView_; }
  const std::vector<AlertAction>& actions() const { return actions_; }
  AlertStyle preferredStyle() const { return style_; }
  QString message() const { return message_; }
  // Buttons of the actions in the order added (tests tap them).
  const std::vector<Button*>& actionButtons() const { return buttons_; }

  void loadView() override;
  void viewDidLayoutSubviews() override;
  // Escape answers with the cancel action; an alert without one waits for a choice.
  bool escapeKeyPressed() override;

 private:
  void choose(std::size_t index);
  void layoutAlert(View& root);
  void layoutSheet(View& root);

  QString message_;
  AlertStyle style_;
  std::vector<AlertAction> actions_;
  std::vector<Button*> buttons_;
  std::unique_ptr<View> pendingContent_;
  QSizeF contentSize_;
  View* contentView_ = nullptr;
  View* box_ = nullptr;
  TextBlock* titleBlock_ = nullptr;
  TextBlock* messageBlock_ = nullptr;
  std::size_t cancelIndex_ = 0;  // the sheet's separate cancel action (== size: none)
  bool chosen_ = false;
};

}  // namespace ovra::platform
