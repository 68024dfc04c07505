/*
 * Sorts paths into video, audio, image, document or other by looking up their extension in four
 * tables, and builds folder listings, icons and size totals on that answer. The listing reads a
 * folder's names, passes each through a sandbox check and a check against the kit's own stores,
 * and only then asks for its kind. The tables belong to the shared instance and are read and
 * merged under one mutex, which is not recursive, so a method holding it must not call another
 * that locks. The static utilities mostly work straight on the file system and report failure as
 * false, nullopt, zero or an empty result rather than by throwing.
 */
#include "OvraClientKit/Chat/FilePicker/WynCacheFileManager.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <utility>

#include "OvraClientKit/Chat/FilePicker/WynCacheFileModel.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/SecretStore.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Image.h"

namespace ovra {

namespace fs = std::filesystem;

namespace {

const std::vector<std::string>& builtInVideo() {
  static const std::vector<std::string> t = {".avi", ".dat", ".mkv",  ".flv", ".vob", ".mp4",
                                             ".m4v", ".mpg", ".mpeg", ".mpe", ".3pg", ".mov",
                                             ".swf", ".wmv", ".asf",  ".asx", ".rm",  ".rmvb"};
  return t;
}
const std::vector<std::string>& builtInAudio() {
  static const std::vector<std::string> t = {
      ".wav",  ".aif", ".au",  ".mp3", ".ram", ".wma", ".mmf",  ".amr", ".aac", ".flac",
      ".midi", ".mp3", ".oog", ".cd",  ".asf", ".rm",  ".real", ".ape", ".vqf"};
  return t;
}
const std::vector<std::string>& builtInImage() {
  static const std::vector<std::string> t = {".jpg", ".png", ".jpeg", ".gif", ".bmp"};
  return t;
}
const std::vector<std::string>& builtInDocument() {
  static const std::vector<std::string> t = {
      ".txt",  ".sh",  ".doc", ".docx", ".xls", ".xlsx", ".pdf", ".hlp", ".wps",  ".rtf",
      ".html", ".htm", ".iso", ".rar",  ".zip", ".exe",  ".mdf", ".ppt", ".pptx", ".apk"};
  return t;
}

// Uses lstat, so a link is described itself and not its target; a link whose target is gone still
// succeeds here.
bool lstatOf(const std::string& path, struct stat& st) { return ::lstat(path.c_str(), &st) == 0; }

// The entry's full path when its name is a safe component and, for a link, when the link's
// target stays inside the sandbox (links never lead the picker out of it).
std::optional<fs::path> allowedEntry(const fs::path& folder, const std::string& name) {
  // Joining comes first because an unsafe name has to be refused before the file system is asked
  // about it.
  auto joined = platform::joinUnder(folder, name);
  if (!joined) return std::nullopt;
  std::error_code ec;
  if (fs::symlink_status(*joined, ec).type() != fs::file_type::symlink) return *joined;
  // canonical needs the target to exist, so a dangling link ends in nullopt here.
  const fs::path target = fs::canonical(*joined, ec);
  if (ec) return std::nullopt;
  // The root is resolved as well, since target is fully resolved; comparing it with an unresolved
  // root would reject good links whenever the root itself is reached through a link.
  const fs::path home = fs::weakly_canonical(platform::Paths::sandboxRoot(), ec);
  if (ec || !platform::isWithin(home, target)) return std::nullopt;
  // The link's own path is returned, not the target, so the item keeps the name it has in its
  // folder.
  return *joined;
}

// The path as written (absolute, normal) and as the file system resolves it.
std::pair<fs::path, fs::path> bothForms(const fs::path& path) {
  std::error_code ec;
  fs::path written = fs::absolute(path, ec).lexically_normal();
  // weakly_canonical resolves the part of the path that exists and keeps the rest as text, so a
  // store not yet created can still be compared. If it fails, the written form stands in for both.
  fs::path real = fs::weakly_canonical(path, ec);
  if (ec) real = written;
  return {written, real};
}

}  // namespace

bool WynCacheFileManager::isKitStoreWithFilePath(const std::string& path) {
  if (path.empty()) return false;
  if (platform::SecretStore::holdsPath(path)) return true;
  // The kit's and the platform's own stores: settings, the album's files, the media store,
  // the image cache, and the kit's marks and video stills among the temporary files.
  const fs::path stores[] = {platform::Paths::preferences(),
                             platform::Paths::library() / "PhotoLibrary",
                             platform::Paths::caches() / "Chat",
                             platform::Paths::caches() / "ImageCache",
                             platform::Paths::tmp() / "RichTextMessageIds",
                             platform::Paths::tmp() / "VideoStills"};
  const auto [written, real] = bothForms(path);
  for (const fs::path& store : stores) {
    const auto [storeWritten, storeReal] = bothForms(store);
    // Written is compared with written and real with real. The second test catches a link
    // elsewhere that leads into a store: Documents/x pointing to Caches/Chat has a harmless
    // written form but resolves inside the store.
    if (platform::isWithin(storeWritten, written) || platform::isWithin(storeReal, real)) {
      return true;
    }
  }
  return false;
}

WynCacheFileManager& WynCacheFileManager::shareManager() {
  static WynCacheFileManager instance;
  return instance;
}

// The first fill of the tables goes through the same code as a test reset, so both start from
// identical state.
WynCacheFileManager::WynCacheFileManager() { resetForTesting(); }

// Replaces the merged tables with the built-in ones, which is the only way an added extension
// leaves them again. It takes the mutex itself, so it must not be called with the mutex held.
void WynCacheFileManager::resetForTesting() {
  std::lock_guard lock(mutex_);
  video_ = builtInVideo();
  audio_ = builtInAudio();
  image_ = builtInImage();
  document_ = builtInDocument();
  system_ = {"/tmp",
             "/Library/Preferences",
             "/Library/Caches/Snapshots",
             "/Library/Caches",
             "/Library",
             "/Documents",
             "/Snapshots",
             "/SystemData"};
  videoTypes_.clear();
  audioTypes_.clear();
  imageTypes_.clear();
  documentTypes_.clear();
  showDoucumentUI = false;
  showImageShuffling = false;
  nameImage.clear();
}

// Exact, case-sensitive search that takes no lock; the callers hold mutex_ while they pass in a
// table.
bool WynCacheFileManager::contains(const std::vector<std::string>& table, std::string_view entry) {
  return std::find(table.begin(), table.end(), entry) != table.end();
}

// The extension is lower-cased before the lookup, so /x/Song.MP3 is looked up as .mp3 and gives
// kKindAudio. A path without an extension yields ".", which no built-in table holds, and so falls
// through to kKindOther. When an extension is in several tables, the order of the tests decides.
int WynCacheFileManager::fileTypeReadWithFilePath(std::string_view path) const {
  const std::string ext = platform::toLower(fileTypeWithFilePath(path));
  std::lock_guard lock(mutex_);
  if (contains(video_, ext)) return kKindVideo;
  if (contains(audio_, ext)) return kKindAudio;
  if (contains(image_, ext)) return kKindImage;
  if (contains(document_, ext)) return kKindDocument;
  return kKindOther;
}

bool WynCacheFileManager::isFilterFileTypeWithFileType(std::string_view dottedExtension) const {
  std::lock_guard lock(mutex_);
  return contains(video_, dottedExtension) || contains(audio_, dottedExtension) ||
         contains(image_, dottedExtension) || contains(document_, dottedExtension);
}

// Holds no lock across the loop; each lookup locks for itself, so a slow folder does not block
// other readers of the tables.
WynCacheFileList WynCacheFileManager::fileModelsWithFilePath(const std::string& folder) const {
  WynCacheFileList items;
  for (const std::string& name : subFilesPathsWithFilePath(folder)) {
    auto full = allowedEntry(folder, name);
    // Both checks come before the item is made, so neither an escaping link nor a kit store ever
    // reaches the picker.
    if (!full || isKitStoreWithFilePath(full->string())) continue;
    auto item = std::make_shared<WynCacheFileModel>();
    item->fileName = name;
    item->filePath = full->string();
    if (fileTypeReadWithFilePath(item->filePath) != kKindOther) {
      // The kind was found with the lower-cased extension, but this test uses it as written:
      // photo.jpg passes, while photo.JPG has an image kind and is still left out.
      if (!isFilterFileTypeWithFileType(fileTypeWithFilePath(item->filePath))) continue;
    } else if (name.starts_with(".") || !isFileDirectoryWithFilePath(item->filePath)) {
      continue;
    }
    items.push_back(std::move(item));
  }
  return items;
}

std::string WynCacheFileManager::fileTypeImageNameWithFilePath(std::string_view path) const {
  // Must run before the lock below is taken, because the kind lookup locks the same mutex.
  // Everything of kind 0, including an unknown file, gets the folder icon.
  if (path.empty() || fileTypeReadWithFilePath(path) == kKindOther) return "folder_cacheFile";
  const std::string ext = platform::toLower(fileTypeWithFilePath(path));
  {
    // The inner block frees the mutex before the fixed document names are compared, which need no
    // table.
    std::lock_guard lock(mutex_);
    if (contains(image_, ext)) return "image_cacheFile";
    if (contains(video_, ext)) return "video_cacheFile";
    if (contains(audio_, ext)) return "audio_cacheFile";
  }
  if (ext == ".doc" || ext == ".docx") return "doc_cacheFile";
  if (ext == ".xls" || ext == ".xlsx") return "xls_cacheFile";
  if (ext == ".pdf") return "pdf_cacheFile";
  if (ext == ".ppt" || ext == ".pptx") return "ppt_cacheFile";
  if (ext == ".zip" || ext == ".rar" || ext == ".iso") return "zip_cacheFile";
  if (ext == ".apk") return "apk_cacheFile";
  // Reached by table entries without an icon of their own, such as .txt or .html.
  return "file_cacheFile";
}

platform::Image WynCacheFileManager::fileTypeImageWithFilePath(std::string_view path) const {
  return kitUtils::kitImage(fileTypeImageNameWithFilePath(path));
}

// Compares the text's ending only. The leading slash in each suffix makes it match a whole
// component: /a/tmp is protected, /a/mytmp is not, and neither is /a/tmp/x or /a/tmp/ with a
// trailing slash.
bool WynCacheFileManager::isFileSystemWithFilePath(std::string_view path) const {
  return std::any_of(system_.begin(), system_.end(),
                     [path](const std::string& suffix) { return path.ends_with(suffix); });
}

// All four tables are copied under one lock, so the result never mixes states from before and
// after a merge. Duplicates across tables stay in, such as .asf.
std::vector<std::string> WynCacheFileManager::fileTypeArray() const {
  std::lock_guard lock(mutex_);
  std::vector<std::string> all = video_;
  all.insert(all.end(), audio_.begin(), audio_.end());
  all.insert(all.end(), image_.begin(), image_.end());
  all.insert(all.end(), document_.begin(), document_.end());
  return all;
}

// Returns a copy, as do the three getters below, so a later merge cannot change what the caller is
// reading.
std::vector<std::string> WynCacheFileManager::cacheVideoArrayUsing() const {
  std::lock_guard lock(mutex_);
  return video_;
}
std::vector<std::string> WynCacheFileManager::cacheAudioArrayUsing() const {
  std::lock_guard lock(mutex_);
  return audio_;
}
std::vector<std::string> WynCacheFileManager::cacheImageArrayUsing() const {
  std::lock_guard lock(mutex_);
  return image_;
}
std::vector<std::string> WynCacheFileManager::cacheDocumentArrayUsing() const {
  std::lock_guard lock(mutex_);
  return document_;
}

// Adds types to a table through a set, which removes duplicates and leaves the table sorted: .mp4,
// .avi plus .webm becomes .avi, .mp4, .webm. Entries are stored as given, and the kind lookup
// compares dotted lower-case text, so "webm" or ".WEBM" would never match there.
void WynCacheFileManager::mergeInto(std::vector<std::string>& table,
                                    const std::vector<std::string>& types) {
  if (types.empty()) return;
  std::lock_guard lock(mutex_);
  std::set<std::string> merged(table.begin(), table.end());
  merged.insert(types.begin(), types.end());
  table.assign(merged.begin(), merged.end());
}

// The remembered list is replaced but the table only grows: setting .ts and then .webm leaves just
// .webm in videoTypes_, while video_ holds both. An empty list clears videoTypes_ and leaves the
// table alone. The other three setters work the same way.
void WynCacheFileManager::setCacheVideoTypes(std::vector<std::string> types) {
  videoTypes_ = std::move(types);
  mergeInto(video_, videoTypes_);
}
void WynCacheFileManager::setCacheAudioTypes(std::vector<std::string> types) {
  audioTypes_ = std::move(types);
  mergeInto(audio_, audioTypes_);
}
void WynCacheFileManager::setCacheImageTypes(std::vector<std::string> types) {
  imageTypes_ = std::move(types);
  mergeInto(image_, imageTypes_);
}
void WynCacheFileManager::setCacheDocumentTypes(std::vector<std::string> types) {
  documentTypes_ = std::move(types);
  mergeInto(document_, documentTypes_);
}

// --- Class-level utilities ------------------------------------------------------------------

std::string WynCacheFileManager::homeDirectoryPath() {
  return platform::Paths::sandboxRoot().string();
}
std::string WynCacheFileManager::documentDirectoryPath() {
  return platform::Paths::documents().string();
}
std::string WynCacheFileManager::cacheDirectoryPath() { return platform::Paths::caches().string(); }
std::string WynCacheFileManager::libraryDirectoryPath() {
  return platform::Paths::library().string();
}
std::string WynCacheFileManager::tmpDirectoryPath() { return platform::Paths::tmp().string(); }

// A path ending in a slash has an empty last component, so the result is "" for /a/b/.
std::string WynCacheFileManager::fileNameWithFilePath(std::string_view path) {
  return fs::path(path).filename().string();
}

std::string WynCacheFileManager::fileTypeWithFilePath(std::string_view path) {
  return "." + fileTypeExtensionWithFilePath(path);
}

// Only the last extension counts: a.tar.gz gives gz. A name whose only dot is the first character,
// such as .profile, has no extension and gives "".
std::string WynCacheFileManager::fileTypeExtensionWithFilePath(std::string_view path) {
  const std::string ext = fs::path(path).extension().string();
  return ext.empty() ? std::string() : ext.substr(1);
}

// Names of the direct entries, unsorted. A missing or unreadable folder gives an empty list, and
// an error midway ends the loop with the names gathered so far.
std::vector<std::string> WynCacheFileManager::subFilesPathsWithFilePath(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    names.push_back(it->path().filename().string());
  }
  return names;
}

