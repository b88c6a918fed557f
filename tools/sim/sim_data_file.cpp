#include "sim_data_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string_view>

#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::sim {

namespace {

// The data file is read and written by the system's JSON reader and writer, one
// JSON object per line, so that neither reading nor writing ever holds more than
// one document's text beside the kept state. Format 3 is the journal of changes:
// {"format":3} first, then per change {"register":<id>,"ticket":{...}} and
// {"register":<id>,"placement":{...}} for the documents it added, oldest first,
// and {"state":{...}} with the state after it. Format 2 had the state on the
// first line, {"format":2,"state":{...}}, and then the documents; format 1 was
// one indented document. Both are still read, and written in format 3 at the
// next change.
constexpr int kFileFormat = 3;

// {"<number_key>":<number>,"<record_key>":<the record>} and a line break.
template <class T>
std::string Line(std::string_view number_key, int64_t number, std::string_view record_key,
                 const T& record) {
  std::string out;
  json::TextWriter w(out, false, false);
  w.BeginObject();
  w.Key(number_key);
  w.Int(number);
  w.Key(record_key);
  out += json::ToText(record);  // the record's text is the member's value
  w.EndObject();
  out += '\n';
  return out;
}

[[noreturn]] void Damaged(const std::string& why) {
  throw json::ConversionError(why);
}

int64_t IntegerMember(const Json& object, std::string_view key) {
  const Json* v = object.is_object() ? json::FindKey(object, key) : nullptr;
  if (!v || !v->is_number_integer()) Damaged("no \"" + std::string(key) + "\" number");
  return v->get<int64_t>();
}

// Format 1 was one indented document with the journals inside the registers,
// section sums as an object and documents and custom data as the text of
// another writer (raw UTF-8), which is written again here in the wire form.
void LoadFirstFormat(const Json& doc, State& state, Journals& journals) {
  state = json::FromJson<State>(doc);
  for (auto& r : state.registers) {
    if (r.custom_data == "null") r.custom_data.clear();
    if (!r.custom_data.empty())
      r.custom_data = json::write(json::parse(r.custom_data, json::DateTexts::Keep));
  }
  const Json* registers = json::FindKey(doc, "registers");
  if (!registers || !registers->is_array()) Damaged("no registers");
  for (const Json& r : *registers) {
    const auto id = static_cast<int32_t>(IntegerMember(r, "id"));
    auto& journal = journals[id];
    if (const Json* tickets = json::FindKey(r, "tickets"); tickets && tickets->is_array()) {
      for (Json t : *tickets) {
        if (Json* sections = t.is_object() ? &t["sections"] : nullptr;
            sections && sections->is_object()) {
          Json list = Json::array();
          for (const auto& [code, sum] : sections->items()) {
            list.push_back(Json{{"section_code", code}, {"sum", sum}});
          }
          *sections = std::move(list);
        }
        TicketEntry entry = json::FromJson<TicketEntry>(t);
        entry.body = json::write(json::parse(entry.body, json::DateTexts::Keep));
        journal.tickets.push_back(std::move(entry));
      }
    }
    if (const Json* placements = json::FindKey(r, "placements");
        placements && placements->is_array()) {
      for (const Json& p : *placements) {
        journal.placements.push_back(json::FromJson<PlacementEntry>(p));
      }
    }
  }
}

// Format 2: the state in the first line, then the documents.
void LoadSecondFormat(const Json& header, std::istream& in, State& state, Journals& journals) {
  const Json* kept = json::FindKey(header, "state");
  if (!kept || !kept->is_object()) Damaged("no state");
  state = json::FromJson<State>(*kept);
  std::string line;
  while (std::getline(in, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    const Json record = json::parse(line, json::DateTexts::Keep);
    const auto id = static_cast<int32_t>(IntegerMember(record, "register"));
    if (const Json* t = json::FindKey(record, "ticket")) {
      journals[id].tickets.push_back(json::FromJson<TicketEntry>(*t));
    } else if (const Json* p = json::FindKey(record, "placement")) {
      journals[id].placements.push_back(json::FromJson<PlacementEntry>(*p));
    } else {
      Damaged("a line that is neither a ticket nor a cash movement");
    }
  }
}

// {"state":{...}} and a line break.
std::string StateLine(const State& state) {
  std::string out = "{\"state\":";
  out += json::ToText(state);
  out += "}\n";
  return out;
}

std::string SystemError(const std::string& path) {
  return path + ": " + std::strerror(errno);
}

// A stream on a descriptor just opened; the descriptor is closed when none can be made.
FILE* StreamOn(int fd, const char* mode) {
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, mode);
  if (!f) ::close(fd);
  return f;
}

}  // namespace

