// One ready-made phrase of the phrase picker.
#pragma once

#include <string>

namespace ovra {

class CommonWordsItem {
 public:
  std::string foodName;
};

}  // namespace ovra
