/*
 * Tests how a data folder is chosen and made. ChooseDataFolder takes three places (the
 * executable's folder, XDG_DATA_HOME and the home folder) and a maker callback. It tries candidate
 * folders in order, stops at the first one the maker accepts, and records a failure with its
 * reason for each folder tried before it. The table test uses a fake maker to check the order of
 * tries and the failures. The on-disk tests use MakeWritableFolder, and when running as root they
 * drop privileges in a forked child. The last test checks that CurrentDataFolderPlaces finds a
 * home folder even when HOME is unset.
 */
#include "log/data_folder.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "support/test_folder.h"

namespace fs = std::filesystem;
using namespace fiscora;

namespace {

// One scenario for the choice; `expected` is checked even when `usable` is false, where it is the
// executable-folder candidate.
struct RuleCase {
  const char* name;
  TDataFolderPlaces places;
  std::set<std::string> writable;  // folders the machine lets us make
  std::string expected;
  bool usable;
  std::vector<std::string> tried;  // every folder the maker was asked for, in order
};

TEST(DataFolderRule, NextToTheExecutableWhenWritableElseTheUsersDataFolder) {
  // An executable in /usr/bin with no XDG_DATA_HOME, so the fallback is
  // /home/t/.local/share/fiscora/Ornek.
  const TDataFolderPlaces installed{"/usr/bin", "", "/home/t"};
  const RuleCase cases[] = {
      {"portable copy",
       {"/opt/fiscora", "", "/home/t"},
       {"/opt/fiscora/Ornek", "/home/t/.local/share/fiscora/Ornek"},
       "/opt/fiscora/Ornek",
       true,
       {"/opt/fiscora/Ornek"}},
      {"installed, read-only folder of the executable",
       installed,
       {"/home/t/.local/share/fiscora/Ornek"},
       "/home/t/.local/share/fiscora/Ornek",
       true,
       {"/usr/bin/Ornek", "/home/t/.local/share/fiscora/Ornek"}},
      {"XDG_DATA_HOME set",
       {"/usr/bin", "/data/t", "/home/t"},
       {"/data/t/fiscora/Ornek", "/home/t/.local/share/fiscora/Ornek"},
       "/data/t/fiscora/Ornek",
       true,
       {"/usr/bin/Ornek", "/data/t/fiscora/Ornek"}},
      {"a relative XDG_DATA_HOME is ignored",
       {"/usr/bin", "data", "/home/t"},
       {"data/fiscora/Ornek", "/home/t/.local/share/fiscora/Ornek"},
       "/home/t/.local/share/fiscora/Ornek",
       true,
       {"/usr/bin/Ornek", "/home/t/.local/share/fiscora/Ornek"}},
      {"no writable place at all",
       installed,
       {},
       "/usr/bin/Ornek",
       false,
       {"/usr/bin/Ornek", "/home/t/.local/share/fiscora/Ornek"}},
      {"no home known", {"/usr/bin", "", ""}, {}, "/usr/bin/Ornek", false, {"/usr/bin/Ornek"}},
  };
  for (const RuleCase& c : cases) {
    std::vector<std::string> asked;
    const TDataFolderChoice choice =
        ChooseDataFolder(c.places, [&](const std::string& folder) -> std::string {
          asked.push_back(folder);
          return c.writable.count(folder) ? "" : "Permission denied";
        });
    EXPECT_EQ(choice.Path, c.expected) << c.name;
    EXPECT_EQ(choice.Usable, c.usable) << c.name;
    EXPECT_EQ(asked, c.tried) << c.name;
    // Every folder tried before the chosen one is reported with its reason.
    const size_t failed = c.usable ? c.tried.size() - 1 : c.tried.size();
    ASSERT_EQ(choice.Failures.size(), failed) << c.name;
    for (size_t i = 0; i < failed; ++i) {
      EXPECT_EQ(choice.Failures[i].Folder, c.tried[i]) << c.name;
      EXPECT_EQ(choice.Failures[i].Reason, "Permission denied") << c.name;
    }
  }
}

// The same choice made on disk, with the real maker.
class DataFolderOnDisk : public ::testing::Test {
 protected:
  void SetUp() override { root_ = test::FreshTestFolder("fiscora_data"); }
  void TearDown() override { fs::remove_all(root_); }
  // A regular file: no folder can be made at or below it, not even by root.
  fs::path Blocker(const std::string& name) {
    std::ofstream(root_ / name) << "x";
    return root_ / name;
  }
  fs::path root_;
};

TEST_F(DataFolderOnDisk, MakesOnlyTheChosenFolder) {
  // With Home empty, the only candidates are app/Ornek and then xdg/fiscora/Ornek.
  const TDataFolderPlaces places{(root_ / "app").string(), (root_ / "xdg").string(), ""};
  fs::create_directories(root_ / "app");

  TDataFolderChoice choice = ChooseDataFolder(places, MakeWritableFolder);
  EXPECT_TRUE(choice.Usable);
  EXPECT_EQ(choice.Path, (root_ / "app" / "Ornek").string());
  EXPECT_TRUE(fs::is_directory(root_ / "app" / "Ornek"));
  // The second candidate's folder must not exist, since the first candidate succeeded.
  EXPECT_FALSE(fs::exists(root_ / "xdg"));

  // Something that is not a folder stands where "Ornek" would go.
  fs::remove_all(root_ / "app" / "Ornek");
  // A regular file at app/Ornek makes the first candidate fail, so the choice falls back to
  // xdg/fiscora/Ornek, and its intermediate folders get created.
  std::ofstream(root_ / "app" / "Ornek") << "x";
  choice = ChooseDataFolder(places, MakeWritableFolder);
  EXPECT_TRUE(choice.Usable);
  EXPECT_EQ(choice.Path, (root_ / "xdg" / "fiscora" / "Ornek").string());
  EXPECT_TRUE(fs::is_directory(root_ / "xdg" / "fiscora" / "Ornek"));
  ASSERT_EQ(choice.Failures.size(), 1u);
  EXPECT_FALSE(choice.Failures[0].Reason.empty());
}

TEST_F(DataFolderOnDisk, NoWritablePlaceMakesNothingAndSaysWhy) {
  // The executable's folder is a file and the XDG folder lies below a file; with no home there are
  // exactly two candidates.
  const TDataFolderPlaces places{Blocker("app").string(), (Blocker("data") / "xdg").string(), ""};
  const TDataFolderChoice choice = ChooseDataFolder(places, MakeWritableFolder);
  EXPECT_FALSE(choice.Usable);
  // When nothing is usable, Path still reports the first candidate.
  EXPECT_EQ(choice.Path, (root_ / "app" / "Ornek").string());
  ASSERT_EQ(choice.Failures.size(), 2u);
  for (const TDataFolderFailure& f : choice.Failures) EXPECT_FALSE(f.Reason.empty()) << f.Folder;
  EXPECT_TRUE(fs::is_regular_file(root_ / "app"));
  EXPECT_TRUE(fs::is_regular_file(root_ / "data"));
}

// Runs `check` as a user who cannot write into the folders a test made read-only:
// the test's own user, or, for root (who writes anywhere), a child process
// switched to the account "nobody". Returns what `check` returns.
int AsUnprivilegedUser(const std::function<int()>& check) {
  // A non-root user already lacks write access to the read-only folders, so `check` runs
  // in-process.
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    // The group is set before the user, because once root is dropped the group could no longer be
    // changed; a failed switch exits with 100, so the outcome is nonzero.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(100);
    ::_exit(check());
  }
  int status = 0;
  // A result of -2 means the wait failed or the child did not exit normally, for example it was
  // killed by a signal.
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -2;
  return WEXITSTATUS(status);
}

