// The survey configuration inside the session settings that come with an inline
// satisfaction survey row: switches, rates, the stars with their captions and the greeting.
// The service's key "id" is read into rename_id.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "OvraClientKit/Chat/Model/OvraSatisfactionContentModel.h"
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarModel.h"
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraSatisfactionInvestigationModel
    : public KoxModelCoding<OvraSatisfactionInvestigationModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionInvestigationModel";

  std::int64_t appEnabled = 0;
  std::int64_t enabled = 0;
  platform::Json chatSatisNumEvaluation;  // dictionaries
  platform::Json chatSatisSolveState;
  platform::Json dissatisfactionRate;
  platform::Json satisfactionRate;
  platform::Json investigationTimeout;
  std::shared_ptr<OvraSatisfactionContentModel> content;
  std::string createTime;
  std::string updateTime;
  std::int64_t enterpriseId = 0;
  std::int64_t evaluationType = 0;
  std::int64_t feedbackType = 0;
  std::int64_t starType = 0;
  std::int64_t type = 0;
  std::int64_t wxwbEvaluationType = 0;
  std::int64_t rename_id = 0;
  std::int64_t multiInvestigation = 0;
  std::int64_t remark = 0;
  std::int64_t timeout = 0;
  std::string remarkContent;
  std::vector<std::shared_ptr<OvraSatisfactionStarModel>> star;
  std::string welcome;

  static const platform::FieldTable<OvraSatisfactionInvestigationModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
