#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"

#include <optional>
#include <string>

#include "platform/foundation/HostConfig.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Uuid.h"

namespace ovra {

namespace {

// The installation's own identifier lives in a 0600 file of the sandbox, not in the plain
// settings: on a first install it is the device identifier itself.
constexpr const char* kVendorIdentifierFile = "vendor-identifier";

std::optional<std::string> storedIdentifier() {
  auto stored = platform::SecretStore::shared().get(platform::HostConfig::bundleId(),
                                                    KoxHDeviceIdentifier::kAccount);
  if (stored && stored->empty()) return std::nullopt;
  return stored;
}

void storeVendorIdentifier() {
  (void)platform::SecretStore::shared().set(platform::HostConfig::bundleId(),
                                            KoxHDeviceIdentifier::kAccount,
                                            KoxHDeviceIdentifier::identifierForVendor());
}

}  // namespace

std::string KoxHDeviceIdentifier::identifierForVendor() {
  const auto folder = platform::Paths::library();
  const auto file = folder / kVendorIdentifierFile;
  if (auto kept = platform::readFile(file, 64); kept && platform::isUuid(*kept)) return *kept;
  std::string made = platform::makeUuid();
  // A failed write only means a new identifier next start; the stored one wins anyway.
  if (platform::ensureDirectory(folder).ok()) {
    (void)platform::writeFileAtomically(file, made);
  }
  return made;
}

void KoxHDeviceIdentifier::syncDeviceIdentifier() {
  if (!storedIdentifier()) storeVendorIdentifier();
}

std::string KoxHDeviceIdentifier::deviceIdentifier() {
  // Read once in the usual case: every connect attempt asks, and the store may be a keyring.
  if (auto stored = storedIdentifier()) return *stored;
  storeVendorIdentifier();
  return storedIdentifier().value_or("");
}

bool KoxHDeviceIdentifier::isFirstInstall() {
  auto stored = storedIdentifier();
  if (!stored) return true;
  return *stored == identifierForVendor();
}

}  // namespace ovra
