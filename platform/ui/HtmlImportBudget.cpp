#include "platform/ui/HtmlImportBudget.h"

#include <QLatin1StringView>
#include <QSet>
#include <QString>
#include <algorithm>
#include <array>
#include <initializer_list>
#include <iterator>
#include <vector>

#include "platform/ui/HtmlStyleCost.h"

namespace ovra::platform {
namespace {

// A tag in a paragraph costs Qt about six characters at each picture after it.
constexpr std::int64_t kBudgetTagWeight = 6;
constexpr std::int64_t kBudgetMaxColumnSpan = 1'000'000;

bool budgetNameIs(QStringView name, QLatin1StringView wanted) {
  return name.compare(wanted, Qt::CaseInsensitive) == 0;
}

template <class Names>
bool budgetNameIn(QStringView name, const Names& names) {
  return std::any_of(std::begin(names), std::end(names),
                     [name](QLatin1StringView n) { return budgetNameIs(name, n); });
}

constexpr std::array kBudgetVoid = {QLatin1StringView("img"), QLatin1StringView("br"),
                                    QLatin1StringView("hr"), QLatin1StringView("meta")};
// Elements that start or end a paragraph, unless a style changes how elements show.
constexpr std::array kBudgetParagraphs = {
    QLatin1StringView("p"),      QLatin1StringView("div"),        QLatin1StringView("li"),
    QLatin1StringView("ul"),     QLatin1StringView("ol"),         QLatin1StringView("dl"),
    QLatin1StringView("dt"),     QLatin1StringView("dd"),         QLatin1StringView("h1"),
    QLatin1StringView("h2"),     QLatin1StringView("h3"),         QLatin1StringView("h4"),
    QLatin1StringView("h5"),     QLatin1StringView("h6"),         QLatin1StringView("table"),
    QLatin1StringView("tr"),     QLatin1StringView("td"),         QLatin1StringView("th"),
    QLatin1StringView("thead"),  QLatin1StringView("tbody"),      QLatin1StringView("tfoot"),
    QLatin1StringView("pre"),    QLatin1StringView("blockquote"), QLatin1StringView("hr"),
    QLatin1StringView("center"), QLatin1StringView("body"),       QLatin1StringView("html")};
// Elements a <p> does not close when it opens inside them: it closes the nearest open <p> only
// across the others (inline and unknown elements alike).
constexpr std::array kBudgetBlocks = {
    QLatin1StringView("div"),    QLatin1StringView("pre"),   QLatin1StringView("blockquote"),
    QLatin1StringView("center"), QLatin1StringView("dl"),    QLatin1StringView("dt"),
    QLatin1StringView("dd"),     QLatin1StringView("ul"),    QLatin1StringView("ol"),
    QLatin1StringView("li"),     QLatin1StringView("h1"),    QLatin1StringView("h2"),
    QLatin1StringView("h3"),     QLatin1StringView("h4"),    QLatin1StringView("h5"),
    QLatin1StringView("h6"),     QLatin1StringView("table"), QLatin1StringView("thead"),
    QLatin1StringView("tbody"),  QLatin1StringView("tfoot"), QLatin1StringView("tr"),
    QLatin1StringView("td"),     QLatin1StringView("th"),    QLatin1StringView("caption"),
    QLatin1StringView("body"),   QLatin1StringView("html")};
// What a table is made of.
constexpr std::array kBudgetTableParts = {QLatin1StringView("table"),   QLatin1StringView("tbody"),
                                          QLatin1StringView("thead"),   QLatin1StringView("tfoot"),
                                          QLatin1StringView("caption"), QLatin1StringView("tr"),
                                          QLatin1StringView("td"),      QLatin1StringView("th")};
// Attributes whose distinct values Qt compares with one another.
constexpr std::array kBudgetNameKeys = {QLatin1StringView("id"), QLatin1StringView("name"),
                                        QLatin1StringView("face")};

// Elements Qt never gives children.
bool budgetIsVoid(QStringView name) { return budgetNameIn(name, kBudgetVoid); }
bool budgetStartsParagraph(QStringView name) { return budgetNameIn(name, kBudgetParagraphs); }

// One element still open, as Qt's parser nests them; a table counts its rows and columns and
// the tables round it, a list its items.
struct HtmlBudgetOpen {
  QStringView name;
  std::int64_t rows = 0;
  std::int64_t columns = 0;
  std::int64_t rowColumns = 0;
  int tablesRound = 0;
  int tablesIn = 0;  // tables open up to and with this element
  int items = 0;
  bool implied = false;  // a table Qt made round a row or cell, or one outside a cell
};

// How many times Qt lays out what a table inside `round` tables holds, against a table alone:
// it lays every cell out twice (once to measure its columns), and each table round it again.
std::int64_t budgetCellWeight(int round) { return std::int64_t{1} << std::min(round, 14); }

struct HtmlBudgetAttribute {
  QStringView key;
  QStringView value;
  qsizetype from = 0;  // its source, from the space before it to the end of its value
  qsizetype to = 0;
  bool plain = false;  // key = value, the value quoted or of name characters alone
};

// An id or anchor name the import may leave out: where it is written and the tag it is in.
struct HtmlBudgetName {
  QStringView value;
  qsizetype from = 0;
  qsizetype to = 0;
  qsizetype tag = 0;
};

bool budgetNameChar(QChar c) {
  return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u'.' || c == u':';
}

// Reads the text as Qt's HTML parser does, as far as the work it counts goes; where the two
// could read a tag differently it takes the reading that counts more work.
class HtmlBudgetScanner {
 public:
  explicit HtmlBudgetScanner(QStringView html) : html_(html), end_(html.size()) {}

