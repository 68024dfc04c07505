// Lets the owner of an input-bar kit bar supply the text view the bar uses; nullptr (the
// default) makes the bar build its own.
#pragma once

#include <memory>

namespace ovra {

namespace platform {
class TextView;
}

class QInputBarView;

class QInputBarViewDataSource {
 public:
  virtual ~QInputBarViewDataSource() = default;
  virtual std::unique_ptr<platform::TextView> textViewForInputBarView(QInputBarView& bar) {
    return nullptr;
  }
};

}  // namespace ovra