// Walks the whole tree and returns paths relative to folder: with /a, the file /a/b/c.txt is
// listed as b/c.txt. Links to folders are listed but not entered, and folders without read
// permission are skipped.
std::vector<std::string> WynCacheFileManager::subPathsWithFilePath(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code ec;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end;
       it.increment(ec)) {
    paths.push_back(it->path().lexically_relative(folder).string());
  }
  return paths;
}

bool WynCacheFileManager::isFileDirectoryWithFilePath(const std::string& path) {
  std::error_code ec;
  return fs::symlink_status(path, ec).type() == fs::file_type::directory;
}

// Splits the direct entries by whether they are real folders; a link to a folder therefore counts
// as a file here.
std::vector<std::string> WynCacheFileManager::filesWithFilePath(const std::string& folder,
                                                                bool isDirectory) {
  std::vector<std::string> names;
  for (const std::string& name : subFilesPathsWithFilePath(folder)) {
    auto full = platform::joinUnder(folder, name);
    if (!full) continue;
    if (isFileDirectoryWithFilePath(full->string()) == isDirectory) names.push_back(name);
  }
  return names;
}

std::vector<std::string> WynCacheFileManager::subfileDirectionsWithFilePath(
    const std::string& folder) {
  return filesWithFilePath(folder, true);
}

