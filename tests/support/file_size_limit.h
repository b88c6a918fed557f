#pragma once

// A full disk, as far as this process is concerned: files may not grow past a
// size. Writes past it come back short or fail with EFBIG (the signal the system
// would send instead is ignored meanwhile), as they would on a full disk.

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstddef>

namespace fiscora::test {

class TScopedFileSizeLimit {
 public:
  explicit TScopedFileSizeLimit(std::size_t bytes) {
    previous_handler_ = std::signal(SIGXFSZ, SIG_IGN);
    EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &previous_), 0);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    set_ = ::setrlimit(RLIMIT_FSIZE, &limited) == 0;
    EXPECT_TRUE(set_) << "the file size limit could not be set";
  }
  ~TScopedFileSizeLimit() {
    if (set_) ::setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previous_handler_);
  }
  TScopedFileSizeLimit(const TScopedFileSizeLimit&) = delete;
  TScopedFileSizeLimit& operator=(const TScopedFileSizeLimit&) = delete;

 private:
  rlimit previous_{};
  bool set_ = false;
  void (*previous_handler_)(int) = SIG_DFL;
};

}  // namespace fiscora::test