  qsizetype run() {
    while (pos_ < end_) {
      const qsizetype tag = html_.indexOf(u'<', pos_);
      text(html_.mid(pos_, (tag < 0 ? end_ : tag) - pos_));
      // Text in a table that passes the bound goes with the tag before it.
      if (tableWork_ > HtmlImportBudget::kMaxTableWork) return keepNamed(tag_);
      if (tag < 0) break;
      pos_ = tag + 1;
      tag_ = tag;
      if (!readTag()) return keepNamed(tag);
    }
    return keepNamed(end_);
  }

  // The admitted text as Qt is given it: without the ids and anchor names no style rule can
  // select. Qt compares each new one with every one before it, and nothing of the kit reads
  // them; what they look like stays as it was.
  QString imported(qsizetype admitted) const {
    QString out;
    out.reserve(admitted);
    qsizetype at = 0;
    for (const HtmlBudgetName& name : left_) {
      if (name.to > admitted) break;
      out += html_.mid(at, name.from - at);
      at = name.to;
    }
    out += html_.mid(at, admitted - at);
    return out;
  }

 private:
  // Ids and anchor names a style rule may select are kept and count with the other names (the
  // first past the bound cuts the text at its tag); the others are left out of the import.
  qsizetype keepNamed(qsizetype admitted) {
    endSheet();
    for (const HtmlBudgetName& name : named_) {
      if (name.tag >= admitted) break;
      if (!style_.mayName(name.value)) {
        left_.push_back(name);
        continue;
      }
      names_.insert(name.value);
      if (names_.size() > HtmlImportBudget::kMaxDistinctNames) return name.tag;
    }
    return admitted;
  }

  bool atAny(std::initializer_list<char16_t> chars) const {
    return pos_ < end_ &&
           std::find(chars.begin(), chars.end(), html_[pos_].unicode()) != chars.end();
  }
  void eatSpace() {
    while (pos_ < end_ && html_[pos_].isSpace()) ++pos_;
  }

  // A tag name or an attribute's key or value: quoted, or up to a space, "<", "=", ">" or "/>".
  QStringView word() {
    if (atAny({u'"', u'\''})) {
      const QChar quote = html_[pos_++];
      const qsizetype start = pos_;
      while (pos_ < end_ && html_[pos_] != quote) ++pos_;
      const QStringView quoted = html_.mid(start, pos_ - start);
      if (pos_ < end_) ++pos_;
      quoted_ = true;
      return quoted;
    }
    const qsizetype start = pos_;
    while (pos_ < end_) {
      const QChar c = html_[pos_];
      const bool closes = c == u'/' && pos_ + 1 < end_ && html_[pos_ + 1] == u'>';
      if (c == u'>' || closes || c == u'<' || c == u'=' || c.isSpace()) break;
      ++pos_;
    }
    return html_.mid(start, pos_ - start);
  }

