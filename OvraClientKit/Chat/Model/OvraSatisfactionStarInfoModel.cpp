/*
 * Maps the single key tabBar to a list of plain strings, through a table built at the first call.
 */
#include "OvraClientKit/Chat/Model/OvraSatisfactionStarInfoModel.h"

namespace ovra {

const platform::FieldTable<OvraSatisfactionStarInfoModel>& OvraSatisfactionStarInfoModel::fields() {
  static const auto table = platform::FieldTable<OvraSatisfactionStarInfoModel>().field(
      "tabBar", &OvraSatisfactionStarInfoModel::tabBar);
  return table;
}

}  // namespace ovra
