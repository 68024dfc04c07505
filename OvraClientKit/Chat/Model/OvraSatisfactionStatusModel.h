// The state of one inline survey row, kept in the row record's extra (JSON text or the
// dictionary itself): whether the session was already evaluated ("1"), was just evaluated in
// this row ("-1") or still shows the form, and the conversation record it belongs to.
//
//   auto status = OvraSatisfactionStatusModel::fromExtra(record.extra);
//   if (status->surveyState() == OvraSatisfactionStatusModel::SurveyState::Form) ...
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"
#include "platform/foundation/Json.h"

namespace ovra {

class OvraSatisfactionStatusModel : public KoxModelCoding<OvraSatisfactionStatusModel> {
 public:
  static constexpr std::string_view kClassName = "OvraSatisfactionStatusModel";

  // What the row shows for alreadyInvestigation.
  enum class SurveyState {
    Form,       // any other value or none
    Evaluated,  // "1": the session was evaluated before
    Submitted,  // "-1": the visitor submitted the survey in this row
  };

  std::string alreadyInvestigation;
  std::string uniqueId;
  std::string mainUniqueId;  // the session the survey belongs to ("" for rows made before)

  SurveyState surveyState() const;
  // Reads a row's extra: a dictionary, or JSON text of one; anything else gives an empty
  // state (the form).
  static std::shared_ptr<OvraSatisfactionStatusModel> fromExtra(const platform::Json& extra);

  static const platform::FieldTable<OvraSatisfactionStatusModel>& fields();
  std::string_view className() const override { return kClassName; }
};

}  // namespace ovra
