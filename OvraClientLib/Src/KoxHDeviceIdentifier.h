// The device identifier of the messaging client: the first vendor identifier ever stored in
// the secret store (account "deviceIdentifier", service = the host's bundle id). The vendor
// identifier is a random UUID made once per installation. Class functions only.
#pragma once

#include <string>

namespace ovra {

class KoxHDeviceIdentifier {
 public:
  static constexpr const char* kAccount = "deviceIdentifier";

  // Stores the current vendor identifier unless an identifier is stored already.
  static void syncDeviceIdentifier();
  // The stored identifier ("" when the store cannot be read or written).
  static std::string deviceIdentifier();
  // True when nothing is stored, else whether the stored value is the vendor identifier.
  static bool isFirstInstall();
  // The installation's vendor identifier (made and kept on first use).
  static std::string identifierForVendor();
};

}  // namespace ovra
