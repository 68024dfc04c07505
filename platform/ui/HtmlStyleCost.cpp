#include "platform/ui/HtmlStyleCost.h"

#include <QLatin1StringView>

namespace ovra::platform {
namespace {

// Units of about 25 ns of Qt's import on the machine they were measured on; only their
// proportions matter.
constexpr std::int64_t kStyleSheetVisit = 4;
constexpr std::int64_t kStyleSheetGathered = 20;
constexpr std::int64_t kStyleSelectorTried = 1;
constexpr std::int64_t kStylePseudoTried = 8;
constexpr std::int64_t kStyleCombinatorTried = 6;
constexpr std::int64_t kStyleAncestorStep = 3;
constexpr std::int64_t kStyleRuleApplied = 16;
constexpr std::int64_t kStyleDeclaration = 8;
constexpr std::int64_t kStyleFontDeclaration = 40;  // a font is resolved again

bool styleIdentChar(QChar c) {
  return c.isLetterOrNumber() || c == u'-' || c == u'_' || c.unicode() > 0x7f;
}

QStringView styleTrimmed(QStringView s) { return s.trimmed(); }

// What applying a rule's declarations costs: each one, a font one the most.
std::int64_t styleAppliedCost(QStringView declarations) {
  std::int64_t cost = kStyleRuleApplied;
  qsizetype start = 0;
  while (start <= declarations.size()) {
    qsizetype end = declarations.indexOf(u';', start);
    if (end < 0) end = declarations.size();
    const QStringView part = declarations.mid(start, end - start);
    const qsizetype colon = part.indexOf(u':');
    if (colon > 0) {
      const QStringView property = styleTrimmed(part.left(colon));
      cost += property.startsWith(QLatin1StringView("font"), Qt::CaseInsensitive)
                  ? kStyleFontDeclaration
                  : kStyleDeclaration;
    }
    start = end + 1;
  }
  return cost;
}

QString styleAppliedKey(const QString& name, QChar kind, QStringView key) {
  return name + QChar(u'\x01') + kind + key.toString().toLower();
}

}  // namespace

void HtmlStyleCost::addSheet(QStringView css) {
  ++sheets_;
  addNames(css);
  qsizetype selectorsStart = 0;
  qsizetype i = 0;
  while (i < css.size()) {
    const QChar c = css[i];
    if (c == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
      const qsizetype close = css.indexOf(QLatin1StringView("*/"), i + 2);
      i = close < 0 ? css.size() : close + 2;
      continue;
    }
    if (c == u'}') {
      selectorsStart = ++i;
      continue;
    }
    if (c != u'{') {
      ++i;
      continue;
    }
    // The declarations run to the next brace; a "{" there opens a rule inside this one
    // (@media), whose selectors start after this "{".
    qsizetype end = i + 1;
    while (end < css.size() && css[end] != u'}' && css[end] != u'{') ++end;
    addRule(css.mid(selectorsStart, i - selectorsStart), css.mid(i + 1, end - i - 1));
    if (end < css.size() && css[end] == u'}') {
      i = end + 1;
      selectorsStart = i;
    } else {
      selectorsStart = i + 1;
      i = end;
    }
  }
}

void HtmlStyleCost::addRule(QStringView selectors, QStringView declarations) {
  if (styleTrimmed(selectors).startsWith(u'@')) return;  // @page, @font-face, @media: no element
  const std::int64_t applied = styleAppliedCost(declarations);
  qsizetype start = 0;
  while (start <= selectors.size()) {
    qsizetype end = selectors.indexOf(u',', start);
    if (end < 0) end = selectors.size();
    const QStringView selector = styleTrimmed(selectors.mid(start, end - start));
    if (!selector.isEmpty()) addSelector(selector, applied);
    start = end + 1;
  }
}

// The selector's last compound (what the element itself must be) decides which elements try
// it; a combinator before it makes each try walk the element's ancestors. An escape may spell
// any name, so such a selector is tried and applied for every element.
void HtmlStyleCost::addSelector(QStringView selector, std::int64_t applied) {
  const QString any = QStringLiteral("*");
  if (selector.contains(u'\\')) {
    tried_[any] += kStyleSelectorTried + kStyleCombinatorTried;
    walks_[any] += 1;
    applied_[styleAppliedKey(any, u' ', {})] += applied;
    return;
  }
  qsizetype last = 0;
  int brackets = 0;
  for (qsizetype i = 0; i < selector.size(); ++i) {
    const QChar c = selector[i];
    if (c == u'[' || c == u'(') ++brackets;
    if ((c == u']' || c == u')') && brackets > 0) --brackets;
    const bool combinator = c.isSpace() || c == u'>' || c == u'+' || c == u'~';
    if (brackets == 0 && combinator) last = i + 1;
  }
  const QStringView compound = selector.mid(last);
  qsizetype at = 0;
  while (at < compound.size() && (styleIdentChar(compound[at]) || compound[at] == u'*')) ++at;
  QString name = compound.left(at).toString().toLower();
  if (name.isEmpty()) name = any;
  QChar kind = u' ';
  QStringView key;
  bool pseudo = false;
  int inner = 0;  // inside [...] or (...), where "." and "#" name no class or id
  while (at < compound.size()) {
    const QChar c = compound[at++];
    if (c == u':') pseudo = true;
    if (c == u'[' || c == u'(') ++inner;
    if ((c == u']' || c == u')') && inner > 0) --inner;
    if (inner > 0 || (c != u'.' && c != u'#') || kind == u'#') continue;
    const qsizetype from = at;
    while (at < compound.size() && styleIdentChar(compound[at])) ++at;
    if (kind == u' ' || c == u'#') {
      kind = c;
      key = compound.mid(from, at - from);
    }
  }
  // :not(...) and its kind apply to elements without the class or id named after it.
  if (compound.contains(u'(')) {
    kind = u' ';
    key = {};
  }
  const bool combined = last > 0;
  tried_[name] += kStyleSelectorTried + (pseudo ? kStylePseudoTried : 0) +
                  (combined ? kStyleCombinatorTried : 0);
  if (combined) walks_[name] += 1;
  applied_[styleAppliedKey(name, kind, key)] += applied;
}

// Every "#name" of the sheet wherever it stands (a colour's digits too: a name more kept costs
// nothing). An attribute selector may test any name, an escape or an entity (Qt reads entities
// in a sheet's text before its rules) may spell any.
void HtmlStyleCost::addNames(QStringView css) {
  if (css.contains(u'[') || css.contains(u'\\') || css.contains(u'&')) namesAny_ = true;
  for (qsizetype at = css.indexOf(u'#'); at >= 0; at = css.indexOf(u'#', at)) {
    const qsizetype from = ++at;
    while (at < css.size() && styleIdentChar(css[at])) ++at;
    named_.insert(css.mid(from, at - from).toString().toLower());
  }
}

bool HtmlStyleCost::mayName(QStringView name) const {
  return namesAny_ || named_.contains(name.trimmed().toString().toLower());
}

std::int64_t HtmlStyleCost::appliedFor(const QString& name, QChar kind, QStringView key) const {
  return applied_.value(styleAppliedKey(name, kind, key)) +
         applied_.value(styleAppliedKey(QStringLiteral("*"), kind, key));
}

std::int64_t HtmlStyleCost::elementCost(QStringView name, QStringView classes, QStringView id,
                                        int depth) const {
  std::int64_t cost = sheets_ * kStyleSheetVisit;
  if (tried_.isEmpty()) return cost;
  const QString element = name.toString().toLower();
  const QString any = QStringLiteral("*");
  cost += tried_.value(element) + tried_.value(any);
  cost += std::int64_t(depth) * kStyleAncestorStep * (walks_.value(element) + walks_.value(any));
  cost += appliedFor(element, u' ', {});
  qsizetype start = 0;
  while (start < classes.size()) {
    while (start < classes.size() && classes[start].isSpace()) ++start;
    qsizetype end = start;
    while (end < classes.size() && !classes[end].isSpace()) ++end;
    if (end > start) cost += appliedFor(element, u'.', classes.mid(start, end - start));
    start = end;
  }
  if (!id.isEmpty()) cost += appliedFor(element, u'#', id);
  return cost;
}

std::int64_t HtmlStyleCost::styleElementCost() const { return sheets_ * kStyleSheetGathered; }

}  // namespace ovra::platform
