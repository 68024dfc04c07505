/*
 * Builds a cache key by copying the address up to its query and then the query parameters that are
 * not part of the signature, in their original order.
 */
#include "OvraClientKit/Chat/View/cell/NoxCellImageKey.h"

#include <array>

namespace ovra {
namespace {

constexpr std::array<std::string_view, 4> kSigning = {"accessId", "timestamp", "enterpriseId",
                                                      "sign"};

bool isSigning(std::string_view parameter) {
  // The whole name must match, case included: "sign" and "sign=9" are dropped, "signature=9"
  // stays.
  const std::string_view name = parameter.substr(0, parameter.find('='));
  for (std::string_view signing : kSigning) {
    if (name == signing) return true;
  }
  return false;
}

}  // namespace

std::string NoxCellImageKey::forAddress(std::string_view prefix, std::string_view address) {
  std::string key(prefix);
  const std::size_t query = address.find('?');
  key += address.substr(0, query);
  if (query == std::string_view::npos) return key;
  std::string_view rest = address.substr(query + 1);
  rest = rest.substr(0, rest.find('#'));
  char separator = '?';
  // With prefix "p/", "a.png?sign=9&w=2&&h=3#x" becomes "p/a.png?w=2&h=3": empty parameters are
  // skipped and the first one kept takes the '?'.
  while (!rest.empty()) {
    const std::size_t amp = rest.find('&');
    const std::string_view parameter = rest.substr(0, amp);
    if (!parameter.empty() && !isSigning(parameter)) {
      key += separator;
      key += parameter;
      separator = '&';
    }
    rest = amp == std::string_view::npos ? std::string_view() : rest.substr(amp + 1);
  }
  return key;
}

}  // namespace ovra
