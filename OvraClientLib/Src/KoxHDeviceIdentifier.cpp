#include "OvraClientLib/Src/KoxHDeviceIdentifier.h"

#include <cctype>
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

bool looksLikeUuid(const std::string& text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    if (dash ? c != '-' : !std::isxdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

std::optional<std::string> storedIdentifier() {
  auto stored = platform::SecretStore::shared().get(platform::HostConfig::bundleId(),
                                                    KoxHDeviceIdentifier::kAccount);
  if (stored && stored->empty()) return std::nullopt;
  return stored;
}

}  // namespace

std::string KoxHDeviceIdentifier::identifierForVendor() {
  const auto folder = platform::Paths::library();
  const auto file = folder / kVendorIdentifierFile;
  if (auto kept = platform::readFile(file, 64); kept && looksLikeUuid(*kept)) return *kept;
  std::string made = platform::makeUuid();
  // A failed write only means a new identifier next start; the stored one wins anyway.
  if (platform::ensureDirectory(folder).ok()) {
    (void)platform::writeFileAtomically(file, made);
  }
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