bool DataFile::Load(State& state, Journals& journals, bool& missing, std::string& error) {
  missing = false;
  struct stat link {};
  if (::lstat(path_.c_str(), &link) != 0) {
    if (errno == ENOENT) {
      missing = true;
    } else {
      error = SystemError(path_);
    }
    return false;
  }
  struct stat info {};
  if (::stat(path_.c_str(), &info) != 0) {
    error = SystemError(path_);
    return false;
  }
  if (!S_ISREG(info.st_mode)) {
    error = path_ + ": not a regular file";
    return false;
  }
  std::ifstream in(path_, std::ios::binary);
  if (!in) {
    error = SystemError(path_);
    return false;
  }
  State loaded;
  Journals loaded_journals;
  bool cut_short = false;
  uint64_t bytes = 0, superseded = 0, last_state = 0;
  int64_t format = 0;
  try {
    std::string first;
    std::getline(in, first);
    Json header;
    bool whole_document = false;
    try {
      header = json::parse(first, json::DateTexts::Keep);
    } catch (const json::SyntaxError&) {
      whole_document = true;  // an indented document spans several lines
    }
    if (whole_document) {
      in.clear();
      in.seekg(0);
      std::stringstream text;
      text << in.rdbuf();
      header = json::parse(text.str(), json::DateTexts::Keep);
    }
    format = IntegerMember(header, "format");
    if (format == 1) {
      LoadFirstFormat(header, loaded, loaded_journals);
    } else if (format == 2 && !whole_document) {
      LoadSecondFormat(header, in, loaded, loaded_journals);
    } else if (format == kFileFormat && !whole_document) {
      if (in.eof()) Damaged("no state");
      bytes = first.size() + 1;
      // The documents read since the last state line: a change cut short when
      // no state line follows them.
      std::vector<std::pair<int32_t, bool>> pending;
      bool has_state = false;
      std::string line;
      while (std::getline(in, line)) {
        if (in.eof()) {
          cut_short = true;  // the last line has no line break: its write was cut short
          break;
        }
        bytes += line.size() + 1;
        const Json record = json::parse(line, json::DateTexts::Keep);
        if (const Json* kept = record.is_object() ? json::FindKey(record, "state") : nullptr) {
          if (!kept->is_object()) Damaged("a state that is not an object");
          loaded = json::FromJson<State>(*kept);
          has_state = true;
          pending.clear();
          superseded += last_state;
          last_state = line.size() + 1;
          continue;
        }
        const auto id = static_cast<int32_t>(IntegerMember(record, "register"));
        if (const Json* t = json::FindKey(record, "ticket")) {
          loaded_journals[id].tickets.push_back(json::FromJson<TicketEntry>(*t));
          pending.emplace_back(id, true);
        } else if (const Json* p = json::FindKey(record, "placement")) {
          loaded_journals[id].placements.push_back(json::FromJson<PlacementEntry>(*p));
          pending.emplace_back(id, false);
        } else {
          Damaged("a line that is neither a ticket, a cash movement nor a state");
        }
      }
      if (!has_state) Damaged("no state");
      for (auto doc = pending.rbegin(); doc != pending.rend(); ++doc) {
        auto& journal = loaded_journals[doc->first];
        if (doc->second) {
          journal.tickets.pop_back();
        } else {
          journal.placements.pop_back();
        }
      }
      cut_short = cut_short || !pending.empty();
    } else {
      Damaged("unknown format " + std::to_string(format));
    }
  } catch (const std::exception& e) {
    error = path_ + ": the data file is damaged (" + e.what() + ")";
    return false;
  }
  // Documents of registers that are no longer kept are left behind.
  std::erase_if(loaded_journals, [&](const auto& j) {
    return std::none_of(loaded.registers.begin(), loaded.registers.end(),
                        [&](const Register& r) { return r.id == j.first; });
  });
  RememberRegisterIds(loaded);
  state = std::move(loaded);
  journals = std::move(loaded_journals);
  // An earlier form, a change cut short or a link in place of the file: the next
  // change writes the file anew.
  rewrite_due_ = format != kFileFormat || cut_short || S_ISLNK(link.st_mode);
  bytes_ = bytes;
  superseded_ = superseded;
  last_state_ = last_state;
  return true;
}

