// One emoji the emoji board shows: its key, the text it stands for and its picture. Held by
// shared pointer in the board's and the helper's lists.
//
//   auto smile = QEmotion::emotionWithIdentifier("[微笑]", "[微笑]");
//   smile->image = Image::named("OvraClient.bundle/[微笑]");
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/ui/Image.h"

namespace ovra {

class QEmotion {
 public:
  using List = std::vector<std::shared_ptr<QEmotion>>;

  QString identifier;
  QString displayName;
  platform::Image image;  // null until someone sets it

  static std::shared_ptr<QEmotion> emotionWithIdentifier(const QString& identifier,
                                                         const QString& displayName);

  // Same object, or both with an identifier and the identifiers equal.
  bool isEqual(const QEmotion* other) const;
  // Element by element with isEqual.
  static bool listsEqual(const List& a, const List& b);
  // First position of an element equal to emotion, or -1.
  static int indexOf(const List& list, const QEmotion& emotion);

  QString description() const;
};

}  // namespace ovra
