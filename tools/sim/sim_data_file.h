#pragma once

// The data file that keeps the stand-in service's state across restarts: a
// journal of changes. Each change adds a line per document it added and then a
// line with the state after it, at the end of the file; the file is written
// anew only when a change drops documents (a Z report drops the oldest kept
// shift, a deleted register its documents) or when the replaced state lines
// outweigh the rest. A change cut short (the program killed while appending)
// has no state line yet and is left out when the file is read.
//
// The file and its temporary are readable and writable by their owner only and
// are never written through a symbolic link.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_state.h"

namespace fiscora::sim {

// A document a change added: the register's ticket or cash movement at `index`
// of its journal.
struct AddedDocument {
  int32_t register_id = 0;
  bool ticket = true;  // otherwise a cash movement
  size_t index = 0;
};

class DataFile {
 public:
  // The replaced state lines may reach the size of the rest, or this much in a
  // small file, before the file is written anew.
  static constexpr uint64_t kCompactAfterBytes = uint64_t{1024} * 1024;

  explicit DataFile(std::string path) : path_(std::move(path)) {}

  // Reads the file into `state` and `journals`. False with `error` set when it
  // cannot be read or is damaged; a file that is not there sets `missing`.
  bool Load(State& state, Journals& journals, bool& missing, std::string& error);

  // Keeps a change: appends the documents it added and the state after it, or
  // writes the whole file anew when the change dropped documents or the file is
  // due for it. False with `error` set when it cannot be written; what the file
  // then holds reads as the state before the change.
  bool Keep(const State& state, const Journals& journals, const std::vector<AddedDocument>& added,
            bool dropped, std::string& error);

  // Writes the whole file anew: a temporary file beside it, renamed over it.
  bool Rewrite(const State& state, const Journals& journals, std::string& error);

  // The temporary file a rewrite cut short left beside the file, if any, is removed.
  void RemoveLeftoverTemporaryFile() const;

 private:
  bool Append(const std::string& lines, uint64_t state_line_bytes, std::string& error);

  std::string path_;
  std::string temporary_path() const { return path_ + ".tmp"; }
  // Written anew at the next change: read in an earlier form, ending with a
  // change cut short, a symbolic link, or a failed append.
  bool rewrite_due_ = true;
  uint64_t bytes_ = 0;       // the file's size as written
  uint64_t superseded_ = 0;  // bytes of state lines that later ones replace
  uint64_t last_state_ = 0;  // bytes of the last state line
};

}  // namespace fiscora::sim
