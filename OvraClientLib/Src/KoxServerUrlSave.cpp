/*
 * Holds one server URL in a function-local static, built on first use, and writes it to the user
 * defaults only when saveData is called.
 */
#include "OvraClientLib/Src/KoxServerUrlSave.h"

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"
#include "platform/foundation/UserDefaults.h"

namespace ovra {

KoxServerUrlSave& KoxServerUrlSave::shareServerUrlSave() {
  static KoxServerUrlSave holder;
  return holder;
}

bool KoxServerUrlSave::saveData() const {
  const auto status =
      platform::UserDefaults::standard().setString(kServerUrlKey, IMloginDomainName);
  if (!status.ok()) KOX_DEBUG("server URL not saved: ", status.error().message);
  return status.ok();
}

}  // namespace ovra
