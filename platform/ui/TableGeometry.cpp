/*
 * Keeps the vertical layout of a sectioned list as two levels of running sums: where a section
 * starts in the content, and where a row starts below its section's header. Edits change the
 * stored heights first and then call rebuild from the earliest section touched, since a height
 * change moves what lies below it. Lookups by position are binary searches over these offsets, and
 * lookups by path add section start, header height and row offset. The lookups trust the offsets
 * as they stand, so heights must not be changed without a rebuild.
 */
#include "platform/ui/TableGeometry.h"

#include <algorithm>

namespace ovra::platform {

void TableGeometry::reset(std::vector<Section> sections, double top, double bottomExtra) {
  sections_ = std::move(sections);
  top_ = top;
  bottomExtra_ = bottomExtra;
  rowStart_.assign(sections_.size(), {});
  rebuild(0);
}

// y runs in content coordinates and r below the section's header. With top 10, header 18, rows of
// 44 and 60 and footer 18, the section starts at 10, its row offsets are {0, 44} and the next
// section starts at 10 + 18 + 104 + 18 = 150.
void TableGeometry::rebuild(std::size_t from, std::size_t fromRow) {
  sectionStart_.resize(sections_.size());
  rowStart_.resize(sections_.size());
  double y = from == 0 ? top_ : sectionStart_[from - 1];
  if (from > 0) {
    const Section& prev = sections_[from - 1];
    const auto& starts = rowStart_[from - 1];
    y += prev.header + (starts.empty() ? 0 : starts.back() + prev.rows.back()) + prev.footer;
  }
  for (std::size_t s = from; s < sections_.size(); ++s) {
    sectionStart_[s] = y;
    const Section& section = sections_[s];
    auto& starts = rowStart_[s];
    // Rows before fromRow kept their heights, so their offsets stand (appending stays cheap).
    std::size_t i = s == from ? std::min(fromRow, starts.size()) : 0;
    starts.resize(section.rows.size());
    // Limited again after the resize, as the section may now have fewer rows than it had offsets.
    // When i reaches the row count the loop is skipped, and r is already the height of all the
    // rows.
    i = std::min(i, starts.size());
    // Resumes at the bottom of row i - 1. A negative height counts as zero, so the offsets never
    // decrease, which the binary searches rely on.
    double r = i == 0 ? 0 : starts[i - 1] + std::max(0.0, section.rows[i - 1]);
    for (; i < section.rows.size(); ++i) {
      starts[i] = r;
      r += std::max(0.0, section.rows[i]);
    }
    y += section.header + r + section.footer;
  }
}

void TableGeometry::setTopAndBottom(double top, double bottomExtra) {
  top_ = top;
  bottomExtra_ = bottomExtra;
  rebuild(0);
}

void TableGeometry::setRowHeight(const IndexPath& path, double height) {
  if (!contains(path)) return;
  sections_[path.section].rows[path.row] = height;
  rebuild(path.section);
}

void TableGeometry::setRowHeights(const std::vector<std::pair<IndexPath, double>>& heights) {
  // The section count stands for "nothing changed": if no path was valid, first keeps it and no
  // rebuild runs.
  int first = numberOfSections();
  for (const auto& [path, height] : heights) {
    if (!contains(path)) continue;
    sections_[path.section].rows[path.row] = height;
    first = std::min(first, path.section);
  }
  if (first < numberOfSections()) rebuild(static_cast<std::size_t>(first));
}

void TableGeometry::insertRows(int section, const std::vector<int>& rows,
                               const std::vector<double>& heights) {
  if (section < 0 || section >= numberOfSections() || rows.empty()) return;
  auto& old = sections_[section].rows;
  // The indices ascend, so if the first is at or past the end they all are. They are then appended
  // in order without gaps, whatever their exact values.
  if (rows.front() >= static_cast<int>(old.size())) {
    // Added after the last row: the rows there are neither copied nor walked.
    for (std::size_t i = 0; i < rows.size(); ++i)
      old.push_back(i < heights.size() ? heights[i] : 0);
    // old already includes the new rows, so the difference is the earlier row count, the index of
    // the first new row.
    rebuild(static_cast<std::size_t>(section), old.size() - rows.size());
    return;
  }
  // Old rows fill the places up to the next inserted index. Old heights {10, 20, 30} with rows {1,
  // 3} and heights {5, 6} become {10, 5, 20, 6, 30}. A row without a height gets 0.
  std::vector<double> merged;
  merged.reserve(old.size() + rows.size());
  std::size_t kept = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto at = static_cast<std::size_t>(std::max(0, rows[i]));
    while (merged.size() < at && kept < old.size()) merged.push_back(old[kept++]);
    merged.push_back(i < heights.size() ? heights[i] : 0);
  }
  while (kept < old.size()) merged.push_back(old[kept++]);
  old = std::move(merged);
  rebuild(static_cast<std::size_t>(section), static_cast<std::size_t>(std::max(0, rows.front())));
}

void TableGeometry::removeRows(int section, const std::vector<int>& rows) {
  if (section < 0 || section >= numberOfSections() || rows.empty()) return;
  auto& old = sections_[section].rows;
  std::vector<double> kept;
  kept.reserve(old.size());
  // One walk over both lists: r only moves forward, which is why rows must ascend. Indices outside
  // the section match nothing.
  std::size_t r = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    while (r < rows.size() && rows[r] < static_cast<int>(i)) ++r;
    if (r < rows.size() && rows[r] == static_cast<int>(i)) continue;
    kept.push_back(old[i]);
  }
  old = std::move(kept);
  rebuild(static_cast<std::size_t>(section));
}

