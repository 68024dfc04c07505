// One star of the inline satisfaction survey: its caption, value and whether the visitor
// chose it. Element of OvraSatisfactionInvestigationModel::star.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

class OvraSatisfactionStarModel : public KoxModelCoding<OvraSatisfactionStarModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionStarModel";

  std::string desc;
  std::int64_t star = 0;
  bool isSelect = false;

  static const platform::FieldTable<OvraSatisfactionStarModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
