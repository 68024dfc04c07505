/*
 * Fills the init option from the host's values and, as a side effect of construction, may set the
 * library-wide environment name.
 */
#include "OvraClientLib/OnLine/OnlineOption/OvraInitOption.h"

#include <utility>

#include "OvraClientLib/Common/Utils/KoxLibUtils.h"

namespace ovra {

OvraInitOption::OvraInitOption(bool debug, std::string apiUrl, std::string onlineUrl,
                               std::string accessId, std::string accessSecret,
                               std::string enterpriseId, const platform::Json& advanceParams)
    : debug(debug),
      apiUrl(std::move(apiUrl)),
      onlineUrl(std::move(onlineUrl)),
      accessId(std::move(accessId)),
      accessSecret(std::move(accessSecret)),
      enterpriseId(std::move(enterpriseId)),
      advanceParams(advanceParams.is_object() ? advanceParams : platform::Json::object()) {
  // The parameter hides the member of the same name, so this-> is needed to search the member,
  // which is an object even when the argument was not.
  auto env = this->advanceParams.find("configENVString");
  if (env != this->advanceParams.end() && env->is_string()) {
    KoxLibUtils::setEnvConfig(env->get<std::string>());
  }
}

}  // namespace ovra
