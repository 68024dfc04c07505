// One entry of the input box's quick-entry row: the text of its pill.
#pragma once

#include <string>

namespace ovra {

struct NoxChatBarItemModel {
  std::string titleStr;
};

}  // namespace ovra
