// What Qt's HTML importer spends matching the style sheets read so far against one element:
// every sheet is visited, the rules for the element's name and those for any name are tried,
// and the rules that apply are applied declaration by declaration. Sums are kept per name,
// class and id, so asking for an element costs its classes, not the rules. Owned by
// HtmlImportBudget's scanner, one per import.
//
//   HtmlStyleCost cost;  cost.addSheet(u"p.note {color:red; font-size:12pt}");
//   work += cost.elementCost(u"p", u"note", {}, depth);
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringView>
#include <cstdint>

namespace ovra::platform {

class HtmlStyleCost {
 public:
  // The rules of one sheet (a <style> element's text), for the elements after it.
  void addSheet(QStringView css);
  // Units of about one selector tried, for an element named name with the class attribute
  // classes and the id attribute id, depth elements deep. A rule whose selector could apply
  // counts as applied.
  std::int64_t elementCost(QStringView name, QStringView classes, QStringView id, int depth) const;
  // A <style> element gathers every sheet before it again.
  std::int64_t styleElementCost() const;
  // Whether a rule read so far could select an element by this id or anchor name: one naming
  // it after a "#", or any rule when a sheet selects by attributes or spells names with an
  // escape or an entity.
  bool mayName(QStringView name) const;

 private:
  void addRule(QStringView selectors, QStringView declarations);
  void addSelector(QStringView selector, std::int64_t applied);
  void addNames(QStringView css);
  std::int64_t appliedFor(const QString& name, QChar kind, QStringView key) const;

  std::int64_t sheets_ = 0;
  // By element name ("*" for any): units to try the rules, and ancestor steps per level.
  QHash<QString, std::int64_t> tried_;
  QHash<QString, std::int64_t> walks_;
  // By name, then "", ".class" or "#id": units of the rules that apply.
  QHash<QString, std::int64_t> applied_;
  // Names after a "#" in any sheet, lowercased; or every name.
  QSet<QString> named_;
  bool namesAny_ = false;
};

}  // namespace ovra::platform
