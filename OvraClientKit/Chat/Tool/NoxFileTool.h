// File helpers of the kit: the Caches root of every kit file, the folder "Chat/File" and the
// names of received files in it, existence, removal, copy and write of files, and the size
// texts of file rows. Names composed from outside input pass safePathComponent (a refused
// name gives no path); writes are temp + rename; removals never follow symbolic links.
//
//   auto path = NoxFileTool::filePathWithName(fileKey, "report", "pdf");  // Chat/File/k_report.pdf
//   std::string size = NoxFileTool::fileSizeWithInteger(1025024);          // "1.0MB"
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ovra {

class NoxFileTool {
 public:
  static std::string cacheDirectory();
  // Caches/<child> (folders separated by "/"), created with its parents; nullopt (and a debug
  // line) when a part is not a safe name or the folder cannot be made.
  static std::optional<std::string> createPathWithChildPath(std::string_view child);
  // Caches/Chat/File, created when missing.
  static std::optional<std::string> fileMainPath();
  // Caches/Chat/File/<name>_<orgName>.<type>; nullopt when the composed name is refused or
  // the folder cannot be made.
  static std::optional<std::string> filePathWithName(std::string_view name,
                                                     std::string_view orgName,
                                                     std::string_view type);
  // Writes data (replacing a file there) and returns its path; "" when there is no path or
  // the write failed (reported as a warning), so a caller never takes a missing file for
  // a stored one.
  [[nodiscard]] static std::string writeDataToFile(std::string_view name, std::string_view fileName,
                                                   std::string_view type, std::string_view data);
  // Anything at path, a dangling symbolic link included.
  static bool fileExistsAtPath(std::string_view path);
  // Removes a file, a link (not its target) or a folder tree; false when nothing was there
  // or removal failed.
  [[nodiscard]] static bool removeFileAtPath(std::string_view path);
  // Copies a file or folder (links as links); false when toPath exists or copying failed.
  [[nodiscard]] static bool copyFileAtPath(std::string_view fromPath, std::string_view toPath);
  // Kilobytes (bytes / 1024) of a regular file; 0 when it cannot be read.
  static double fileSizeWithPath(std::string_view path);
  // Size text of the file at path, by fileSizeWithInteger's rule.
  static std::string filesize(std::string_view path);
  // "%.1fMB" above 1000 KB, else "%.1fKB".
  static std::string fileSizeWithInteger(std::uint64_t bytes);
  // Removes every settings key ending in "unread" or "current", then "chatViewController".
  static void clearUserDefaults();
};

}  // namespace ovra
