// A modal alert or action sheet with a title, a message and actions, presented over the full
// screen. Tapping an action dismisses the controller, then calls the action's handler; tapping
// outside an action sheet acts as its cancel action, if it has one.
//
//   auto alert = AlertController::make("Delete?", "It cannot be undone", AlertStyle::Alert);
//   alert->addAction({"Cancel", AlertActionStyle::Cancel, {}});
//   alert->addAction({"Delete", AlertActionStyle::Destructive, [] { ... }});
//   controller->presentViewController(alert, true);
#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ovra::platform {

class Button;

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
  const std::vector<AlertAction>& actions() const { return actions_; }
  AlertStyle preferredStyle() const { return style_; }
  QString message() const { return message_; }
  // Buttons of the actions in the order added (tests tap them).
  const std::vector<Button*>& actionButtons() const { return buttons_; }

  void loadView() override;

 private:
  void choose(std::size_t index);
  void layoutAlert(View& root, View& box);
  void layoutSheet(View& root, View& box);

  QString message_;
  AlertStyle style_;
  std::vector<AlertAction> actions_;
  std::vector<Button*> buttons_;
  bool chosen_ = false;
};

}  // namespace ovra::platform
