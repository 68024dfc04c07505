// Stands between a timer and its target, holding the target only weakly, so that a display
// link or timer never keeps the view it steps alive; a call after the target is gone does
// nothing and answers a default value.
//
//   auto proxy = QivWeakProxy<QivImageView>::proxyWithTarget(this);
//   link_ = std::make_unique<DisplayLink>([proxy](DisplayLink& l) {
//     proxy->perform(&QivImageView::playAnimationImage, l.duration());
//   });
#pragma once

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

namespace ovra {

template <class T>
class QivWeakProxy {
  static_assert(std::is_base_of_v<QObject, T>, "the target is watched through QObject");

 public:
  explicit QivWeakProxy(T* target) : target_(target) {}
  static std::shared_ptr<QivWeakProxy> proxyWithTarget(T* target) {
    return std::make_shared<QivWeakProxy>(target);
  }

  // The target, or null once it is gone.
  T* target() const { return target_.data(); }
  bool isProxy() const { return true; }

  // Calls method on the target with args; a default value when the target is gone.
  template <class Method, class... Args>
  auto perform(Method method, Args&&... args) const {
    using R = std::invoke_result_t<Method, T*, Args...>;
    T* t = target_.data();
    if (!t) return R();
    return std::invoke(method, t, std::forward<Args>(args)...);
  }

 private:
  QPointer<T> target_;
};

}  // namespace ovra