  std::vector<HtmlBudgetAttribute> attributes() {
    std::vector<HtmlBudgetAttribute> found;
    for (;;) {
      const qsizetype from = pos_;
      eatSpace();
      if (pos_ >= end_ || atAny({u'>', u'/'})) break;
      const QStringView key = word();
      if (key.isEmpty()) break;
      eatSpace();
      QStringView value = u"1";
      bool plain = false;
      if (atAny({u'='})) {
        ++pos_;
        eatSpace();
        const bool quote = atAny({u'"', u'\''});
        const qsizetype start = pos_;
        value = word();
        plain = quote ? pos_ - start == value.size() + 2
                      : !value.isEmpty() && std::all_of(value.begin(), value.end(), budgetNameChar);
        plain = plain && !value.contains(u'&') &&
                (pos_ >= end_ || atAny({u'>', u'/'}) || html_[pos_].isSpace());
      }
      found.push_back({key, value, from, pos_, plain && from < pos_ && html_[from].isSpace()});
    }
    return found;
  }

  // Up to the tag's ">": whether a "/" closed it. A "<" ends it too, read as the next tag.
  bool finishTag() {
    bool closed = false;
    while (pos_ < end_ && html_[pos_] != u'>' && html_[pos_] != u'<') {
      if (html_[pos_] == u'/') closed = true;
      ++pos_;
    }
    if (pos_ < end_ && html_[pos_] == u'>') ++pos_;
    return closed;
  }

  void text(QStringView segment) {
    paragraph_ += segment.size();
    tableWork_ += segment.size() * contentWeight();
    if (!inStyle_) return;
    css_ += segment;
    styleSeen(segment);
  }

  // Qt reads a <style> element's text as one sheet, for the elements after it.
  void endSheet() {
    if (!inStyle_) return;
    inStyle_ = false;
    style_.addSheet(css_);
    css_.clear();
  }

  // A style sheet or a style attribute: its font families, and whether it may change which
  // elements start paragraphs.
  void styleSeen(QStringView css) {
    // An escape may spell "display" too.
    if (css.contains(QLatin1StringView("display"), Qt::CaseInsensitive) || css.contains(u'\\')) {
      displayChanged_ = true;
    }
    qsizetype at = 0;
    while ((at = css.indexOf(QLatin1StringView("font"), at, Qt::CaseInsensitive)) >= 0) {
      qsizetype p = at + 4;
      if (css.mid(p).startsWith(QLatin1StringView("-family"), Qt::CaseInsensitive)) p += 7;
      while (p < css.size() && css[p].isSpace()) ++p;
      at = p;
      if (p >= css.size() || css[p] != u':') continue;
      qsizetype stop = p + 1;
      while (stop < css.size() && css[stop] != u';' && css[stop] != u'}') ++stop;
      names_.insert(css.mid(p + 1, stop - p - 1));
      at = stop;
    }
  }

  // After "<": a comment, an end tag or a start tag. False when it passes a bound.
  bool readTag() {
    eatSpace();
    if (atAny({u'!'})) {
      ++pos_;
      if (html_.mid(pos_).startsWith(QLatin1StringView("--"))) {
        const qsizetype close = html_.indexOf(QLatin1StringView("-->"), pos_ + 2);
        pos_ = close < 0 ? end_ : close + 3;
      } else {
        const qsizetype close = html_.indexOf(u'>', pos_);
        pos_ = close < 0 ? end_ : close + 1;
      }
      return true;
    }
    paragraph_ += kBudgetTagWeight;
    tableWork_ += kBudgetTagWeight * contentWeight();
    if (atAny({u'/'})) {
      ++pos_;
      const QStringView name = word();
      finishTag();
      endTag(name);
      return true;
    }
    quoted_ = false;
    const QStringView name = word();
    const auto attrs = attributes();
    const bool closed = finishTag() && !quoted_;
    return startTag(name, attrs, closed);
  }

  void endTag(QStringView name) {
    if (name.isEmpty()) return;
    if (budgetStartsParagraph(name) && !displayChanged_) paragraph_ = 0;
    if (budgetNameIs(name, QLatin1StringView("style"))) endSheet();
    const int at = nearest({name});
    if (at < 0) return;
    // Tables an end tag closes from outside, and tables Qt made itself, stay open in the
    // document Qt builds: the next table it makes there goes inside them (as its imports
    // show), so they still count.
    for (auto i = std::size_t(at); i < open_.size(); ++i) {
      const bool table = budgetNameIs(open_[i].name, QLatin1StringView("table"));
      if (table && (i > std::size_t(at) || open_[i].implied)) ++tablesLeftOpen_;
    }
    open_.resize(static_cast<std::size_t>(at));
  }

