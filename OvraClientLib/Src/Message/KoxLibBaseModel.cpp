/*
 * Supplies the root of the model classes with an empty field table and coding that runs through
 * it.
 */
#include "OvraClientLib/Src/Message/KoxLibBaseModel.h"

namespace ovra {

const platform::FieldTable<KoxLibBaseModel>& KoxLibBaseModel::fields() {
  static const platform::FieldTable<KoxLibBaseModel> table;
  return table;
}

platform::Json KoxLibBaseModel::encodeWithCoder() const { return fields().encode(*this); }

void KoxLibBaseModel::decodeFromCoder(const platform::Json& coder) {
  fields().decode(*this, coder);
}

std::shared_ptr<KoxLibBaseModel> KoxLibBaseModel::copy() const {
  // Makes a plain root object, so a subclass needs its own override to keep its type.
  return std::make_shared<KoxLibBaseModel>(*this);
}

}  // namespace ovra
