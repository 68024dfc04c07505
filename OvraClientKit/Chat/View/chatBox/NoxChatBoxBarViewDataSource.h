// Supplies the input bar's quick-entry items.
#pragma once

#include <vector>

#include "OvraClientKit/Chat/Model/NoxChatBarItemModel.h"

namespace ovra {

class NoxChatBoxBarViewDataSource {
 public:
  virtual ~NoxChatBoxBarViewDataSource() = default;
  virtual std::vector<NoxChatBarItemModel> NoxChatBoxBarDataSource() = 0;
};

}  // namespace ovra
