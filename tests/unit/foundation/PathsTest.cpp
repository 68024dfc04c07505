/*
 * Tests path checks, the sandbox folder layout and the file helpers, mostly against the real file
 * system. Cases that touch the disk first create a TempDir, which makes a fresh folder the sandbox
 * root and removes it when the test ends. The default-root case has no TempDir: it edits the
 * environment and HostConfig itself, so the order of its steps matters. The symlink cases place a
 * file outside the thing being written, read or deleted and then check that it was left alone.
 */
#include "platform/foundation/Paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/foundation/HostConfig.h"
#include "tests/unit/foundation/TempDir.h"

namespace ovra::platform {
namespace {
namespace fs = std::filesystem;

TEST(Paths, SafePathComponentRefusesEscapes) {
  struct Case {
    std::string text;
    bool ok;
  };
  // Dots are refused only as the whole name: ".." fails, while "..hidden" and "a..b" pass. The
  // explicit length 3 keeps the embedded NUL, since a plain literal would end at "a", a valid
  // name. The two long names pin the limit between 255 and 256.
  const Case cases[] = {
      {"../x", false},       {"a/b", false},
      {"", false},           {".", false},
      {"..", false},         {std::string("a\0b", 3), false},
      {"a\\b", false},       {"/abs", false},
      {"tab\there", false},  {"new\nline", false},
      {"del\x7f", false},    {std::string(256, 'a'), false},
      {"\xff\xfe", false},   {std::string(255, 'a'), true},
      {"msg-123.jpg", true}, {"..hidden", true},
      {".profile", true},    {"a..b", true},
      {"聊天 😀.png", true},
  };
  for (const auto& c : cases) {
    auto r = safePathComponent(c.text);
    EXPECT_EQ(r.ok(), c.ok) << "case: " << c.text.substr(0, 40);
    // The check above does not stop the test, so r may be empty here even when a value was
    // expected.
    if (c.ok && r) {
      EXPECT_EQ(*r, c.text);
    }
  }
}

TEST(Paths, JoinUnderStaysInsideTheFolder) {
  const fs::path folder = "/sandbox/Library/Caches/Chat";
  for (const char* bad : {"../x", "a/b", "", ".", ".."}) {
    EXPECT_FALSE(joinUnder(folder, bad)) << bad;
  }
  auto good = joinUnder(folder, "image.png");
  ASSERT_TRUE(good);
  EXPECT_EQ(*good, folder / "image.png");
  EXPECT_TRUE(isWithin(folder, *good));
  // As text this path starts with the folder, so the ".." has to be taken into account before the
  // two are compared.
  EXPECT_FALSE(isWithin(folder, folder / ".." / "x"));
  // "Chatter" begins with "Chat": a plain string prefix test would accept it, so whole path
  // components must match.
  EXPECT_FALSE(isWithin(folder, "/sandbox/Library/Caches/Chatter"));
}

TEST(Paths, SandboxLayoutUnderTheOverriddenRoot) {
  testing::TempDir dir;
  EXPECT_EQ(Paths::sandboxRoot(), dir.path());
  EXPECT_EQ(Paths::documents(), dir.path() / "Documents");
  EXPECT_EQ(Paths::caches(), dir.path() / "Library" / "Caches");
  EXPECT_EQ(Paths::preferences(), dir.path() / "Library" / "Preferences");
  EXPECT_EQ(Paths::tmp(), dir.path() / "tmp");
  // TempDir creates only the root, so these folders exist only if asking for a path also creates
  // it.
  for (const auto& p : {Paths::documents(), Paths::caches(), Paths::preferences(), Paths::tmp()}) {
    struct stat st {};
    ASSERT_EQ(::stat(p.c_str(), &st), 0) << p;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits of st_mode and leaves the permissions, here owner only.
    EXPECT_EQ(st.st_mode & 0777, 0700u) << p;
  }
}

TEST(Paths, DefaultRootFollowsXdgDataHomeAndBundleId) {
  ::unsetenv("OVRA_SANDBOX_ROOT");
  ::setenv("XDG_DATA_HOME", "/xdg/data", 1);
  // OVRA_SANDBOX_ROOT wins over every other setting, so it had to be cleared first for the XDG
  // folder and bundle id to show.
  HostConfig::configure({.bundleId = "com.example.kit"});
  EXPECT_EQ(Paths::sandboxRoot(), fs::path("/xdg/data/com.example.kit"));
  Paths::setSandboxRoot("/custom/root");
  EXPECT_EQ(Paths::sandboxRoot(), fs::path("/custom/root"));
  // An empty path drops the override, and the root is worked out from the environment again; with
  // XDG_DATA_HOME gone it falls back to HOME.
  Paths::setSandboxRoot({});
  ::unsetenv("XDG_DATA_HOME");
  ::setenv("HOME", "/home/tester", 1);
  EXPECT_EQ(Paths::sandboxRoot(), fs::path("/home/tester/.local/share/com.example.kit"));
  HostConfig::resetForTesting();
}

TEST(Paths, AtomicWriteReplacesContentAndLeavesNoTempFile) {
  testing::TempDir dir;
  const fs::path file = dir.path() / "a.json";
  ASSERT_TRUE(writeFileAtomically(file, "one"));
  ASSERT_TRUE(writeFileAtomically(file, "two"));
  auto content = readFile(file);
  ASSERT_TRUE(content);
  EXPECT_EQ(*content, "two");
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.path())) ++entries;
  // The folder started empty, so one entry means that only a.json is left after two writes.
  EXPECT_EQ(entries, 1);
}

TEST(Paths, WritingOverASymlinkReplacesTheLinkNotItsTarget) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "target.txt";
  const fs::path link = dir.path() / "link.txt";
  ASSERT_TRUE(writeFileAtomically(target, "precious"));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_TRUE(writeFileAtomically(link, "new"));
  EXPECT_EQ(*readFile(target), "precious");
  EXPECT_TRUE(isRegularFile(link));
  EXPECT_EQ(*readFile(link), "new");
}

TEST(Paths, ReadingAndDeletingNeverFollowSymlinks) {
  testing::TempDir dir;
  const fs::path target = dir.path() / "target.txt";
  const fs::path link = dir.path() / "link.txt";
  ASSERT_TRUE(writeFileAtomically(target, "precious"));
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(readFile(link));
  ASSERT_TRUE(removeFile(link));
  EXPECT_TRUE(isRegularFile(target));

  const fs::path folder = dir.path() / "folder";
  ASSERT_TRUE(ensureDirectory(folder));
  // The link leads back to the parent, so a recursive delete that followed it would reach
  // target.txt.
  ASSERT_EQ(::symlink(dir.path().c_str(), (folder / "up").c_str()), 0);
  ASSERT_TRUE(removeTree(folder));
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(isRegularFile(target));
}

TEST(Paths, MissingThingsAreFineToRemove) {
  testing::TempDir dir;
  // Removing is about the end state, so a missing path counts as success, while reading one is a
  // failure.
  EXPECT_TRUE(removeFile(dir.path() / "nothing"));
  EXPECT_TRUE(removeTree(dir.path() / "nothing"));
  EXPECT_FALSE(readFile(dir.path() / "nothing"));
}

}  // namespace
}  // namespace ovra::platform
