// A password kept for a service and an account in the platform's secret store (the desktop
// Secret Service, else the 0600 file). Every operation answers with an error value, none on
// success; a read gives the password as its value, never inside an error, because an error's
// description is the first thing that reaches a log.
//
//   if (auto error = QivKeyChain::saveKeychainWithService("com.host", "me", "pw")) show(*error);
//   auto read = QivKeyChain::queryKeychainWithService("com.host", "me");
//   if (read.password) use(*read.password);
#pragma once

#include <optional>
#include <string>

namespace ovra {

struct QivKeyChainError {
  std::string domain;
  int code = 0;                      // 1000 for every failure
  std::string localizedDescription;  // may be empty (no message for the status)
};

struct QivKeyChainQueryResult {
  std::optional<std::string> password;
  std::optional<QivKeyChainError> error;
};

class QivKeyChain {
 public:
  using Argument = std::optional<std::string>;  // nullopt: missing

  static constexpr const char* kErrorDomain = "com.ovra.kit.QivKeyChain";
  static constexpr int kErrorCode = 1000;
  // Statuses of the store, in the keychain's own numbering.
  static constexpr int kStatusSuccess = 0;
  static constexpr int kStatusInvalidParameter = 1000;
  static constexpr int kStatusItemNotFound = -25300;
  static constexpr int kStatusDuplicateItem = -25299;
  static constexpr int kStatusNotAvailable = -25291;  // the store could not be used

  // Adds the item when a read does not find it, else updates it.
  static std::optional<QivKeyChainError> saveKeychainWithService(const Argument& service,
                                                                 const Argument& account,
                                                                 const Argument& password);
  static std::optional<QivKeyChainError> updateKeychainWithService(const Argument& service,
                                                                   const Argument& account,
                                                                   const Argument& password);
  static QivKeyChainQueryResult queryKeychainWithService(const Argument& service,
                                                         const Argument& account);
  static std::optional<QivKeyChainError> deleteWithService(const Argument& service,
                                                           const Argument& account);

  // The error for a status (none for success); its message is the status's own text.
  static std::optional<QivKeyChainError> errorWithErrorCode(int status);
  // For success with a message: an error of code 0 carrying it; otherwise as above.
  static std::optional<QivKeyChainError> errorWithErrorCode(int status,
                                                            const std::string& errorMessage);

 private:
  static std::optional<QivKeyChainError> errorFor(int status, std::string message,
                                                  const char* operation);
};

}  // namespace ovra