TEST_F(DataFolderOnDisk, ReadOnlyFolderOfTheExecutable) {
  constexpr fs::perms kReadOnly = fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec;
  const fs::path app = root_ / "app", portable = root_ / "portable" / "Ornek",
                 home = root_ / "home";
  fs::create_directories(app);
  fs::create_directories(portable);
  fs::create_directories(home);
  // The owner (the test's user) keeps write access to root_ and portable's parent so cleanup
  // works, while other users get only read and search.
  fs::permissions(root_, kReadOnly | fs::perms::owner_write);
  fs::permissions(root_ / "portable", kReadOnly | fs::perms::owner_write);
  // Home is fully open, so even the unprivileged child can create .local/share/fiscora/Ornek under
  // it.
  fs::permissions(home, fs::perms::all);  // the user's own
  // No one but root can create app/Ornek or write into the existing portable Ornek.
  fs::permissions(app, kReadOnly);
  fs::permissions(portable, kReadOnly);

  const TDataFolderPlaces places{app.string(), "", home.string()};
  const std::string expected = (home / ".local" / "share" / "fiscora" / "Ornek").string();
  const int outcome = AsUnprivilegedUser([&] {
    const TDataFolderChoice choice = ChooseDataFolder(places, MakeWritableFolder);
    // The return codes match the legend in the failure message below.
    if (!choice.Usable || choice.Path != expected || choice.Failures.size() != 1) return 1;
    if (fs::exists(app / "Ornek")) return 2;
    // An "Ornek" that exists but cannot be written is passed over as well.
    if (MakeWritableFolder(portable.string()) != "Permission denied") return 3;
    return 0;
  });
  EXPECT_EQ(outcome, 0) << "1: not the user's data folder, 2: a folder made in the read-only "
                           "place, 3: a read-only \"Ornek\" taken";
  // Owner write is restored so that TearDown's remove_all can delete the contents.
  fs::permissions(app, fs::perms::owner_all, fs::perm_options::add);
  fs::permissions(portable, fs::perms::owner_all, fs::perm_options::add);
}

TEST(DataFolderPlaces, HomeComesFromTheAccountWhenHomeIsUnset) {
  // HOME is copied before unsetenv, because the pointer getenv returns may not stay valid after
  // the environment changes.
  const char* saved = std::getenv("HOME");
  const std::string home = saved ? saved : "";
  ::unsetenv("HOME");
  const TDataFolderPlaces places = CurrentDataFolderPlaces();
  // HOME is restored right after the call, before any check can report a failure.
  if (saved) ::setenv("HOME", home.c_str(), 1);
  EXPECT_FALSE(places.Home.empty());
  // ExecutableDir is the parent of the /proc/self/exe link target.
  EXPECT_EQ(places.ExecutableDir, fs::read_symlink("/proc/self/exe").parent_path().string());
}

}  // namespace
