#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"

#include <optional>
#include <string>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/Uuid.h"

namespace ovra {

namespace {

// Kept in the plain settings: it identifies the installation, it is not a secret.
constexpr const char* kVendorIdentifierKey = "kKox_Vendor_Identifier";

std::optional<std::string> storedIdentifier() {
  auto stored = platform::SecretStore::shared().get(platform::HostConfig::bundleId(),
                                                    KoxHDeviceIdentifier::kAccount);
  if (stored && stored->empty()) return std::nullopt;
  return stored;
}

}  // namespace

std::string KoxHDeviceIdentifier::identifierForVendor() {
  auto& defaults = platform::UserDefaults::standard();
  if (auto kept = defaults.string(kVendorIdentifierKey); kept && !kept->empty()) return *kept;
  std::string made = platform::makeUuid();
  // A failed write only means a new identifier next start; the stored one wins anyway.
  (void)defaults.setString(kVendorIdentifierKey, made);
  return made;
}

void KoxHDeviceIdentifier::syncDeviceIdentifier() {
  if (storedIdentifier()) return;
  (void)platform::SecretStore::shared().set(platform::HostConfig::bundleId(), kAccount,
                                            identifierForVendor());
}

std::string KoxHDeviceIdentifier::deviceIdentifier() {
  syncDeviceIdentifier();
  return storedIdentifier().value_or("");
}

bool KoxHDeviceIdentifier::isFirstInstall() {
  auto stored = storedIdentifier();
  if (!stored) return true;
  return *stored == identifierForVendor();
}

}  // namespace ovra
