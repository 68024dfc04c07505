/*
 * Gathers secrets and log paths first and matches them only in run(), so a ledger read after a log
 * still counts for that log. Order matters in one place: addLogFolder() sets runStart_, which
 * scan() compares against, so it must come before other scans. run() builds one Matcher over the
 * secrets, streams the logs through it in chunks and folds the counts into one finding per file
 * and kind. A missing log folder, an unreadable ledger or log, or an empty set of secrets becomes
 * a problem, which fails the result just as a finding does.
 */
#include "tests/audit/LogAudit.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <system_error>
#include <unordered_map>
#include <utility>

namespace ovra::audit {
namespace {

namespace fs = std::filesystem;

std::uint64_t keyOf(const char* p) {
  // Six bytes go into an eight-byte integer; without the zeroing the two left over would be
  // indeterminate and equal prefixes could give different keys. The caller must have six readable
  // bytes at p.
  std::uint64_t key = 0;
  std::memcpy(&key, p, LogAudit::kMinSecretLength);
  return key;
}

// Finds every secret in a stream of chunks: the first bytes of each secret index it, and a
// table of two-byte starts skips most positions at once.
class Matcher {
 public:
  // Relies on addSecret() having dropped values under six bytes, since keyOf() would read past
  // them. Secrets with the same first six bytes share one bucket of indices.
  explicit Matcher(const std::vector<Secret>& secrets) : secrets_(secrets) {
    for (std::size_t i = 0; i < secrets.size(); ++i) {
      const std::string& v = secrets[i].value;
      starts_[pairOf(v.data())] = true;
      byKey_[keyOf(v.data())].push_back(i);
      longest_ = std::max(longest_, v.size());
    }
  }

  std::size_t longest() const { return longest_; }

  // Counts matches that start in text[0, end); text may run on past end for the overlap.
  void match(std::string_view text, std::size_t end, std::vector<std::size_t>& counts) const {
    if (text.size() < LogAudit::kMinSecretLength) return;
    // A start needs six bytes after it for keyOf(): a 10-byte text has starts 0 to 4, as 10 - 6 +
    // 1 = 5. The check above keeps the subtraction from wrapping.
    const std::size_t last = std::min(end, text.size() - LogAudit::kMinSecretLength + 1);
    for (std::size_t at = 0; at < last; ++at) {
      if (!starts_[pairOf(text.data() + at)]) continue;
      auto it = byKey_.find(keyOf(text.data() + at));
      if (it == byKey_.end()) continue;
      for (std::size_t i : it->second) {
        // compare() clips at the end of text, so a secret cut off there is unequal and not
        // counted.
        if (text.compare(at, secrets_[i].value.size(), secrets_[i].value) == 0) ++counts[i];
      }
    }
  }

 private:
  static std::size_t pairOf(const char* p) {
    // "a1" gives 0x61 << 8 | 0x31 = 24881. The casts matter where char is signed: a byte above
    // 0x7F would turn into a negative number and a wild index.
    return static_cast<unsigned char>(p[0]) << 8 | static_cast<unsigned char>(p[1]);
  }

  // Held by reference and addressed by index, so the vector must outlive the matcher and stay
  // unchanged.
  const std::vector<Secret>& secrets_;
  std::vector<bool> starts_ = std::vector<bool>(1 << 16, false);
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> byKey_;
  std::size_t longest_ = 0;
};

// Per-secret match counts of one file, read in chunks that overlap by a secret's length.
bool countInFile(const fs::path& file, const Matcher& matcher, std::vector<std::size_t>& counts) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  constexpr std::size_t kChunk = 4u << 20;
  // One byte less than the longest secret is the most that can sit before a boundary while the
  // secret is still incomplete.
  const std::size_t overlap = matcher.longest() > 0 ? matcher.longest() - 1 : 0;
  std::string buffer;
  std::string chunk(kChunk, '\0');
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    const auto got = static_cast<std::size_t>(in.gcount());
    if (got == 0) break;
    buffer.append(chunk.data(), got);
    const bool atEnd = !in;
    // With a longest secret of 20 bytes, a full first chunk of 4194304 is matched for starts below
    // 4194285. The 19 bytes behind stay in the buffer and are matched together with the next
    // chunk, so no start is counted twice.
    const std::size_t end =
        atEnd ? buffer.size() : buffer.size() - std::min(overlap, buffer.size());
    matcher.match(buffer, end, counts);
    buffer.erase(0, end);
  }
  return true;
}

bool endsWith(const std::string& text, const std::string& suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool isLogName(const std::string& name) {
  return endsWith(name, ".log") || endsWith(name, ".out") || endsWith(name, ".reports");
}

bool isLedgerName(const std::string& name) {
  return name == "secrets.txt" || endsWith(name, ".secrets");
}

}  // namespace

