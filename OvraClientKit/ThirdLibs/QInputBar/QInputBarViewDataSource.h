// Lets the owner of an input-bar kit bar supply the text view the bar uses; nullptr (the
// default) makes the bar build its own.
#pragma once

#include <memory>

#include "platform/ui/TextView.h"  // the default below destroys a std::unique_ptr<TextView>

namespace ovra {

class QInputBarView;

class QInputBarViewDataSource {
 public:
  virtual ~QInputBarViewDataSource() = default;
  virtual std::unique_ptr<platform::TextView> textViewForInputBarView(QInputBarView& bar) {
    return nullptr;
  }
};

}  // namespace ovra
