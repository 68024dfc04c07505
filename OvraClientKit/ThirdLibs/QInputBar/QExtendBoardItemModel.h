// One item of the input-bar kit's extend board: its icon and title.
#pragma once

#include <QString>

#include "platform/ui/Image.h"

namespace ovra {

class QExtendBoardItemModel {
 public:
  QExtendBoardItemModel(platform::Image normalIconImage, QString title)
      : normalIconImage(std::move(normalIconImage)), title(std::move(title)) {}
  bool operator==(const QExtendBoardItemModel& other) const {
    return title == other.title && normalIconImage.pixels() == other.normalIconImage.pixels();
  }

  platform::Image normalIconImage;
  QString title;
};

}  // namespace ovra
