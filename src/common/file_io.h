#pragma once

// Reading and writing whole files safely: a read takes only a regular file and
// at most a stated number of bytes; a write goes to a fresh temporary file in the
// same folder and is renamed over the old one, so a full disk or a crash leaves
// either the old whole file or the new one, and never writes through a symbolic
// link. Plain C++ (POSIX), no Qt.

#include <cstddef>
#include <string>
#include <string_view>

namespace fiscora {

// Why a file could not be read.
enum class TFileReadError {
  None,
  OpenFailed,  // missing, no permission, ...: `detail` holds the system's reason
  NotRegular,  // a folder, a device, a FIFO, a socket
  TooLarge,    // over the limit the caller gave
  ReadFailed,  // the system failed while reading: `detail` holds its reason
};

struct TFileReadResult {
  TFileReadError error = TFileReadError::None;
  std::string detail;  // the system's reason for OpenFailed and ReadFailed
  std::string bytes;   // the whole file when error == None

  bool ok() const { return error == TFileReadError::None; }
};

// Reads the whole file at `path` when it is a regular file of at most `max_bytes`
// bytes. Opening never blocks (a FIFO is refused, not waited on), and a file that
// grows past the limit while it is read is refused as well.
TFileReadResult ReadRegularFile(const std::string& path, size_t max_bytes);

// The reason of a failed read in English, with the limit where it matters
// ("not a regular file", "larger than 16777216 bytes", "No such file or
// directory"); callers that show it to a user put it into their own message.
std::string FileReadErrorText(const TFileReadResult& result, size_t max_bytes);

struct TFileWriteOptions {
  // The file is readable and writable by its owner only (0600), for files that
  // hold PINs. Otherwise it gets 0666 less the process's umask, as a newly
  // created file would.
  bool owner_only = false;
};

// Replaces the file at `path` with `bytes`: writes them to a new temporary file
// beside it (created exclusively, so never through a link), flushes it to disk
// and renames it over `path`. A symbolic link standing at `path` is replaced by
// the file, not followed. On failure the temporary file is removed, the old file
// stays as it was, and `error` holds the system's reason.
bool WriteFileAtomically(const std::string& path, std::string_view bytes,
                         const TFileWriteOptions& options, std::string& error);

}  // namespace fiscora
