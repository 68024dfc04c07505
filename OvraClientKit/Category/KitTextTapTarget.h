// Where taps on a message text's highlights go: the view that shows the text at the moment.
// A text laid out once by its row's layout model is painted by whichever cell shows the row,
// so the highlights hold this target rather than a cell; the cell that paints the text sets
// itself here. A tap while no view is set, or after the view is gone, raises nothing.
//
//   auto target = std::make_shared<KitTextTapTarget>();
//   auto text = KitTextEngine::messageText(html, font, colour, line, target);
//   target->setView(cell);   // taps now raise their router events from cell
#pragma once

#include <QPointer>
#include <string>

class QObject;

namespace ovra::platform {
class View;
}

namespace ovra {

class KitTextTapTarget {
 public:
  void setView(platform::View* view);
  platform::View* view() const;
  // Raises the router event name with {"content": content} from the view, if there is one.
  void raise(const std::string& name, const std::string& content) const;

 private:
  QPointer<QObject> view_;
};

}  // namespace ovra
