/*
 * Builds the Caches paths of voice recordings and videos, and takes file names out of local paths
 * or URLs. The path builders end in fileIn, which makes the folder only after the name has passed,
 * and an empty string reports failure throughout. The video methods that write or delete go
 * through videoPathWithFileName, so one name leads them to the same file.
 */
#include "OvraClientKit/Chat/Tool/NoxMediaPaths.h"

#include <filesystem>
#include <system_error>

#include "OvraClientKit/Chat/Tool/NoxFileTool.h"
#include "OvraClientKit/Chat/Tool/kitUtils.h"
#include "platform/foundation/Paths.h"

namespace ovra {
namespace {

namespace fs = std::filesystem;

// The name is checked with and without its extension, since a name refused alone might pass with
// an ending. "Chat/File", "k1" and ".wav" give Caches/Chat/File/k1.wav.
std::string fileIn(std::string_view folder, std::string_view name, std::string_view extension) {
  std::string fileName(name);
  fileName.append(extension);
  if (name.empty() || !platform::safePathComponent(name) ||
      !platform::safePathComponent(fileName)) {
    return {};
  }
  auto dir = NoxFileTool::createPathWithChildPath(folder);
  if (!dir) return {};
  return (fs::path(*dir) / fileName).string();
}

}  // namespace

std::string NoxMediaPaths::recorderMainPath() {
  return NoxFileTool::createPathWithChildPath("Chat/File").value_or("");
}

std::string NoxMediaPaths::recorderPathWithFileName(std::string_view name) {
  return fileIn("Chat/File", name, ".wav");
}

std::string NoxMediaPaths::receiveVoicePathWithFileKey(std::string_view fileKey) {
  return recorderPathWithFileName(fileKey);
}

std::string NoxMediaPaths::videoPathWithFileName(std::string_view name) {
  return fileIn("Chat/Video", name, ".mp4");
}

std::string NoxMediaPaths::videoPathWithFileName(std::string_view name, std::string_view fileDir) {
  // The folder comes from the caller: each of its components must be a plain name.
  if (fileDir.empty() || fileDir.front() == '/') return {};
  // "Trip/Day1" is checked as "Trip", then "Day1"; a trailing slash leaves an empty rest and ends
  // the loop.
  std::string_view rest = fileDir;
  while (!rest.empty()) {
    const std::size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    if (!platform::safePathComponent(part)) return {};
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return fileIn(fileDir, name, ".mp4");
}

std::string NoxMediaPaths::lastPathComponentOfUrl(std::string_view pathOrUrl) {
  // Query and fragment go first, so that a slash inside them is not taken for a path separator:
  // "/v/clip.mp4?x=a/b" gives "clip.mp4".
  std::string_view text = pathOrUrl.substr(0, pathOrUrl.find_first_of("?#"));
  // A URL's host is no file name: only its path counts.
  if (const std::size_t scheme = text.find("://"); scheme != std::string_view::npos) {
    const std::size_t path = text.find('/', scheme + 3);
    text = path == std::string_view::npos ? std::string_view() : text.substr(path);
  }
  while (!text.empty() && text.back() == '/') text.remove_suffix(1);
  const std::size_t slash = text.rfind('/');
  return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

std::string NoxMediaPaths::stemOfUrl(std::string_view pathOrUrl) {
  std::string last = lastPathComponentOfUrl(pathOrUrl);
  const std::size_t dot = last.rfind('.');
  // A dot in first place starts a hidden name and is kept: ".cfg" stays whole, while "a.tar.gz"
  // becomes "a.tar".
  if (dot != std::string::npos && dot > 0) last.erase(dot);
  return last;
}

std::string NoxMediaPaths::videoPathForMP4(std::string_view pathOrUrl) {
  return videoPathWithFileName(stemOfUrl(pathOrUrl));
}

std::string NoxMediaPaths::receiveVideoPathWithFileKey(std::string_view fileKey) {
  return videoPathWithFileName(fileKey);
}

// The path is returned even when the write fails; "" means only that no path could be made.
std::string NoxMediaPaths::WriteDataToFile(std::string_view name, std::string_view data) {
  const std::string path = videoPathWithFileName(name);
  if (path.empty()) return path;
  if (platform::writeFileAtomically(path, data)) {
    KIT_DEBUG("存储成功！！！");
  } else {
    KIT_DEBUG("存储失败！！！");
  }
  return path;
}

// The result is in megabytes, so 1572864 bytes give 1.5. An empty file and an unreadable one both
// give 0.
double NoxMediaPaths::getFileSize(std::string_view path) {
  if (path.empty() || !platform::isRegularFile(fs::path(path))) return 0;
  std::error_code ec;
  // The error_code form does not throw if the file vanishes after the check above.
  const auto bytes = fs::file_size(fs::path(path), ec);
  return ec ? 0 : static_cast<double>(bytes) / 1024.0 / 1024.0;
}

void NoxMediaPaths::cancelRecordingVideoWithFileName(std::string_view name) {
  const std::string path = videoPathWithFileName(name);
  if (!path.empty()) (void)platform::removeFile(path);
}

}  // namespace ovra