void TableGeometry::insertRow(const IndexPath& path, double height) {
  if (path.section < 0 || path.section >= numberOfSections()) return;
  auto& rows = sections_[path.section].rows;
  // An index outside the section is moved to its nearest end instead of being refused; only a bad
  // section is ignored.
  const int at = std::clamp(path.row, 0, static_cast<int>(rows.size()));
  rows.insert(rows.begin() + at, height);
  rebuild(path.section);
}

void TableGeometry::removeRow(const IndexPath& path) {
  if (!contains(path)) return;
  auto& rows = sections_[path.section].rows;
  rows.erase(rows.begin() + path.row);
  rebuild(path.section);
}

int TableGeometry::numberOfRows(int section) const {
  if (section < 0 || section >= numberOfSections()) return 0;
  return static_cast<int>(sections_[section].rows.size());
}

// The check to pass before indexing sections_ and rowStart_ with a path, as those accesses have no
// bounds check of their own.
bool TableGeometry::contains(const IndexPath& path) const {
  return path.section >= 0 && path.section < numberOfSections() && path.row >= 0 &&
         path.row < numberOfRows(path.section);
}

double TableGeometry::contentHeight() const {
  if (sections_.empty()) return top_ + bottomExtra_;
  const std::size_t last = sections_.size() - 1;
  const Section& s = sections_[last];
  const double rows =
      rowStart_[last].empty() ? 0 : rowStart_[last].back() + std::max(0.0, s.rows.back());
  // top_ is already part of the section's start; only the space below the last footer is added.
  return sectionStart_[last] + s.header + rows + s.footer + bottomExtra_;
}

std::pair<double, double> TableGeometry::rowSpan(const IndexPath& p) const {
  if (!contains(p)) return {0, 0};
  const Section& s = sections_[p.section];
  return {sectionStart_[p.section] + s.header + rowStart_[p.section][p.row],
          std::max(0.0, s.rows[p.row])};
}

std::pair<double, double> TableGeometry::headerSpan(int section) const {
  if (section < 0 || section >= numberOfSections()) return {0, 0};
  return {sectionStart_[section], sections_[section].header};
}

std::pair<double, double> TableGeometry::footerSpan(int section) const {
  if (section < 0 || section >= numberOfSections()) return {0, 0};
  const Section& s = sections_[section];
  const double rows =
      rowStart_[section].empty() ? 0 : rowStart_[section].back() + std::max(0.0, s.rows.back());
  return {sectionStart_[section] + s.header + rows, s.footer};
}

IndexPath TableGeometry::rowAt(double y) const {
  // Finds the first section starting after y, so the one before it holds y. A y exactly on a
  // boundary belongs to what starts there.
  auto it = std::upper_bound(sectionStart_.begin(), sectionStart_.end(), y);
  if (it == sectionStart_.begin()) return {-1, -1};
  const int s = static_cast<int>(it - sectionStart_.begin()) - 1;
  const double local = y - sectionStart_[s] - sections_[s].header;
  const auto& starts = rowStart_[s];
  if (local < 0 || starts.empty()) return {-1, -1};
  auto r = std::upper_bound(starts.begin(), starts.end(), local);
  const int row = static_cast<int>(r - starts.begin()) - 1;
  // Rows follow each other without gaps, so this is true only below the last row, in the footer or
  // beyond.
  if (local >= starts[row] + std::max(0.0, sections_[s].rows[row])) return {-1, -1};
  return {s, row};
}

std::vector<IndexPath> TableGeometry::rowsIn(double top, double bottom) const {
  std::vector<IndexPath> out;
  for (int s : sectionsIn(top, bottom)) {
    const auto& starts = rowStart_[s];
    if (starts.empty()) continue;
    const double base = sectionStart_[s] + sections_[s].header;
    auto first = std::upper_bound(starts.begin(), starts.end(), top - base);
    // One step back from the first row starting after top, because that earlier row may still
    // reach across top. If top lies in the header, the scan starts at row 0.
    int row = std::max(0, static_cast<int>(first - starts.begin()) - 1);
    for (; row < static_cast<int>(starts.size()); ++row) {
      const double y = base + starts[row];
      if (y >= bottom) break;
      // Strict, so a row ending exactly at top is left out.
      if (y + std::max(0.0, sections_[s].rows[row]) > top) out.push_back({s, row});
    }
  }
  return out;
}

std::vector<int> TableGeometry::sectionsIn(double top, double bottom) const {
  std::vector<int> out;
  auto it = std::upper_bound(sectionStart_.begin(), sectionStart_.end(), top);
  // Starts at the section holding top, or at the first one when top lies above them all.
  int s = std::max(0, static_cast<int>(it - sectionStart_.begin()) - 1);
  for (; s < numberOfSections(); ++s) {
    if (sectionStart_[s] >= bottom) break;
    if (footerSpan(s).first + sections_[s].footer > top || sections_[s].rows.empty()) {
      out.push_back(s);
    }
  }
  return out;
}

}  // namespace ovra::platform
