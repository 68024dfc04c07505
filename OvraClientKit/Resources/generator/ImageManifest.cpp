/*
 * Parses the picture manifest, a text with one JSON object per line, into checked entries.
 * readManifest handles line splitting, comments, names and duplicates, and passes the rest of each
 * object to checkEntry, which fills the entry and returns a reason if something is wrong. The
 * first problem ends the reading with a message holding file, line number and name, so a caller
 * gets either the complete list or an error.
 */
#include "ImageManifest.h"

#include <set>
#include <sstream>

#include "IconPainter.h"
#include "platform/foundation/Json.h"
#include "platform/foundation/Paths.h"

namespace ovra::bundle {
namespace {

constexpr double kMaxPoints = 1024;

// Gives nothing unless the value is an array of exactly two numbers. Ranges are left to the
// caller, because points and caps have different limits.
std::optional<QSizeF> pointPair(const platform::Json& value) {
  if (!value.is_array() || value.size() != 2 || !value[0].is_number() || !value[1].is_number()) {
    return std::nullopt;
  }
  return QSizeF(value[0].get<double>(), value[1].get<double>());
}

// Returns an empty string on success. On failure the entry may be partly filled, and readManifest
// drops it.
std::string checkEntry(const platform::Json& line, ManifestEntry& entry) {
  for (const auto& [key, value] : line.items()) {
    // Rejecting unknown keys turns a misspelt optional key such as "caps" into an error instead of
    // silently ignoring it.
    if (key != "name" && key != "points" && key != "recipe" && key != "colours" && key != "caps" &&
        key != "text") {
      return "unknown key \"" + key + "\"";
    }
  }
  const auto points = pointPair(line.value("points", platform::Json()));
  if (!points || points->width() <= 0 || points->height() <= 0 || points->width() > kMaxPoints ||
      points->height() > kMaxPoints) {
    return "\"points\" must be two sizes between 0 and 1024";
  }
  entry.points = *points;
  const std::string recipe = line.value("recipe", std::string());
  const Recipe* known = findRecipe(QString::fromStdString(recipe));
  if (!known) return "unknown recipe \"" + recipe + "\"";
  entry.recipe = QString::fromStdString(recipe);
  const platform::Json colours = line.value("colours", platform::Json());
  if (!colours.is_array()) return "\"colours\" must be a list";
  for (const auto& c : colours) {
    const QColor colour =
        c.is_string() ? QColor::fromString(QString::fromStdString(c.get<std::string>())) : QColor();
    if (!colour.isValid()) return "bad colour " + c.dump();
    entry.colours.push_back(colour);
  }
  // The count must match exactly, since the draw functions pick colours by index.
  if (int(entry.colours.size()) != known->colours) {
    return "recipe \"" + recipe + "\" takes " + std::to_string(known->colours) + " colours";
  }
  if (line.contains("caps")) {
    const auto caps = pointPair(line["caps"]);
    // At least one point must remain beyond the caps in both directions: for a width of 40, a cap
    // of 39 passes and 39.5 fails.
    if (!caps || caps->width() < 0 || caps->height() < 0 ||
        caps->width() + 1 > entry.points.width() || caps->height() + 1 > entry.points.height()) {
      return "\"caps\" must leave a stretchable middle";
    }
    entry.caps = caps;
  }
  if (line.contains("text")) {
    if (!line["text"].is_string()) return "\"text\" must be text";
    entry.text = QString::fromStdString(line["text"].get<std::string>());
  }
  if (known->needsText && entry.text.isEmpty()) return "recipe \"" + recipe + "\" needs \"text\"";
  return {};
}

}  // namespace

platform::Expected<std::vector<ManifestEntry>> readManifest(const std::string& text,
                                                            const std::string& fileName) {
  std::vector<ManifestEntry> out;
  std::set<QString> names;
  std::istringstream lines(text);
  std::string raw;
  int number = 0;
  while (std::getline(lines, raw)) {
    ++number;
    const auto first = raw.find_first_not_of(" \t\r");
    // Blank lines and lines starting with "//" are skipped after counting, so reported numbers
    // still match the text.
    if (first == std::string::npos || raw.compare(first, 2, "//") == 0) continue;
    auto fail = [&](const std::string& name, const std::string& why) {
      return platform::makeError(fileName + ":" + std::to_string(number) + ": " +
                                 (name.empty() ? std::string("(no name)") : name) + ": " + why);
    };
    auto line = platform::parseJsonObject(raw);
    if (!line) return fail("", "not a JSON object (" + line.error().message + ")");
    const std::string name = line->value("name", std::string());
    // "@" would read as a scale suffix, "[" is how emoji pictures are named.
    if (!platform::safePathComponent(name) || name.find('@') != std::string::npos ||
        name.starts_with("[")) {
      return fail(name, "name must be a plain file name without \"@\" or a leading \"[\"");
    }
    ManifestEntry entry;
    entry.line = number;
    entry.name = QString::fromStdString(name);
    // The set spans the whole manifest, so a repeated name fails even when the two entries are
    // otherwise identical.
    if (!names.insert(entry.name).second) return fail(name, "name listed twice");
    if (std::string why = checkEntry(*line, entry); !why.empty()) return fail(name, why);
    out.push_back(std::move(entry));
  }
  return out;
}

}  // namespace ovra::bundle
