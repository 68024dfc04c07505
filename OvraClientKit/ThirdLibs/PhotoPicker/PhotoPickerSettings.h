// What a photo picker is asked to do when it is made: how many items, which kinds, its
// colours and its page options. Plain values; the picker reads them and never changes them.
#pragma once

#include <QColor>
#include <QString>

namespace ovra {

struct PhotoPickerSettings {
  int maxImagesCount = 9;
  int columnNumber = 4;
  QColor naviBgColor = QColor(34, 34, 34);
  QColor barItemTextColor = QColor(Qt::white);
  QColor iconThemeColor = QColor::fromRgbF(67 / 255.0, 133 / 255.0, 1.0, 1.0);
  // The cover over items that cannot be chosen now.
  bool showPhotoCannotSelectLayer = true;
  QColor cannotSelectLayerColor = QColor::fromRgbF(1, 1, 1, 0.8);
  bool allowPickingImage = true;
  bool allowPickingVideo = true;
  bool allowPickingGif = false;
  bool allowPickingOriginalPhoto = true;
  bool allowPickingMultipleVideo = false;
  bool allowCrop = false;
  // Seconds; longer videos cannot be chosen.
  double videoMaximumDuration = 90;
  bool sortAscendingByModificationDate = true;
  // Select buttons on items; with more than one item to choose they are always shown.
  bool showSelectBtn = false;
  bool showSelectedIndex = true;
  bool alwaysEnableDoneBtn = false;
  // The done button's text; empty: the text table's "Done".
  QString doneBtnTitle;
};

}  // namespace ovra
