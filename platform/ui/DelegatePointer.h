// A non-owning reference to a delegate that is safe when the delegate goes away: either a
// weak_ptr (shared delegates, e.g. controllers) or a plain pointer that is cleared when the
// delegate is a QObject (views) and gets destroyed. Held by the widgets of this layer.
//
//   delegate_.set(controllerSharedPtr);        // or delegate_.set(this) from a view
//   if (auto d = delegate_.lock()) d->scrollViewDidScroll(*this);
#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

namespace ovra::platform {

template <class D>
class DelegatePointer {
 public:
  // Keeps a shared delegate alive for the length of one call.
  class Lock {
   public:
    Lock(std::shared_ptr<D> keep, D* ptr) : keep_(std::move(keep)), ptr_(ptr) {}
    D* operator->() const { return ptr_; }
    D& operator*() const { return *ptr_; }
    D* get() const { return ptr_; }
    explicit operator bool() const { return ptr_ != nullptr; }

   private:
    std::shared_ptr<D> keep_;
    D* ptr_;
  };

  void set(const std::shared_ptr<D>& delegate) {
    weak_ = delegate;
    raw_ = nullptr;
    guard_.clear();
    isWeak_ = static_cast<bool>(delegate);
  }
  // The caller keeps delegate alive while it is set (a QObject delegate clears itself).
  void set(D* delegate) {
    weak_.reset();
    isWeak_ = false;
    raw_ = delegate;
    guard_ = dynamic_cast<QObject*>(delegate);
    guarded_ = guard_ != nullptr;
  }
  void reset() { set(static_cast<D*>(nullptr)); }

  Lock lock() const {
    if (isWeak_) {
      auto strong = weak_.lock();
      D* p = strong.get();
      return Lock(std::move(strong), p);
    }
    if (guarded_ && guard_.isNull()) return Lock(nullptr, nullptr);
    return Lock(nullptr, raw_);
  }
  D* get() const { return lock().get(); }

 private:
  std::weak_ptr<D> weak_;
  D* raw_ = nullptr;
  QPointer<QObject> guard_;
  bool guarded_ = false;
  bool isWeak_ = false;
};

}  // namespace ovra::platform