std::vector<std::string> WynCacheFileManager::subfilesWithFilePath(const std::string& folder) {
  return filesWithFilePath(folder, false);
}

// Starts from the non-folder entries, so a folder named x.png is not taken for a picture, and then
// applies the same two checks as the listing. Being static, it asks the shared instance for the
// kind, so merged image extensions count too.
std::vector<std::string> WynCacheFileManager::imagefilesWithFilePath(const std::string& folder) {
  std::vector<std::string> paths;
  for (const std::string& name : subfilesWithFilePath(folder)) {
    auto full = allowedEntry(folder, name);
    if (!full || isKitStoreWithFilePath(full->string())) continue;
    if (shareManager().fileTypeReadWithFilePath(full->string()) == kKindImage) {
      paths.push_back(full->string());
    }
  }
  return paths;
}

// A dangling link counts as existing, so it can still be deleted and its name is not taken for
// free.
bool WynCacheFileManager::isFileExists(const std::string& path) {
  struct stat st {};
  return !path.empty() && lstatOf(path, st);
}

std::optional<std::string> WynCacheFileManager::readFileWithFilePath(const std::string& path) {
  auto bytes = platform::readFile(path);
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

bool WynCacheFileManager::writeFileWithFilePath(const std::string& path, std::string_view data) {
  const fs::path file(path);
  // A path ending in a slash names no file; it is refused before any parent folder is created.
  if (file.filename().empty()) return false;
  if (!platform::ensureDirectory(file.parent_path())) return false;
  return static_cast<bool>(platform::writeFileAtomically(file, data));
}

std::optional<std::string> WynCacheFileManager::newFilePathWithPath(const std::string& folder,
                                                                    std::string_view name) {
  auto path = platform::joinUnder(folder, name);
  if (!path) return std::nullopt;
  // Needed because create_directories reports no error for a folder that is already there, which
  // would then be returned as a new one.
  if (isFileExists(path->string())) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "<--exist-->" + path->string());
    return std::nullopt;
  }
  std::error_code ec;
  fs::create_directories(*path, ec);
  if (ec) {
    kitUtils::customLogWithFunction(__func__, __LINE__, "create dir error: " + ec.message());
    return std::nullopt;
  }
  return path->string();
}

