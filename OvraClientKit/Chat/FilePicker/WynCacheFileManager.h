// The file picker's model: the extension tables by kind, the kind and icon of a path, the
// listing of a sandbox folder into items, the protected sandbox folders, and class-level
// file utilities over the sandbox. One instance per process (shareManager); its tables are
// filled when it is made, so the listing on a worker and the main queue may read them at once.
//
//   auto& files = WynCacheFileManager::shareManager();
//   auto items = files.fileModelsWithFilePath(WynCacheFileManager::homeDirectoryPath());
//   int kind = files.fileTypeReadWithFilePath("/x/song.mp3");   // kKindAudio
#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ovra::platform {
class Image;
}  // namespace ovra::platform

namespace ovra {

class WynCacheFileModel;
using WynCacheFileList = std::vector<std::shared_ptr<WynCacheFileModel>>;

class WynCacheFileManager {
 public:
  static constexpr int kKindOther = 0;  // a folder, or an extension of no table
  static constexpr int kKindVideo = 1;
  static constexpr int kKindAudio = 2;
  static constexpr int kKindImage = 3;
  static constexpr int kKindDocument = 4;

  static WynCacheFileManager& shareManager();

  // Kind from the lower-cased dotted extension alone; the file system is not asked.
  int fileTypeReadWithFilePath(std::string_view path) const;
  // The folder's entries as items, in the file system's order: files of a known extension
  // (as written) and folders not starting with ".". Entries whose names are not safe path
  // components, links leading out of the sandbox, and the kit's own stores are left out.
  WynCacheFileList fileModelsWithFilePath(const std::string& folder) const;
  // The kind icon of the bundle.
  platform::Image fileTypeImageWithFilePath(std::string_view path) const;
  // The icon's bundle name (what fileTypeImageWithFilePath loads).
  std::string fileTypeImageNameWithFilePath(std::string_view path) const;
  // True when the path ends with a protected suffix (the sandbox's own folders).
  bool isFileSystemWithFilePath(std::string_view path) const;
  // True for the kit's and the platform's own stores and anything inside them (the secret
  // store's folder, settings, the album's files, the media store, the image cache), links
  // resolved: they are not the visitor's files, so the picker neither shows nor hands them.
  static bool isKitStoreWithFilePath(const std::string& path);
  // True when the text, exactly as given, is an entry of one of the tables in use.
  bool isFilterFileTypeWithFileType(std::string_view dottedExtension) const;
  // Video, audio, image and document tables, in that order.
  std::vector<std::string> fileTypeArray() const;

  std::vector<std::string> cacheVideoArrayUsing() const;
  std::vector<std::string> cacheAudioArrayUsing() const;
  std::vector<std::string> cacheImageArrayUsing() const;
  std::vector<std::string> cacheDocumentArrayUsing() const;
  const std::vector<std::string>& cacheSystemArrayUsing() const { return system_; }

  // Extensions (dotted, lower case) merged into a kind's table; an empty list changes nothing.
  void setCacheVideoTypes(std::vector<std::string> types);
  void setCacheAudioTypes(std::vector<std::string> types);
  void setCacheImageTypes(std::vector<std::string> types);
  void setCacheDocumentTypes(std::vector<std::string> types);
  const std::vector<std::string>& cacheVideoTypes() const { return videoTypes_; }
  const std::vector<std::string>& cacheAudioTypes() const { return audioTypes_; }
  const std::vector<std::string>& cacheImageTypes() const { return imageTypes_; }
  const std::vector<std::string>& cacheDocumentTypes() const { return documentTypes_; }

  bool showDoucumentUI = false;
  bool showImageShuffling = false;
  std::string nameImage;  // last image tapped in grid mode; "" for none

  // Built-in tables back, switches off (tests).
  void resetForTesting();

  // --- Class-level utilities (paths are absolute, UTF-8) -----------------------------------
  static std::string homeDirectoryPath();
  static std::string documentDirectoryPath();
  static std::string cacheDirectoryPath();
  static std::string libraryDirectoryPath();
  static std::string tmpDirectoryPath();
  static std::string fileNameWithFilePath(std::string_view path);
  // "." + the extension as written; "." without one.
  static std::string fileTypeWithFilePath(std::string_view path);
  static std::string fileTypeExtensionWithFilePath(std::string_view path);
  static std::vector<std::string> subFilesPathsWithFilePath(const std::string& folder);
  static std::vector<std::string> subPathsWithFilePath(const std::string& folder);
  // A real folder (a link to one is not followed).
  static bool isFileDirectoryWithFilePath(const std::string& path);
  static std::vector<std::string> filesWithFilePath(const std::string& folder, bool isDirectory);
  static std::vector<std::string> subfileDirectionsWithFilePath(const std::string& folder);
  static std::vector<std::string> subfilesWithFilePath(const std::string& folder);
  // Full paths of the folder's image files (extension compared lower-cased).
  static std::vector<std::string> imagefilesWithFilePath(const std::string& folder);
  static bool isFileExists(const std::string& path);
  static std::optional<std::string> readFileWithFilePath(const std::string& path);
  // Atomic write; the parent folder is made when missing.
  [[nodiscard]] static bool writeFileWithFilePath(const std::string& path, std::string_view data);
  // folder/name created as a folder when nothing is there; nullopt when it exists, the name
  // is not safe, or creation fails.
  static std::optional<std::string> newFilePathWithPath(const std::string& folder,
                                                        std::string_view name);
  static std::optional<std::string> newFilePathDocumentWithName(std::string_view name);
  static std::optional<std::string> newFilePathCacheWithName(std::string_view name);
  [[nodiscard]] static bool deleteFileWithFilePath(const std::string& path);
  [[nodiscard]] static bool deleteFileWithDirectory(const std::string& path);
  [[nodiscard]] static bool copyFileWithFilePath(const std::string& from, const std::string& to);
  [[nodiscard]] static bool moveFileWithFilePath(const std::string& from, const std::string& to);
  [[nodiscard]] static bool renameFileWithFilePath(const std::string& path,
                                                   std::string_view newName);
  // Bytes of the entry itself (links not followed); 0 when nothing is there.
  static double fileSizeNumberWithFilePath(const std::string& path);
  // "%.2fM", "%.2fKB", "%.2fB" by strict thresholds; "" for 0.
  static std::string fileSizeStringConversionWithNumber(double bytes);
  static std::string fileSizeStringWithFilePath(const std::string& path);
  // Every entry below the folder, at any depth, but for the kit's own stores (not shown).
  static double fileSizeTotalNumberWithDirectory(const std::string& folder);
  static std::string fileSizeTotalStringWithDirectory(const std::string& folder);

 private:
  WynCacheFileManager();
  void mergeInto(std::vector<std::string>& table, const std::vector<std::string>& types);
  static bool contains(const std::vector<std::string>& table, std::string_view entry);

  mutable std::mutex mutex_;
  std::vector<std::string> video_, audio_, image_, document_;
  std::vector<std::string> system_;
  std::vector<std::string> videoTypes_, audioTypes_, imageTypes_, documentTypes_;
};

}  // namespace ovra
