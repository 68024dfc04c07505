/*
 * Maps one element of the survey's options list. Two keys differ in type from their namesakes in
 * the enclosing survey model: label is a list of texts here, not a JSON object, and
 * invitationInitiator is text, not an integer.
 */
#include "OvraClientLib/OnLine/OnlineRequest/Model/OvraGetInvestigationOptionsModel.h"

namespace ovra {

const platform::FieldTable<OvraGetInvestigationOptionsModel>&
OvraGetInvestigationOptionsModel::fields() {
  static const auto table =
      platform::FieldTable<OvraGetInvestigationOptionsModel>()
          .field("invitationInitiator", &OvraGetInvestigationOptionsModel::invitationInitiator)
          .field("label", &OvraGetInvestigationOptionsModel::label)
          .field("name", &OvraGetInvestigationOptionsModel::name)
          .field("star", &OvraGetInvestigationOptionsModel::star)
          .field("starDesc", &OvraGetInvestigationOptionsModel::starDesc);
  return table;
}

}  // namespace ovra