std::optional<std::string> WynCacheFileManager::newFilePathDocumentWithName(std::string_view name) {
  return newFilePathWithPath(documentDirectoryPath(), name);
}

std::optional<std::string> WynCacheFileManager::newFilePathCacheWithName(std::string_view name) {
  return newFilePathWithPath(cacheDirectoryPath(), name);
}

// Returns false when nothing is there. A link to a folder is not a real folder, so it goes to
// removeFile and never to removeTree.
bool WynCacheFileManager::deleteFileWithFilePath(const std::string& path) {
  if (!isFileExists(path)) return false;
  if (isFileDirectoryWithFilePath(path)) return static_cast<bool>(platform::removeTree(path));
  return static_cast<bool>(platform::removeFile(path));
}

bool WynCacheFileManager::deleteFileWithDirectory(const std::string& path) {
  return deleteFileWithFilePath(path);
}

bool WynCacheFileManager::copyFileWithFilePath(const std::string& from, const std::string& to) {
  if (!isFileExists(from)) return false;
  std::error_code ec;
  // Folders are copied with their contents and links are copied as links. An existing target file
  // is not overwritten but reported as an error, and a failure partway may leave a partial copy
  // behind.
  fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
  return !ec;
}

bool WynCacheFileManager::moveFileWithFilePath(const std::string& from, const std::string& to) {
  if (!isFileExists(from)) return false;
  return static_cast<bool>(platform::renameFile(from, to));
}

