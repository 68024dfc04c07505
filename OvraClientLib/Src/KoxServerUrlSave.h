// The process-wide holder of the messaging API's server URL as last started; saveData stores
// it in the standard user defaults, where the kit facade reads it before it starts the client.
//
//   auto& saved = KoxServerUrlSave::shareServerUrlSave();
//   saved.IMloginDomainName = apiUrl;
//   saved.saveData();
#pragma once

#include <string>

namespace ovra {

class KoxServerUrlSave {
 public:
  // The user-defaults key saveData writes.
  static constexpr const char* kServerUrlKey = "kKox_Last_ServerUrl_Save";

  // The one instance, made with an empty URL (the stored value is not read back).
  static KoxServerUrlSave& shareServerUrlSave();

  KoxServerUrlSave(const KoxServerUrlSave&) = delete;
  KoxServerUrlSave& operator=(const KoxServerUrlSave&) = delete;

  std::string IMloginDomainName;

  // Writes IMloginDomainName under kServerUrlKey at once; false when the write failed.
  [[nodiscard]] bool saveData() const;

 private:
  KoxServerUrlSave() = default;
};

}  // namespace ovra
