/*
 * Builds, once on first use, the table that maps a tag's JSON keys to its label and colour; the
 * tag list's builder creates tags through it.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/OvraMessageTextSubTagModel.h"

namespace ovra {

const platform::FieldTable<OvraMessageTextSubTagModel>& OvraMessageTextSubTagModel::fields() {
  static const auto table = platform::FieldTable<OvraMessageTextSubTagModel>()
                                .field("text", &OvraMessageTextSubTagModel::text)
                                .field("bgColor", &OvraMessageTextSubTagModel::bgColor);
  return table;
}

}  // namespace ovra
