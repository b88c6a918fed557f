/*
 * Exercises ReadRegularFile and WriteFileAtomically inside a fresh folder per test, which is
 * removed afterwards. Reads are checked against a 16-byte limit and against special files. Writes
 * are checked for whole replacement, modes, symbolic links and cleanup after failure, with
 * EntriesInFolder showing that no temporary is left beside the target.
 */
#include "common/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/test_folder.h"

namespace fiscora {
namespace {

namespace fs = std::filesystem;

class FileIoTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_ = test::FreshTestFolder("file_io"); }
  void TearDown() override { fs::remove_all(folder_); }

  std::string Put(const std::string& name, const std::string& bytes) {
    const std::string path = (folder_ / name).string();
    // The temporary stream is flushed and closed at the end of the full expression, so the file is
    // complete before the path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  size_t EntriesInFolder() const {
    // Counts direct entries only, so a leftover temporary next to the target shows up as one
    // extra.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), {}));
  }

  fs::path folder_;
};

TEST_F(FileIoTest, ReadsOnlyRegularFilesWithinTheLimit) {
  const std::string small = Put("small.txt", "abc\n");
  // 16 bytes equals the limit and is read; 17 is one over and refused.
  const std::string exact = Put("exact.txt", std::string(16, 'x'));
  const std::string over = Put("over.txt", std::string(17, 'x'));
  const std::string fifo = (folder_ / "fifo").string();
  // A plain open of a FIFO blocks until a writer appears, so its case shows the reader classifying
  // it without hanging.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

  struct Case {
    std::string path;
    TFileReadError error;
    std::string text;  // FileReadErrorText
  } cases[] = {
      {small, TFileReadError::None, ""},
      {exact, TFileReadError::None, ""},
      {over, TFileReadError::TooLarge, "larger than 16 bytes"},
      {folder_.string(), TFileReadError::NotRegular, "not a regular file"},
      {fifo, TFileReadError::NotRegular, "not a regular file"},  // opened without waiting
      {"/dev/zero", TFileReadError::NotRegular, "not a regular file"},
      {(folder_ / "missing").string(), TFileReadError::OpenFailed, "No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const TFileReadResult r = ReadRegularFile(c.path, 16);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(FileReadErrorText(r, 16), c.text);
    // Failed reads must return no partial bytes.
    if (c.error == TFileReadError::None) {
      EXPECT_EQ(r.bytes, Slurp(c.path));
    } else {
      EXPECT_TRUE(r.bytes.empty());
    }
  }
}

TEST_F(FileIoTest, WriteReplacesTheFileWholeAndLeavesNoTemporary) {
  const std::string path = Put("dump.json", "old contents that are longer");
  std::string error;
  ASSERT_TRUE(WriteFileAtomically(path, "new", {}, error)) << error;
  EXPECT_EQ(Slurp(path), "new");
  EXPECT_EQ(EntriesInFolder(), 1u);

  // A new file gets the usual mode less the umask; a PIN file its owner's only.
  const mode_t mask = ::umask(022);
  ASSERT_TRUE(WriteFileAtomically((folder_ / "plain").string(), "x", {}, error));
  ASSERT_TRUE(WriteFileAtomically((folder_ / "pins").string(), "x", {.owner_only = true}, error));
  ::umask(mask);
  EXPECT_EQ(fs::status(folder_ / "plain").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  EXPECT_EQ(fs::status(folder_ / "pins").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);

  // Replacing a file that was readable by all leaves it readable by its owner only.
  ASSERT_TRUE(WriteFileAtomically((folder_ / "plain").string(), "y", {.owner_only = true}, error));
  EXPECT_EQ(fs::status(folder_ / "plain").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(FileIoTest, NeverWritesThroughASymbolicLink) {
  const std::string target = Put("target.txt", "precious");
  const std::string link = (folder_ / "dump.json").string();
  fs::create_symlink(target, link);
  std::string error;
  // The link itself is replaced by a regular file while its target stays untouched.
  ASSERT_TRUE(WriteFileAtomically(link, "dump", {}, error)) << error;
  EXPECT_EQ(Slurp(target), "precious");
  EXPECT_FALSE(fs::is_symlink(link));
  EXPECT_EQ(Slurp(link), "dump");
}

TEST_F(FileIoTest, AFailedWriteKeepsTheOldFileAndRemovesTheTemporary) {
  // The rename cannot put a file over a non-empty folder.
  const fs::path taken = folder_ / "taken";
  fs::create_directories(taken / "inner");
  std::string error;
  // The call fails, the folder and its content survive, and the single entry left shows the
  // temporary was removed.
  EXPECT_FALSE(WriteFileAtomically(taken.string(), "x", {}, error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(fs::is_directory(taken / "inner"));
  EXPECT_EQ(EntriesInFolder(), 1u);

  // A folder that does not exist: nothing is created.
  error.clear();
  EXPECT_FALSE(WriteFileAtomically((folder_ / "no" / "file").string(), "x", {}, error));
  // The error is the bare system message, with no path added.
  EXPECT_EQ(error, "No such file or directory");
}

}  // namespace
}  // namespace fiscora
