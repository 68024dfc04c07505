/*
 * Builds, once on first use, the key table for a question group. contentF has no entry, so code
 * working through the table does not see it.
 */
#include "OvraClientLib/OnLine/OnLineMessage/ContentMessage/CombinationDataModel.h"

namespace ovra {

const platform::FieldTable<CombinationDataModel>& CombinationDataModel::fields() {
  static const auto table = platform::FieldTable<CombinationDataModel>()
                                .field("name", &CombinationDataModel::name)
                                .field("topics", &CombinationDataModel::topics)
                                .field("tableViewH", &CombinationDataModel::tableViewH);
  return table;
}

}  // namespace ovra