bool WynCacheFileManager::renameFileWithFilePath(const std::string& path,
                                                 std::string_view newName) {
  if (!isFileExists(path)) return false;
  // The new name is joined to the current parent, so /a/b.txt with c.txt becomes /a/c.txt; a name
  // that is refused leaves the file untouched.
  auto target = platform::joinUnder(fs::path(path).parent_path(), newName);
  if (!target) return false;
  return static_cast<bool>(platform::renameFile(path, *target));
}

double WynCacheFileManager::fileSizeNumberWithFilePath(const std::string& path) {
  struct stat st {};
  if (path.empty() || !lstatOf(path, st)) return 0;
  return static_cast<double>(st.st_size);
}

// The thresholds are strict, so a value exactly on one stays in the smaller unit: 1024 gives
// 1024.00B, 1048576 gives 1024.00KB and 1572864 gives 1.50M. Zero and negative values give "".
std::string WynCacheFileManager::fileSizeStringConversionWithNumber(double bytes) {
  char buf[64];
  if (bytes > 1048576) {
    std::snprintf(buf, sizeof buf, "%.2fM", bytes / 1048576);
  } else if (bytes > 1024) {
    std::snprintf(buf, sizeof buf, "%.2fKB", bytes / 1024);
  } else if (bytes > 0) {
    std::snprintf(buf, sizeof buf, "%.2fB", bytes);
  } else {
    return {};
  }
  return buf;
}

std::string WynCacheFileManager::fileSizeStringWithFilePath(const std::string& path) {
  return fileSizeStringConversionWithNumber(fileSizeNumberWithFilePath(path));
}

// Adds the size of each entry below folder, including the subfolders' own entries but not folder's
// own. Links add only their own size, and an iteration error ends the walk with the sum so far.
double WynCacheFileManager::fileSizeTotalNumberWithDirectory(const std::string& folder) {
  if (!isFileExists(folder)) return 0;
  double total = 0;
  std::error_code ec;
  const auto options = fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(folder, options, ec), end; !ec && it != end;
       it.increment(ec)) {
    // The kit's own stores are not shown, so they are not counted either.
    if (it->is_directory(ec) && !it->is_symlink(ec) && isKitStoreWithFilePath(it->path())) {
      // Stops the iterator from entering the store; continue still runs the increment, which moves
      // on to the next sibling.
      it.disable_recursion_pending();
      continue;
    }
    total += fileSizeNumberWithFilePath(it->path().string());
  }
  return total;
}

std::string WynCacheFileManager::fileSizeTotalStringWithDirectory(const std::string& folder) {
  return fileSizeStringConversionWithNumber(fileSizeTotalNumberWithDirectory(folder));
}

}  // namespace ovra