  // Whether a table is open inside the element at index (a definition then stays where it
  // is: the reading that counts more work).
  bool tableAbove(int index) const {
    return std::any_of(open_.begin() + (index + 1), open_.end(), [](const HtmlBudgetOpen& e) {
      return budgetNameIs(e.name, QLatin1StringView("table"));
    });
  }

  bool startTag(QStringView name, const std::vector<HtmlBudgetAttribute>& attrs, bool closed) {
    if (name.isEmpty()) return true;  // Qt nests nothing in a tag without a name
    endSheet();                       // a tag inside <style> ends what Qt could read as its sheet
    if (!findParent(name)) return false;
    const bool isStyle = budgetNameIs(name, QLatin1StringView("style"));
    styleWork_ += style_.elementCost(name, attribute(attrs, "class"), attribute(attrs, "id"),
                                     static_cast<int>(open_.size()));
    if (isStyle) styleWork_ += style_.styleElementCost();
    if (styleWork_ > HtmlImportBudget::kMaxStyleWork) return false;
    if (!countElement(name, attrs)) return false;
    if (budgetStartsParagraph(name) && !displayChanged_) paragraph_ = 0;
    if (closed || budgetIsVoid(name)) return true;
    if (!push(name)) return false;
    if (isStyle) inStyle_ = true;
    return true;
  }

  static QStringView attribute(const std::vector<HtmlBudgetAttribute>& attrs, const char* key) {
    for (const auto& a : attrs) {
      if (budgetNameIs(a.key, QLatin1StringView(key))) return a.value;
    }
    return {};
  }

  bool push(QStringView name) {
    if (open_.size() >= static_cast<std::size_t>(HtmlImportBudget::kMaxDepth)) return false;
    HtmlBudgetOpen element{name};
    if (budgetNameIs(name, QLatin1StringView("table"))) {
      element.tablesRound = tablesOpen();
      // Outside a cell of the table round it (in its row, section or caption) Qt does not
      // close it in its document either.
      const int part = innermostTablePart();
      element.implied = part >= 0 && !isAt(part, "td") && !isAt(part, "th");
    }
    pushOpen(element);
    return true;
  }

  void pushOpen(HtmlBudgetOpen element) {
    const bool table = budgetNameIs(element.name, QLatin1StringView("table"));
    element.tablesIn = (open_.empty() ? 0 : open_.back().tablesIn) + (table ? 1 : 0);
    open_.push_back(element);
  }

  int tablesOpen() const { return tablesLeftOpen_ + (open_.empty() ? 0 : open_.back().tablesIn); }

  // How many times Qt lays out what is read now: none outside tables.
  std::int64_t contentWeight() const {
    const int tables = tablesOpen();
    return tables > 0 ? budgetCellWeight(tables - 1) : 0;
  }

  // Whether a table inside `round` tables still has room for its first cell.
  bool firstCellFits(int round) const {
    return tableWork_ + HtmlImportBudget::kTableCellWork * budgetCellWeight(round) <=
           HtmlImportBudget::kMaxTableWork;
  }

  // The open element nearest the innermost one whose name is one of names; -1: none.
  int nearest(std::initializer_list<QStringView> names) const {
    for (auto i = static_cast<int>(open_.size()) - 1; i >= 0; --i) {
      for (QStringView n : names) {
        if (open_[static_cast<std::size_t>(i)].name.compare(n, Qt::CaseInsensitive) == 0) return i;
      }
    }
    return -1;
  }
  void closeAbove(int index) { open_.resize(static_cast<std::size_t>(index) + 1); }

  // Where Qt puts the element (as its imports show): a paragraph beside the nearest open one
  // when only inline elements are open inside that one, a list item beside one it would open
  // inside, a definition in its list, or at the top outside any list; a table's parts as
  // placeTablePart says. Elsewhere it stays inside the innermost open element. A style sheet
  // that may change how elements show leaves only the innermost paragraph closed. False when
  // a table Qt makes round the element passes a bound.
  bool findParent(QStringView name) {
    const auto is = [name](const char* n) { return budgetNameIs(name, QLatin1StringView(n)); };
    if (is("p")) {
      int at = static_cast<int>(open_.size()) - 1;
      if (!displayChanged_) {
        while (at >= 0 && !budgetNameIs(open_[std::size_t(at)].name, QLatin1StringView("p")) &&
               !budgetNameIn(open_[std::size_t(at)].name, kBudgetBlocks)) {
          --at;
        }
      }
      if (at >= 0 && budgetNameIs(open_[std::size_t(at)].name, QLatin1StringView("p"))) {
        open_.resize(std::size_t(at));
      }
    } else if (is("li")) {
      if (!open_.empty() && open_.back().name.compare(name, Qt::CaseInsensitive) == 0) {
        open_.pop_back();
      }
    } else if (is("dd") || is("dt")) {
      const int list = nearest({u"dl"});
      if (tableAbove(list)) return true;
      if (list < 0) {
        open_.clear();
      } else {
        closeAbove(list);
      }
    } else if (budgetNameIn(name, kBudgetTableParts)) {
      return placeTablePart(name);
    }
    return true;
  }

