/*
 * Listens to the keyboard's notifications and passes a coming show or hide on to one virtual hook.
 * The constructor registers the handlers, and both will-handlers lead to keyboardWillShowOrHide,
 * which unpacks the end frame, curve and duration, with a default for a value that is missing. The
 * handlers hold a raw this, so their tokens are kept in observers_ as long as the object lives.
 */
#include "OvraClientKit/ThirdLibs/QInputBar/QKeyboardBaseManager.h"

#include <string>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/KeyboardService.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"

namespace ovra {
namespace {

// A value stored under the key with a type other than T counts as missing, so the caller gets the
// fallback rather than a converted value.
template <class T>
T infoValue(const platform::Notification& n, std::string_view key, T fallback) {
  const auto it = n.userInfo.find(std::string(key));
  if (it == n.userInfo.end()) return fallback;
  if (const T* value = it->second.get<T>()) return *value;
  return fallback;
}

}  // namespace

QKeyboardBaseManager::QKeyboardBaseManager(
    const std::shared_ptr<platform::ViewController>& viewController)
    : viewController_(viewController) {
  auto& center = platform::NotificationCenter::defaultCenter();
  observers_.push_back(
      center.observe(platform::kUIKeyboardWillShowNotification,
                     [this](const platform::Notification& n) { keyboardWillShowOrHide(n, true); }));
  observers_.push_back(center.observe(
      platform::kUIKeyboardWillHideNotification,
      [this](const platform::Notification& n) { keyboardWillShowOrHide(n, false); }));
  // Did show and did hide are followed too, with nothing to do there.
  observers_.push_back(center.observe(platform::kUIKeyboardDidShowNotification,
                                      [](const platform::Notification&) {}));
  observers_.push_back(center.observe(platform::kUIKeyboardDidHideNotification,
                                      [](const platform::Notification&) {}));
}

QKeyboardBaseManager::~QKeyboardBaseManager() = default;

unsigned QKeyboardBaseManager::animationOptionsForCurve(long curve) {
  // Curve 2, for example, gives 2 << 16 = 0x20000. The range check also keeps negative values out
  // of the shift.
  if (curve >= 1 && curve <= 3) return static_cast<unsigned>(curve) << 16;
  return platform::kViewAnimationOptionNone;
}

void QKeyboardBaseManager::keyboardWillShowOrHide(const platform::Notification& n, bool showing) {
  const QRectF end = infoValue<QRectF>(n, platform::kUIKeyboardFrameEndUserInfoKey, QRectF());
  const int curve = infoValue<int>(n, platform::kUIKeyboardAnimationCurveUserInfoKey, 0);
  // Without a duration the move takes a quarter of a second; without an end frame the hook gets an
  // empty rectangle at the origin.
  const double duration =
      infoValue<double>(n, platform::kUIKeyboardAnimationDurationUserInfoKey, 0.25);
  onKeyboardWillShowOrHideByNotifications(end, animationOptionsForCurve(curve), duration, showing);
}

}  // namespace ovra
