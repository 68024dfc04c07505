/*
 * Keeps passwords in the platform's secret store and turns its outcomes into optional errors,
 * where no error means success. Each operation checks its arguments, calls the store, maps the
 * result to a status with statusOf and lets errorFor choose the text, log it and build the error.
 * Saving is composed of the others: it queries first, then adds or hands over to the update. No
 * state is held here; the store is a shared instance.
 */
#include "OvraClientKit/Chat/Tool/QivEditImage/General/Tool/QivKeyChain.h"

#include <cerrno>

#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/LocalizedString.h"
#include "platform/foundation/SecretStore.h"

namespace ovra {
namespace {

using platform::Status;

// Tests presence only, so an empty string passes. It must succeed before an argument is
// dereferenced, since dereferencing an empty optional is undefined behaviour. Pointers are taken
// because an initializer_list of values would copy the strings, the password among them.
bool hasAll(std::initializer_list<const QivKeyChain::Argument*> arguments) {
  for (const auto* argument : arguments) {
    if (!argument->has_value()) return false;
  }
  return true;
}

// The store's outcome in the keychain's numbering; the store's own message (service and
// account only, never a value) stands for the statuses without a text of their own.
int statusOf(const Status& st, std::string* message) {
  if (st) return QivKeyChain::kStatusSuccess;
  // The message is filled only in the default branch; the three mapped codes leave it empty
  // because errorFor supplies their text.
  switch (st.error().code) {
    case ENOENT:
      return QivKeyChain::kStatusItemNotFound;
    case EEXIST:
      return QivKeyChain::kStatusDuplicateItem;
    case EINVAL:
      return QivKeyChain::kStatusInvalidParameter;
    default:
      *message = st.error().message;
      return QivKeyChain::kStatusNotAvailable;
  }
}

std::string localized(const char* key) { return platform::localizedString(key); }

}  // namespace

// The one place where a status becomes an error. The three known statuses overwrite the message
// passed in, and any other status keeps it, even if empty. The status itself goes only into the
// log line: the returned error carries kErrorCode, so -25300 and -25299 can be told apart by their
// description but not by their code.
std::optional<QivKeyChainError> QivKeyChain::errorFor(int status, std::string message,
                                                      const char* operation) {
  if (status == kStatusSuccess) {
    kitUtils::consoleLog("操作成功");
    return std::nullopt;
  }
  switch (status) {
    case kStatusInvalidParameter:
      message = localized("参数无效");
      break;
    case kStatusItemNotFound:
      // The trailing space belongs to the lookup key; trimming it would ask for a different entry.
      message = localized("The specified item could not be found in the keychain. ");
      break;
    case kStatusDuplicateItem:
      message = localized("The specified item already exists in the keychain. ");
      break;
    default:
      break;
  }
  // A status without a text is not logged, but the caller still gets an error, with an empty
  // description.
  if (!message.empty()) {
    kitUtils::consoleLog(std::string(operation) + "--Line:126--错误码：" + std::to_string(status) +
                         "--错误信息：" + message);
  }
  return QivKeyChainError{kErrorDomain, kErrorCode, std::move(message)};
}

std::optional<QivKeyChainError> QivKeyChain::errorWithErrorCode(int status) {
  return errorFor(status, {}, "+[QivKeyChain errorWithErrorCode:]");
}

std::optional<QivKeyChainError> QivKeyChain::errorWithErrorCode(int status,
                                                                const std::string& errorMessage) {
  // Success with a message is the one case where an error is returned for status 0: (0, "done")
  // gives code 0 and "done". For a failure the message is dropped, so (-25300, "x") carries the
  // not-found text instead of "x".
  if (status == kStatusSuccess && !errorMessage.empty()) {
    kitUtils::consoleLog("操作成功");
    return QivKeyChainError{kErrorDomain, 0, errorMessage};
  }
  return errorWithErrorCode(status);
}

std::optional<QivKeyChainError> QivKeyChain::saveKeychainWithService(const Argument& service,
                                                                     const Argument& account,
                                                                     const Argument& password) {
  const char* op = "+[QivKeyChain saveKeychainWithService:account:password:]";
  if (!hasAll({&service, &account, &password})) return errorFor(kStatusInvalidParameter, {}, op);
  QivKeyChainQueryResult existing = queryKeychainWithService(service, account);
  // Any failed read leads to add, not just a missing item; the outcome of add then decides what
  // the caller sees. The query logs its own result, so a first save writes a not-found line before
  // the line for the add.
  if (existing.error) {
    std::string message;
    int status =
        statusOf(platform::SecretStore::shared().add(*service, *account, *password), &message);
    return errorFor(status, std::move(message), op);
  }
  return updateKeychainWithService(service, account, password);
}

std::optional<QivKeyChainError> QivKeyChain::updateKeychainWithService(const Argument& service,
                                                                       const Argument& account,
                                                                       const Argument& password) {
  const char* op = "+[QivKeyChain updateKeychainWithService:account:password:]";
  if (!hasAll({&service, &account, &password})) return errorFor(kStatusInvalidParameter, {}, op);
  std::string message;
  int status =
      statusOf(platform::SecretStore::shared().update(*service, *account, *password), &message);
  return errorFor(status, std::move(message), op);
}

QivKeyChainQueryResult QivKeyChain::queryKeychainWithService(const Argument& service,
                                                             const Argument& account) {
  const char* op = "+[QivKeyChain queryKeychainWithService:account:]";
  // Stricter than the other operations, which accept empty strings. The order matters: the short
  // circuit keeps empty() from touching a missing argument.
  if (!hasAll({&service, &account}) || service->empty() || account->empty()) {
    return {std::nullopt, errorFor(kStatusInvalidParameter, {}, op)};
  }
  auto found = platform::SecretStore::shared().find(*service, *account);
  // Two layers to unwrap: the outer result tells whether the lookup worked, the inner optional
  // whether there was an item. An empty inner value is reported as not found, so a caller sees
  // either a password or an error.
  if (!found) {
    std::string message;
    int status = statusOf(found.error(), &message);
    return {std::nullopt, errorFor(status, std::move(message), op)};
  }
  if (!found->has_value()) return {std::nullopt, errorFor(kStatusItemNotFound, {}, op)};
  kitUtils::consoleLog("操作成功");
  return {std::move(**found), std::nullopt};
}

std::optional<QivKeyChainError> QivKeyChain::deleteWithService(const Argument& service,
                                                               const Argument& account) {
  const char* op = "+[QivKeyChain deleteWithService:account:]";
  // Only presence is checked here. If the store reports ENOENT, deleting an absent item comes back
  // as a not-found error, not as success.
  if (!hasAll({&service, &account})) return errorFor(kStatusInvalidParameter, {}, op);
  std::string message;
  int status =
      statusOf(platform::SecretStore::shared().removeExisting(*service, *account), &message);
  return errorFor(status, std::move(message), op);
}

}  // namespace ovra