  bool isAt(int index, const char* name) const {
    return index >= 0 && index < static_cast<int>(open_.size()) &&
           budgetNameIs(open_[std::size_t(index)].name, QLatin1StringView(name));
  }

  // The innermost open table part (table, section, caption, row or cell); -1: none.
  int innermostTablePart() const {
    for (auto i = static_cast<int>(open_.size()) - 1; i >= 0; --i) {
      if (budgetNameIn(open_[std::size_t(i)].name, kBudgetTableParts)) return i;
    }
    return -1;
  }

  // A cell goes in its row, or in a row Qt adds to a table with none yet or to a section of
  // the table; a row goes in its table or section. Outside any table both go in a table Qt
  // makes at the top. In any other place (a section or caption inside a cell, a table whose
  // rows were closed) Qt makes a table there, inside the cell, as its imports show.
  bool placeTablePart(QStringView name) {
    const auto is = [name](const char* n) { return budgetNameIs(name, QLatin1StringView(n)); };
    const bool cell = is("td") || is("th");
    const int at = innermostTablePart();
    if (at < 0) {
      if (!cell && !is("tr")) return true;
      open_.clear();
      impliedTable();
      if (cell) impliedRow();
      return true;
    }
    const bool section = isAt(at, "tbody") || isAt(at, "thead") || isAt(at, "tfoot");
    const bool inTable = isAt(at - 1, "table");
    if (cell) {
      const int table = isAt(at, "table")                             ? at
                        : (section || isAt(at, "caption")) && inTable ? at - 1
                                                                      : -1;
      if (isAt(at, "tr")) {
        closeAbove(at);
      } else if ((isAt(at, "td") || isAt(at, "th")) && isAt(at - 1, "tr")) {
        closeAbove(at - 1);
      } else if (table >= 0 && open_[std::size_t(table)].rows == 0) {
        // A table or section with no row yet gets one; once it had rows, Qt makes a table.
        closeAbove(isAt(at, "caption") ? table : at);
        impliedRow();
      } else {
        if (!nestedTable()) return false;
        impliedRow();
      }
      return true;
    }
    if (is("tr")) {
      if (isAt(at, "table") || (section && inTable)) {
        closeAbove(at);
      } else if (section) {
        return nestedTable();
      } else if (const int table = nearest({u"table"}); table >= 0) {
        closeAbove(table);
      }
      return true;
    }
    // A section or caption: in its table when nothing else of it is open.
    if (isAt(at, "table")) closeAbove(at);
    return true;
  }

  // Qt makes a table round a row or cell outside one.
  void impliedTable() {
    HtmlBudgetOpen table{u"table"};
    table.implied = true;
    pushOpen(table);
    ++tables_;
  }

  // The row Qt adds for a cell outside one, in the nearest table.
  void impliedRow() {
    if (const int table = nearest({u"table"}); table >= 0) {
      HtmlBudgetOpen& t = open_[static_cast<std::size_t>(table)];
      grow(t, std::max<std::int64_t>(t.rows, 1), t.columns);
    }
    pushOpen({u"tr"});
  }

  // A table Qt makes inside the innermost element; false when its first cell passes a bound.
  bool nestedTable() {
    const int round = tablesOpen();
    ++tables_;
    if (!firstCellFits(round)) return false;
    if (open_.size() >= static_cast<std::size_t>(HtmlImportBudget::kMaxDepth)) return false;
    HtmlBudgetOpen table{u"table"};
    table.tablesRound = round;
    table.implied = true;
    pushOpen(table);
    return true;
  }

  // The open list nearest the innermost element, or nullptr.
  HtmlBudgetOpen* openList() {
    const int at = nearest({u"ul", u"ol"});
    return at < 0 ? nullptr : &open_[static_cast<std::size_t>(at)];
  }

