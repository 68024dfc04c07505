// One grade of the satisfaction survey: its stars, description and offered tags.
// Built by the customer-service requests with the field-table mapper (keys = member names).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraGetInvestigationOptionsModel : public KoxModelCoding<OvraGetInvestigationOptionsModel> {
 public:
  static constexpr std::string_view kClassName = "OvraGetInvestigationOptionsModel";

  std::string invitationInitiator;
  std::vector<std::string> label;
  std::string name;
  std::int64_t star = 0;
  std::string starDesc;

  static const platform::FieldTable<OvraGetInvestigationOptionsModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
