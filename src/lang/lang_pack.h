#pragma once

// The language pack: the source texts known to it and, per language, the pairs
// "source=translation". Also its storage format, shared by the pack built into
// the program and the file "ornek.lng" that translators fill in:
//
//   string         int32 N (UTF-16 code units), then N UTF-16LE code units
//   source list    one string: every source text followed by CR LF
//   language count int32 L
//   each language  a string with its name, then a string with its pair lines,
//                  each followed by CR LF
//
// Every integer is 32-bit little-endian. Plain C++, no Qt.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lang/translate.h"

namespace fiscora {

struct TPackLanguage {
  std::string Name;
  std::vector<std::string> PairLines;  // "source=translation"
};

struct TLangPack {
  std::vector<std::string> SourceLines;
  std::vector<TPackLanguage> Languages;
};

// The language named `name`, letter case ignored; null when the pack has none.
const TPackLanguage* FindLanguage(const TLangPack& pack, std::string_view name);

// A language's pairs for the lookup. The source is the part of a line before its
// first "=" (the whole line when it has none); the first line of a source wins.
TLanguagePairs PairsOf(const TPackLanguage& language);

// A pack file holds at most this many bytes, and so does the export, so that
// every export can be read back. The program's own texts take about 40 KB.
inline constexpr std::size_t kMaxLangPackBytes = std::size_t{16} << 20;

// The pack completed for the translators' export: `collected` is appended to the
// source list; then every language holds every distinct source text once, in
// first-seen order, with its translation, or mapped to itself when it has none.
// CR and LF inside a source become spaces; empty sources are left out.
TLangPack CompleteLangPack(const TLangPack& pack, const std::vector<std::string>& collected);

// The size in the storage format of CompleteLangPack(pack, collected), counted
// without building it; the count stops once it is past `stop_after`, so a pack of
// very many languages and texts costs no more than that to look at.
std::size_t CompletedLangPackSize(const TLangPack& pack, const std::vector<std::string>& collected,
                                  std::size_t stop_after);

// The pack in the storage format.
std::string EncodeLangPack(const TLangPack& pack);

// What reading a pack gave: the pack, or where and why it is damaged.
struct TLangPackReading {
  std::optional<TLangPack> Pack;
  std::size_t Offset = 0;  // byte offset of the damage
  std::string Problem;     // empty when the pack was read
  bool Damaged = true;     // false when the file itself could not be read
};

// Reads a pack in the storage format. Any byte sequence is safe to pass: a
// truncated text, a negative count, a count past the end, text that is not
// UTF-16 or bytes left after the last language are refused with their offset.
// Lines may end with CR LF, LF or CR; the last line may lack its end.
TLangPackReading DecodeLangPack(std::string_view bytes);

// The reading of the file at `path`, a missing or unreadable file included. A
// folder, a device, a FIFO and a file over kMaxLangPackBytes are refused unread.
TLangPackReading ReadLangPackFile(const std::string& path);

// Writes `bytes` to `path` through a temporary file in the same folder that is
// then renamed over it, never through a symbolic link, so a failed write leaves
// any earlier file whole and no half-written file behind. Returns an empty text
// on success, otherwise why not.
std::string ReplaceFileContents(const std::string& path, std::string_view bytes);

// The language pack of the main window: the pack with its current language name,
// applying languages and the export.
class TLangHolder {
 public:
  enum class TApplied { Changed, NotFound };

  explicit TLangHolder(TLangPack pack) : pack_(std::move(pack)) {}

  const TLangPack& Pack() const { return pack_; }
  const std::string& LanguageName() const { return name_; }

  // Takes `name` as the current language. "en" removes the applied pack; another
  // name applies its language's pairs (letter case ignored); a name the pack does
  // not have changes nothing. Changed means the shown texts are to be refreshed.
  TApplied ApplyLanguage(std::string_view name);

  // At window load: the interface language code of the system (such as "ru")
  // becomes the current name, and its language is applied when the pack has it.
  // A Kazakh system ("kk") applies "KZ". An empty code changes nothing; "en"
  // finds no language like any other.
  TApplied SelectSystemLanguage(std::string_view code);

  // Replaces the pack (a translator's file) and applies the current language
  // name again from it.
  TApplied ReplacePack(TLangPack pack);

  // Completes the pack with every collected text and writes it to `path`.
  // The applied pack stays as it is. Returns an empty text on success. An
  // export over kMaxLangPackBytes is refused before it is built.
  std::string SaveLangPack(const std::string& path);

 private:
  TLangPack pack_;
  std::string name_ = "ru";
};

// The language code of an interface language such as "ru-RU" or "kk_KZ": its
// first part, in lower case ("ru", "kk").
std::string InterfaceLanguageCode(std::string_view ui_language);

// The message after an export that could not be written (already translated).
std::string LangPackSaveFailedMessage(const std::string& path, const std::string& reason);

// The message shown at start when the pack file given on the command line was
// refused (already translated).
std::string LangPackRefusedMessage(const std::string& path, const TLangPackReading& reading);

// The export's message: "ShareFile: " CR LF and the file's full path.
std::string ShareFileMessage(const std::string& file_name);

// The exported file's name in the data folder.
inline constexpr const char* kLangPackFileName = "ornek.lng";

}  // namespace fiscora
