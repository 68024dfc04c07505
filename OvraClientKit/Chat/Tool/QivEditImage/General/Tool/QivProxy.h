// The editor toolbox's second weak proxy: the first one's weak hold and calls (a timer or link
// holding it never keeps the target alive), and identity questions (equality, hash, class,
// description) are the target's; once the target is gone every call does nothing and answers a
// default (empty) value.
//
//   auto proxy = QivProxy<QivImageView>::proxyWithTarget(view);
//   timer = queue.every(interval, [proxy] { proxy->perform(&QivImageView::step); });
//   if (*proxy == view) ...;   // equal to its target
#pragma once

#include <QObject>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <typeinfo>

#include "OvraClientKit/Chat/Tool/QivEditImage/General/QivAnimateImageView/QivWeakProxy.h"

namespace ovra {

template <class T>
class QivProxy : public QivWeakProxy<T> {
 public:
  using QivWeakProxy<T>::QivWeakProxy;
  using QivWeakProxy<T>::target;
  static std::shared_ptr<QivProxy> proxyWithTarget(T* target) {
    return std::make_shared<QivProxy>(target);
  }

  // --- Identity, answered by the target ---------------------------------------------------
  // Equal to its live target and to any proxy of it; nothing is equal to a gone target.
  bool isEqual(const QObject* other) const { return target() && other == target(); }
  bool isEqual(const QivProxy& other) const { return isEqual(other.target()); }
  bool operator==(const QObject* other) const { return isEqual(other); }
  bool operator==(const QivProxy& other) const { return isEqual(other); }
  std::size_t hash() const { return target() ? std::hash<const void*>()(target()) : 0; }
  // The target's class name (its most derived QObject class); "" once it is gone.
  QString className() const {
    return target() ? QString::fromLatin1(target()->metaObject()->className()) : QString();
  }
  QString superclassName() const {
    const QMetaObject* super = target() ? target()->metaObject()->superClass() : nullptr;
    return super ? QString::fromLatin1(super->className()) : QString();
  }
  template <class U>
  bool isKindOfClass() const {
    return dynamic_cast<const U*>(target()) != nullptr;
  }
  template <class U>
  bool isMemberOfClass() const {
    return target() && typeid(*target()) == typeid(U);
  }
  // The target's class and object name, as a log line would show it; "" once it is gone.
  QString description() const {
    if (!target()) return QString();
    const QString name = target()->objectName();
    return name.isEmpty() ? className() : QStringLiteral("%1(%2)").arg(className(), name);
  }
  QString debugDescription() const { return description(); }
};

}  // namespace ovra