  // The work the element itself costs Qt; false when it passes a bound.
  bool countElement(QStringView name, const std::vector<HtmlBudgetAttribute>& attrs) {
    const auto is = [name](const char* n) { return budgetNameIs(name, QLatin1StringView(n)); };
    for (const auto& a : attrs) {
      const bool anchorName = budgetNameIs(a.key, QLatin1StringView("id")) ||
                              (is("a") && budgetNameIs(a.key, QLatin1StringView("name")));
      if (anchorName && a.plain) {
        named_.push_back({a.value, a.from, a.to, tag_});
      } else if (budgetNameIn(a.key, kBudgetNameKeys)) {
        names_.insert(a.value);
      } else if (budgetNameIs(a.key, QLatin1StringView("style"))) {
        styleSeen(a.value);
      }
    }
    if (is("img")) {
      pictureWork_ += paragraph_;
      if (pictureWork_ > HtmlImportBudget::kMaxPictureWork) return false;
    } else if (is("li")) {
      if (++listItems_ > HtmlImportBudget::kMaxListItems) return false;
      HtmlBudgetOpen* list = openList();
      if (list && ++list->items > HtmlImportBudget::kMaxListItemsInOneList) return false;
    } else if (is("table")) {
      ++tables_;
      // Its first cell, laid out twice for each table round it, must fit.
      if (!firstCellFits(tablesOpen())) return false;
    } else if (is("tr")) {
      if (const int table = nearest({u"table"}); table >= 0) {
        HtmlBudgetOpen& t = open_[static_cast<std::size_t>(table)];
        grow(t, t.rows + 1, t.columns);
        t.rowColumns = 0;
      }
    } else if (is("td") || is("th")) {
      if (const int table = nearest({u"table"}); table >= 0) {
        HtmlBudgetOpen& t = open_[static_cast<std::size_t>(table)];
        t.rowColumns += columnSpan(attrs);
        grow(t, std::max<std::int64_t>(t.rows, 1), std::max(t.columns, t.rowColumns));
      }
    }
    if (tables_ > HtmlImportBudget::kMaxTables) return false;
    if (tableWork_ > HtmlImportBudget::kMaxTableWork) return false;
    return names_.size() <= HtmlImportBudget::kMaxDistinctNames;
  }

  void grow(HtmlBudgetOpen& table, std::int64_t rows, std::int64_t columns) {
    tableWork_ += (rows * columns - table.rows * table.columns) * HtmlImportBudget::kTableCellWork *
                  budgetCellWeight(table.tablesRound);
    table.rows = rows;
    table.columns = columns;
  }

  // The columns a cell spans: the digits of its colspan (1 without any).
  static std::int64_t columnSpan(const std::vector<HtmlBudgetAttribute>& attrs) {
    std::int64_t span = 0;
    for (const auto& a : attrs) {
      if (!budgetNameIs(a.key, QLatin1StringView("colspan"))) continue;
      span = 0;
      for (const QChar c : a.value) {
        if (c < u'0' || c > u'9') {
          if (span > 0) break;
          continue;
        }
        span = std::min(kBudgetMaxColumnSpan, span * 10 + (c.unicode() - u'0'));
      }
    }
    return std::max<std::int64_t>(span, 1);
  }

  QStringView html_;
  qsizetype end_;
  qsizetype pos_ = 0;
  bool quoted_ = false;
  std::vector<HtmlBudgetOpen> open_;
  QSet<QStringView> names_;
  std::vector<HtmlBudgetName> named_;  // ids and anchor names written plainly, in order
  std::vector<HtmlBudgetName> left_;   // those the import leaves out
  qsizetype tag_ = 0;                  // where the tag being read starts
  std::int64_t tables_ = 0;
  int tablesLeftOpen_ = 0;
  std::int64_t listItems_ = 0;
  std::int64_t paragraph_ = 0;
  std::int64_t pictureWork_ = 0;
  bool inStyle_ = false;
  QString css_;
  HtmlStyleCost style_;
  bool displayChanged_ = false;
  std::int64_t styleWork_ = 0;
  std::int64_t tableWork_ = 0;
};

}  // namespace

qsizetype HtmlImportBudget::admitted(QStringView html) { return HtmlBudgetScanner(html).run(); }

QString HtmlImportBudget::imported(QStringView html, bool* cut) {
  HtmlBudgetScanner scanner(html);
  const qsizetype admitted = scanner.run();
  if (cut && admitted < html.size()) *cut = true;
  return scanner.imported(admitted);
}

}  // namespace ovra::platform
