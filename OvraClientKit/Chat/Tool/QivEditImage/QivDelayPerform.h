// One cancellable delayed action on the main queue for the whole process: starting a new one
// cancels the one pending. The editor hides a label's selection with it after a gesture.
#pragma once

#include <functional>

namespace ovra {

class QivDelayPerform {
 public:
  static void qiv_startDelayPerform(std::function<void()> perform, double afterDelay);
  static void qiv_cancelDelayPerform();
};

}  // namespace ovra