bool DataFile::Keep(const State& state, const Journals& journals,
                    const std::vector<AddedDocument>& added, bool dropped, std::string& error) {
  const uint64_t live = bytes_ - superseded_;
  if (dropped || rewrite_due_ || superseded_ > std::max(live, kCompactAfterBytes)) {
    return Rewrite(state, journals, error);
  }
  std::string lines;
  for (const AddedDocument& doc : added) {
    const RegisterJournal& journal = journals.at(doc.register_id);
    lines += doc.ticket
                 ? Line("register", doc.register_id, "ticket", journal.tickets.at(doc.index))
                 : Line("register", doc.register_id, "placement", journal.placements.at(doc.index));
  }
  const std::string state_line = StateLine(state);
  lines += state_line;
  return Append(lines, state_line.size(), error);
}

bool DataFile::Append(const std::string& lines, uint64_t state_line_bytes, std::string& error) {
  const auto fail = [&](const std::string& why) {
    error = why;
    rewrite_due_ = true;
    return false;
  };
  // Never through a link, never into anything but the regular file written last.
  FILE* f = StreamOn(
      ::open(path_.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY),
      "ab");
  if (!f) return fail(SystemError(path_));
  struct stat info {};
  if (::fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<uint64_t>(info.st_size) != bytes_) {
    std::fclose(f);
    return fail(path_ + ": not the file written last; it is written anew at the next change");
  }
  const bool written = std::fwrite(lines.data(), 1, lines.size(), f) == lines.size() &&
                       std::fflush(f) == 0 && ::fdatasync(fileno(f)) == 0;
  if (!written) {
    const std::string why = SystemError(path_);
    // Whatever of the change reached the file lacks its state line, so it reads
    // as cut short; taking it off keeps the file as it was.
    if (::ftruncate(fileno(f), static_cast<off_t>(bytes_)) != 0) {
      // The next change writes the file anew in any case.
    }
    std::fclose(f);
    return fail(why);
  }
  if (std::fclose(f) != 0) return fail(SystemError(path_));
  bytes_ += lines.size();
  superseded_ += last_state_;
  last_state_ = state_line_bytes;
  return true;
}

bool DataFile::Rewrite(const State& state, const Journals& journals, std::string& error) {
  const std::string tmp = temporary_path();
  // Whatever stands under the temporary name (a file a rewrite cut short, a
  // link someone planted) is taken away, not written through: the file is then
  // created anew and exclusively, for its owner only.
  ::unlink(tmp.c_str());
  FILE* f = StreamOn(
      ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600),
      "wb");
  if (!f) {
    error = SystemError(tmp);
    return false;
  }
  bool written = ::fchmod(fileno(f), 0600) == 0;
  uint64_t bytes = 0;
  const auto put = [&](const std::string& line) {
    written = written && std::fwrite(line.data(), 1, line.size(), f) == line.size();
    bytes += line.size();
  };
  put("{\"format\":" + std::to_string(kFileFormat) + "}\n");
  for (const Register& r : state.registers) {
    const auto journal = journals.find(r.id);
    if (journal == journals.end()) continue;
    for (const auto& t : journal->second.tickets) put(Line("register", r.id, "ticket", t));
    for (const auto& p : journal->second.placements) put(Line("register", r.id, "placement", p));
  }
  const std::string state_line = StateLine(state);
  put(state_line);
  const bool flushed = written && std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  const bool closed = std::fclose(f) == 0;
  if (!flushed || !closed) {
    error = tmp + ": write failed";
    ::unlink(tmp.c_str());
    return false;
  }
  if (::rename(tmp.c_str(), path_.c_str()) != 0) {
    error = SystemError(path_);
    ::unlink(tmp.c_str());
    return false;
  }
  rewrite_due_ = false;
  bytes_ = bytes;
  superseded_ = 0;
  last_state_ = state_line.size();
  return true;
}

void DataFile::RemoveLeftoverTemporaryFile() const {
  struct stat info {};
  // Only a file: anything else there was not left by a rewrite.
  if (::lstat(temporary_path().c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    ::unlink(temporary_path().c_str());
  }
}

}  // namespace fiscora::sim
