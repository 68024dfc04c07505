// One item of the input-bar kit's extend board: its icon and title. The board tells items
// apart by which item they are, so two with the same icon and title are two items.
#pragma once

#include <QString>

#include "platform/ui/Image.h"

namespace ovra {

class QExtendBoardItemModel {
 public:
  QExtendBoardItemModel(platform::Image normalIconImage, QString title)
      : normalIconImage(std::move(normalIconImage)), title(std::move(title)) {}

  platform::Image normalIconImage;
  QString title;
};

}  // namespace ovra
