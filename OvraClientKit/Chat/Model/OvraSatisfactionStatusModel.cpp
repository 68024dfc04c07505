/*
 * Turns the stored alreadyInvestigation text into the state a survey row shows, and rebuilds that
 * record from a row's extra.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionStatusModel.h"

namespace ovra {

OvraSatisfactionStatusModel::SurveyState OvraSatisfactionStatusModel::surveyState() const {
  // The comparison is on text, so only the exact strings count: "01", " 1" and an empty value all
  // end as Form.
  if (alreadyInvestigation == "1") return SurveyState::Evaluated;
  if (alreadyInvestigation == "-1") return SurveyState::Submitted;
  return SurveyState::Form;
}

std::shared_ptr<OvraSatisfactionStatusModel> OvraSatisfactionStatusModel::fromExtra(
    const platform::Json& extra) {
  // JSON text needs parsing first, so it takes the text reader; every other kind of value goes to
  // initWithCoder as it is.
  if (extra.is_string()) return initWithCoderText(extra.get_ref<const std::string&>());
  return initWithCoder(extra);
}

const platform::FieldTable<OvraSatisfactionStatusModel>& OvraSatisfactionStatusModel::fields() {
  using M = OvraSatisfactionStatusModel;
  static const auto table = platform::FieldTable<M>()
                                .field("alreadyInvestigation", &M::alreadyInvestigation)
                                .field("uniqueId", &M::uniqueId)
                                .field("mainUniqueId", &M::mainUniqueId);
  return table;
}

}  // namespace ovra
