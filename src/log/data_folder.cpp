/*
 * Picks the data folder. DataFolderCandidates lists the places in order, and ChooseDataFolder asks
 * a maker function to create each one until one succeeds. MakeWritableFolder and
 * CurrentDataFolderPlaces supply the real maker and this process's inputs, while the choice itself
 * depends only on its parameters.
 */
#include "log/data_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fiscora {
namespace {

namespace fs = std::filesystem;

constexpr const char* kFolderName = "Ornek";

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string AccountHome() {
  // sysconf returns -1 when no limit is set; the buffer then falls back to 16384 bytes.
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  passwd entry{};
  passwd* found = nullptr;
  // Any failure, including no entry for the user, yields an empty home.
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_dir)
    return "";
  return found->pw_dir;
}

}  // namespace

std::vector<std::string> DataFolderCandidates(const TDataFolderPlaces& places) {
  std::vector<std::string> candidates;
  // The executable's place is always first, so the list is never empty.
  candidates.push_back((fs::path(places.ExecutableDir) / kFolderName).string());
  // Relative values of $XDG_DATA_HOME are invalid and ignored.
  fs::path user_data;
  if (IsAbsolute(places.XdgDataHome))
    user_data = places.XdgDataHome;
  else if (IsAbsolute(places.Home))
    user_data = fs::path(places.Home) / ".local" / "share";
  // Example: with XDG_DATA_HOME unset and HOME "/home/u", this gives
  // "/home/u/.local/share/fiscora/Ornek".
  if (!user_data.empty()) candidates.push_back((user_data / "fiscora" / kFolderName).string());
  return candidates;
}

TDataFolderChoice ChooseDataFolder(const TDataFolderPlaces& places,
                                   const TFolderMaker& make_folder) {
  TDataFolderChoice choice;
  const std::vector<std::string> candidates = DataFolderCandidates(places);
  for (const std::string& folder : candidates) {
    std::string reason = make_folder(folder);
    if (reason.empty()) {
      choice.Path = folder;
      choice.Usable = true;
      return choice;
    }
    choice.Failures.push_back({folder, std::move(reason)});
  }
  // front() exists because the executable's place is always listed.
  choice.Path = candidates.front();
  return choice;
}

std::string MakeWritableFolder(const std::string& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) return ec.message();
  if (!fs::is_directory(folder, ec)) return "not a folder";
  // Write permission lets files be created in the folder and search permission lets them be
  // reached. The reason text comes from errno.
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return std::generic_category().message(errno);
  return "";
}

TDataFolderPlaces CurrentDataFolderPlaces() {
  TDataFolderPlaces places;
  std::error_code ec;
  fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  // When /proc/self/exe cannot be read, the working folder takes the executable folder's place.
  places.ExecutableDir = ec ? fs::current_path(ec).string() : exe.parent_path().string();
  places.XdgDataHome = Environment("XDG_DATA_HOME");
  places.Home = Environment("HOME");
  if (places.Home.empty()) places.Home = AccountHome();
  return places;
}

}  // namespace fiscora
