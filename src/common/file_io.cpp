#include "common/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

namespace fiscora {

namespace {

// Closes a descriptor when it goes out of scope.
class TFd {
 public:
  explicit TFd(int fd) : fd_(fd) {}
  TFd(const TFd&) = delete;
  TFd& operator=(const TFd&) = delete;
  ~TFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const { return fd_; }
  // Closes now; false with errno set when the system reports a failure.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string SystemReason(int error_number) {
  return std::strerror(error_number);
}

bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a new file beside `path` under a name no other file has, with the
// given mode (less the umask, as the system applies it): O_EXCL never opens an
// existing file and never follows a link planted under the temporary name.
// Returns the descriptor, or -1 with errno set.
int CreateTemporaryBeside(const std::string& path, mode_t mode, std::string& temp_path) {
  static std::atomic<uint32_t> counter{0};
  std::random_device random;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%08x%04x.tmp", random(),
                  static_cast<unsigned>(counter.fetch_add(1) & 0xffffu));
    temp_path = path + suffix;
    const int fd =
        ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

TFileReadResult ReadRegularFile(const std::string& path, size_t max_bytes) {
  TFileReadResult result;
  TFd fd(::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
  if (fd.get() < 0) {
    result.error = TFileReadError::OpenFailed;
    result.detail = SystemReason(errno);
    return result;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) {
    result.error = TFileReadError::ReadFailed;
    result.detail = SystemReason(errno);
    return result;
  }
  if (!S_ISREG(info.st_mode)) {
    result.error = TFileReadError::NotRegular;
    return result;
  }
  if (static_cast<unsigned long long>(info.st_size) > max_bytes) {
    result.error = TFileReadError::TooLarge;
    return result;
  }
  // Reads one byte past the limit at most, so a file that grows while it is read
  // is caught without reading it all.
  std::string bytes;
  bytes.reserve(static_cast<size_t>(info.st_size));
  std::vector<char> chunk(std::size_t{64} * 1024);
  for (;;) {
    const ssize_t n = ::read(fd.get(), chunk.data(), chunk.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      result.error = TFileReadError::ReadFailed;
      result.detail = SystemReason(errno);
      return result;
    }
    if (n == 0) break;
    if (bytes.size() + static_cast<size_t>(n) > max_bytes) {
      result.error = TFileReadError::TooLarge;
      return result;
    }
    bytes.append(chunk.data(), static_cast<size_t>(n));
  }
  result.bytes = std::move(bytes);
  return result;
}

std::string FileReadErrorText(const TFileReadResult& result, size_t max_bytes) {
  switch (result.error) {
    case TFileReadError::None:
      return {};
    case TFileReadError::NotRegular:
      return "not a regular file";
    case TFileReadError::TooLarge:
      return "larger than " + std::to_string(max_bytes) + " bytes";
    case TFileReadError::OpenFailed:
    case TFileReadError::ReadFailed:
      break;
  }
  return result.detail;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const TFileWriteOptions& options, std::string& error) {
  // An owner-only file is created owner-only, so its bytes are never readable
  // by others, not even for a moment; another file gets 0666 less the umask.
  std::string temp_path;
  TFd fd(CreateTemporaryBeside(path, options.owner_only ? 0600 : 0666, temp_path));
  if (fd.get() < 0) {
    error = SystemReason(errno);
    return false;
  }
  const auto fail = [&](int error_number) {
    error = SystemReason(error_number);
    ::unlink(temp_path.c_str());
    return false;
  };
  // The umask may leave an owner-only file more closed than 0600 (0400, say);
  // it must still be writable and readable by its owner.
  if (options.owner_only && ::fchmod(fd.get(), 0600) != 0) return fail(errno);
  if (!WriteAll(fd.get(), bytes)) return fail(errno);
  if (::fsync(fd.get()) != 0) return fail(errno);
  if (!fd.Close()) return fail(errno);
  if (::rename(temp_path.c_str(), path.c_str()) != 0) return fail(errno);
  return true;
}

}  // namespace fiscora
