/*
 * Creates emoji entries and compares them by identifier alone; displayName and image play no part.
 * Both list functions rest on isEqual.
 */
#include "OvraClientKit/ThirdLibs/QEmotionBoard/QEmotion.h"

namespace ovra {

std::shared_ptr<QEmotion> QEmotion::emotionWithIdentifier(const QString& identifier,
                                                          const QString& displayName) {
  auto emotion = std::make_shared<QEmotion>();
  emotion->identifier = identifier;
  emotion->displayName = displayName;
  return emotion;
}

bool QEmotion::isEqual(const QEmotion* other) const {
  if (other == this) return true;
  // An entry with a null identifier equals only itself. Empty but non-null identifiers do compare
  // equal.
  if (!other || identifier.isNull() || other->identifier.isNull()) return false;
  return identifier == other->identifier;
}

bool QEmotion::listsEqual(const List& a, const List& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // A null element in a makes the lists unequal, even opposite another null; isEqual handles a
    // null in b.
    if (!a[i] || !a[i]->isEqual(b[i].get())) return false;
  }
  return true;
}

int QEmotion::indexOf(const List& list, const QEmotion& emotion) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (emotion.isEqual(list[i].get())) return static_cast<int>(i);
  }
  return -1;
}

QString QEmotion::description() const {
  return QStringLiteral("QEmotion, identifier: %1, displayName: %2").arg(identifier, displayName);
}

}  // namespace ovra
