// The search field of the title view: 13-point text, the placeholder "搜索", a white rounded
// box with the search picture always at its left and a "search" return key.
//
//   auto bar = NoxSearchBar::searchBar();
#pragma once

#include <memory>

#include "platform/ui/TextField.h"

namespace ovra {

class NoxSearchBar : public platform::TextField {
 public:
  explicit NoxSearchBar(const QRectF& frame = QRectF());
  static std::unique_ptr<NoxSearchBar> searchBar();
};

}  // namespace ovra