void LogAudit::addSecret(std::string kind, std::string value) {
  // The length test comes first, so short values don't enter seenSecrets_. A value recorded twice
  // keeps the kind it came with first, and its matches aren't doubled.
  if (value.size() < kMinSecretLength || !seenSecrets_.insert(value).second) return;
  secrets_.push_back({std::move(kind), std::move(value)});
}

void LogAudit::addSecretsFile(const fs::path& file) {
  std::ifstream in(file);
  if (!in) {
    problems_.push_back("cannot read secrets file " + file.string());
    return;
  }
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const auto tab = line.find('\t');
    if (tab == std::string::npos) continue;
    // Splits at the first tab, so the value may hold further tabs; lines without a tab were
    // skipped above.
    addSecret(line.substr(0, tab), line.substr(tab + 1));
  }
}

void LogAudit::addCredsFile(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const auto space = line.find(' ');
    if (space != std::string::npos) addSecret("MQTT password", line.substr(space + 1));
  }
}

void LogAudit::addFileOnce(const fs::path& file) {
  // Overlapping scans reach the same file again; the normalized path makes "run/./a.log" and
  // "run/a.log" one entry.
  if (!seenFiles_.insert(file.lexically_normal()).second) return;
  const std::string name = file.filename().string();
  if (isLedgerName(name)) {
    addSecretsFile(file);
  } else if (name == "creds.txt") {
    addCredsFile(file);
  } else if (isLogName(name)) {
    logFiles_.insert(file.lexically_normal());
  }
}

void LogAudit::addLogFile(const fs::path& file) { logFiles_.insert(file.lexically_normal()); }

void LogAudit::addLogFolder(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) {
    problems_.push_back("there is no log folder " + folder.string());
    return;
  }
  const auto started = fs::last_write_time(folder / kRunStartMarker, ec);
  // Without a marker runStart_ keeps its minimum, and scan() then treats any devservice.log as
  // belonging to this run.
  if (!ec) runStart_ = started;
  scan(folder);
  // The closing slash keeps a sibling such as "logs-old/a.log" from counting as inside "logs".
  const std::string inside = folder.lexically_normal().string() + "/";
  collectedLogs_ += static_cast<std::size_t>(
      std::count_if(logFiles_.begin(), logFiles_.end(),
                    [&](const fs::path& f) { return f.string().rfind(inside, 0) == 0; }));
}

void LogAudit::scan(const fs::path& folder) {
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) return;
  std::set<fs::path> standIns;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::directory_entry& entry = *it;
    // is_regular_file() follows links, so links have to be turned away explicitly.
    if (entry.is_symlink() || !entry.is_regular_file()) continue;
    if (entry.path().filename() == "devservice.log" && entry.last_write_time(ec) >= runStart_) {
      standIns.insert(entry.path().parent_path());
    }
    addFileOnce(entry.path());
  }
  for (const auto& dir : standIns) {
    // Checked after the walk, as the ledger may be listed after the log. A missing file sets ec
    // and an empty one has size 0; both are reported.
    if (fs::file_size(dir / "secrets.txt", ec) == 0 || ec) {
      problems_.push_back("the stand-in in " + dir.string() + " recorded no secrets.txt");
    }
  }
}

LogAudit::Result LogAudit::run() const {
  Result result;
  result.problems = problems_;
  result.secrets = secrets_.size();
  result.logFiles = logFiles_.size();
  result.collectedLogs = collectedLogs_;
  if (collectedLogs_ == 0) {
    result.problems.push_back(
        "nothing was logged to the log folder: OVRA_LOG_DIR did not reach the tests, or none "
        "of the selected tests logs (then leave the audit out: ctest -FA log-audit)");
  }
  if (secrets_.empty()) result.problems.push_back("no secret was recorded by anyone");
  // Problems gathered so far are still returned; there is nothing to match against.
  if (secrets_.empty()) return result;
  const Matcher matcher(secrets_);
  for (const auto& file : logFiles_) {
    std::vector<std::size_t> counts(secrets_.size(), 0);
    if (!countInFile(file, matcher, counts)) {
      result.problems.push_back("cannot read " + file.string());
      continue;
    }
    std::map<std::string, std::size_t> byKind;
    for (std::size_t i = 0; i < counts.size(); ++i) {
      // Sums over secrets of one kind: two access tokens found 1 and 2 times give a single finding
      // with count 3.
      if (counts[i] > 0) byKind[secrets_[i].kind] += counts[i];
    }
    for (const auto& [kind, count] : byKind)
      result.findings.push_back({file.string(), kind, count});
  }
  return result;
}

}  // namespace ovra::audit
