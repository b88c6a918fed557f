/*
 * Reads, writes and completes language packs in the little-endian UTF-16 storage format, and holds
 * the main window's pack. Decoding runs through TPackReader, which walks the bytes once and
 * records the first damage as an offset and a problem. Encoding goes through PutLines and
 * PutString, which turn UTF-8 lines into counted UTF-16 strings. The export counts the completed
 * pack's size with CompletedLangPackSize before building it with CompleteLangPack, and both take
 * the same list from ExportSources, so they must agree string for string. TLangHolder hands the
 * chosen language's pairs to the global lookup.
 */
#include "lang/lang_pack.h"

#include <cstdint>
#include <set>

#include "common/file_io.h"
#include "lang/system_reason.h"

namespace fiscora {

namespace {

// Only ASCII letters change, so multibyte UTF-8 bytes compare unchanged.
char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// Case is ignored for ASCII only: "kz" matches "KZ", but letters outside ASCII must match exactly.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
  return true;
}

// The source half of a pair line: "a=b=c" gives "a", so a translation may itself hold "=".
std::string_view NamePart(std::string_view line) {
  const std::size_t equals = line.find('=');
  return equals == std::string_view::npos ? line : line.substr(0, equals);
}

// --- UTF-8 <-> UTF-16 ---------------------------------------------------------

// Texts inside the program are UTF-8; a byte that does not start a valid
// sequence is taken as U+FFFD so that writing never fails.
std::u16string ToUtf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // Each step reads one lead byte. tail counts its continuation bytes, and least is the smallest
    // code that length may carry, so overlong forms are refused.
    char32_t code = 0xFFFD;
    std::size_t length = 1;
    std::size_t tail = 0;
    char32_t least = 0;
    if (lead < 0x80) {
      code = lead;
    } else if ((lead & 0xE0) == 0xC0) {
      tail = 1, code = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      tail = 2, code = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      tail = 3, code = lead & 0x07, least = 0x10000;
    } else {
      code = 0xFFFD;
    }
    if (tail > 0) {
      // Every tail byte must lie inside the text. For "é" as C3 A9 at i = 0, 0 + 1 < 2 holds and
      // code becomes 0x03 << 6 | 0x29 = 0xE9.
      bool valid = i + tail < text.size();
      for (std::size_t k = 1; valid && k <= tail; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xC0) != 0x80)
          valid = false;
        else
          code = (code << 6) | (next & 0x3F);
      }
      // On failure only the lead byte is consumed, as length stays 1, and it becomes U+FFFD. The
      // following bytes are read again as leads, so C0 80 gives two U+FFFD.
      if (valid && code >= least && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF))
        length = tail + 1;
      else
        code = 0xFFFD;
    }
    // Codes past U+FFFF take a surrogate pair. U+1F600 leaves 0xF600, so D800 + 0x3D = D83D and
    // DC00 + 0x200 = DE00.
    if (code >= 0x10000) {
      code -= 0x10000;
      out.push_back(char16_t(0xD800 + (code >> 10)));
      out.push_back(char16_t(0xDC00 + (code & 0x3FF)));
    } else {
      out.push_back(char16_t(code));
    }
    i += length;
  }
  return out;
}

// The byte count is chosen by the code's size: U+00E9 takes the two bytes C3 A9.
void AppendUtf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(char(code));
  } else if (code < 0x800) {
    out.push_back(char(0xC0 | (code >> 6)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(char(0xE0 | (code >> 12)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  } else {
    out.push_back(char(0xF0 | (code >> 18)));
    out.push_back(char(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(char(0x80 | (code & 0x3F)));
  }
}

// --- the storage format ---------------------------------------------------------

void PutInt32(std::string& out, std::int32_t value) {
  // Two's complement bits, lowest byte first: 1 is written as 01 00 00 00.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((bits >> shift) & 0xFF));
}

// The count is in UTF-16 code units, not bytes: "é" writes 01 00 00 00 and then E9 00.
void PutString(std::string& out, std::string_view text) {
  const std::u16string units = ToUtf16(text);
  PutInt32(out, static_cast<std::int32_t>(units.size()));
  for (char16_t unit : units) {
    out.push_back(char(unit & 0xFF));
    out.push_back(char(unit >> 8));
  }
}

// Every line gets its CR LF, the last one included. An empty list writes a zero-length string,
// which reads back as no lines.
void PutLines(std::string& out, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text.append(line).append("\r\n");
  PutString(out, text);
}

// Reads the storage format front to back; the first damage found stops it.
class TPackReader {
 public:
  explicit TPackReader(std::string_view bytes) : bytes_(bytes) {}

  // Fields are read in the order EncodeLangPack writes them. Each helper that fails has already
  // stored its offset and problem, so Failure only copies them out.
  TLangPackReading Read() {
    TLangPack pack;
    if (!ReadLines("списка исходных текстов", pack.SourceLines)) return Failure();
    std::int32_t count = 0;
    if (!ReadInt32("числе языков", count)) return Failure();
    // The offset points back at the count's own four bytes.
    if (count < 0) return Fail(pos_ - 4, "отрицательное число языков " + std::to_string(count));
    // Each language takes at least two counts: a count the rest cannot hold is damage.
    if (std::size_t(count) > (bytes_.size() - pos_) / 8)
      return Fail(pos_ - 4, "число языков " + std::to_string(count) + " выходит за конец файла");
    for (std::int32_t n = 0; n < count; ++n) {
      TPackLanguage language;
      std::string name;
      if (!ReadString("имени языка " + std::to_string(n + 1), name)) return Failure();
      // The offset given is the start of the name's length field, as recorded by ReadString.
      if (name.find_first_of("\r\n") != std::string::npos)
        return Fail(last_string_, "перенос строки в имени языка");
      language.Name = std::move(name);
      if (!ReadLines("пар языка «" + language.Name + "»", language.PairLines)) return Failure();
      pack.Languages.push_back(std::move(language));
    }
    // Trailing bytes are damage too, so a pack is either read whole or refused.
    if (pos_ != bytes_.size())
      return Fail(pos_,
                  "лишние байты после последнего языка: " + std::to_string(bytes_.size() - pos_));
    TLangPackReading reading;
    reading.Pack = std::move(pack);
    return reading;
  }

 private:
  // Fails without reading when fewer than four bytes remain. pos_ never passes the end, so the
  // subtraction cannot wrap.
  bool ReadInt32(const std::string& what, std::int32_t& value) {
    if (bytes_.size() - pos_ < 4) {
      Fail(pos_, "файл обрывается на " + what);
      return false;
    }
    std::uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
      bits |= std::uint32_t(static_cast<unsigned char>(bytes_[pos_ + k])) << (8 * k);
    value = static_cast<std::int32_t>(bits);
    pos_ += 4;
    return true;
  }

  bool ReadString(const std::string& what, std::string& text) {
    // Kept so that a later check on this text can point at its start.
    last_string_ = pos_;
    std::int32_t count = 0;
    if (!ReadInt32("длине " + what, count)) return false;
    if (count < 0) {
      Fail(pos_ - 4, "отрицательная длина " + std::to_string(count) + " " + what);
      return false;
    }
    // The count is compared with the remaining bytes halved, so 2 * count is only formed once it
    // is known to fit. For example, 7 bytes left allow at most 3 units.
    if (std::size_t(count) > (bytes_.size() - pos_) / 2) {
      Fail(pos_ - 4, "длина " + std::to_string(count) + " " + what + " выходит за конец файла");
      return false;
    }
    const std::size_t end = pos_ + 2 * std::size_t(count);
    text.clear();
    // This is a lower bound, since each unit yields at least one UTF-8 byte.
    text.reserve(std::size_t(count));
    while (pos_ < end) {
      const std::size_t at = pos_;
      char32_t code = Unit(pos_);
      pos_ += 2;
      // A low surrogate with no high one before it is damage, reported at the unit's own offset.
      if (code >= 0xDC00 && code <= 0xDFFF) {
        Fail(at, "непарный суррогат UTF-16 в тексте " + what);
        return false;
      }
      if (code >= 0xD800 && code <= 0xDBFF) {
        // A high surrogate at the text's end reads as 0 and fails the pair check without reading
        // past the text. D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600.
        const char32_t low = pos_ < end ? Unit(pos_) : 0;
        if (low < 0xDC00 || low > 0xDFFF) {
          Fail(at, "непарный суррогат UTF-16 в тексте " + what);
          return false;
        }
        pos_ += 2;
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      }
      AppendUtf8(text, code);
    }
    return true;
  }

  // Splits on CR LF, LF or a lone CR: "a\r\nb\nc\r" gives a, b, c. No empty line follows a final
  // break, but empty lines in between are kept.
  bool ReadLines(const std::string& what, std::vector<std::string>& lines) {
    std::string text;
    if (!ReadString(what, text)) return false;
    lines.clear();
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find_first_of("\r\n", start);
      if (end == std::string::npos) {
        lines.push_back(text.substr(start));
        break;
      }
      lines.push_back(text.substr(start, end - start));
      // CR directly followed by LF counts as one break. A CR at the end or before other text
      // counts alone.
      start = end + (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    }
    return true;
  }

  // Reads a little-endian unit. ReadString calls it only while at + 1 lies inside the string's
  // checked span.
  char32_t Unit(std::size_t at) const {
    return char32_t(static_cast<unsigned char>(bytes_[at])) |
           char32_t(static_cast<unsigned char>(bytes_[at + 1])) << 8;
  }

  // Read returns right after each failure, so the stored damage is the first one found.
  TLangPackReading Fail(std::size_t offset, std::string problem) {
    offset_ = offset;
    problem_ = std::move(problem);
    return Failure();
  }

  // Pack stays empty, which marks the reading as failed; Damaged keeps its default of true.
  TLangPackReading Failure() const {
    TLangPackReading reading;
    reading.Offset = offset_;
    reading.Problem = problem_;
    return reading;
  }

  std::string_view bytes_;
  std::size_t pos_ = 0;
  std::size_t last_string_ = 0;
  std::size_t offset_ = 0;
  std::string problem_;
};

}  // namespace

// A linear scan: if two names differ only in case, the earlier one is found.
const TPackLanguage* FindLanguage(const TLangPack& pack, std::string_view name) {
  for (const TPackLanguage& language : pack.Languages)
    if (SameIgnoringCase(language.Name, name)) return &language;
  return nullptr;
}

// A line without "=" maps its whole text to an empty translation, which TranslateText and
// ExportForm treat as none.
TLanguagePairs PairsOf(const TPackLanguage& language) {
  TLanguagePairs pairs;
  for (const std::string& line : language.PairLines) {
    const std::string_view source = NamePart(line);
    // A shorter source means an "=" was found, and the translation starts just after it.
    const std::string_view translation =
        source.size() < line.size() ? std::string_view(line).substr(source.size() + 1) : "";
    pairs.emplace(std::string(source), std::string(translation));  // the first line wins
  }
  return pairs;
}

namespace {

// The export's sources: the pack's and the collected texts in first-seen order,
// line breaks turned into spaces, no empty ones.
std::vector<std::string> ExportSources(const TLangPack& pack,
                                       const std::vector<std::string>& collected) {
  std::vector<std::string> sources;
  std::set<std::string, std::less<>> seen;
  for (const auto* lines : {&pack.SourceLines, &collected}) {
    for (const std::string& line : *lines) {
      // Only the part before "=" is kept, the same split PairsOf makes, so a pack line "a=b" and a
      // collected text "a" count as one source.
      std::string source(NamePart(line));
      for (char& c : source)
        if (c == '\r' || c == '\n') c = ' ';
      // Duplicates are tested after line breaks become spaces, so "a\nb" and "a b" give one
      // source.
      if (source.empty() || !seen.insert(source).second) continue;
      sources.push_back(std::move(source));
    }
  }
  return sources;
}

// The form the export writes for a source: its translation, or itself.
const std::string& ExportForm(const TLanguagePairs& pairs, const std::string& source) {
  // The returned reference points into pairs or at source, and both outlive each loop step that
  // uses it.
  const auto found = pairs.find(source);
  return found != pairs.end() && !found->second.empty() ? found->second : source;
}

}  // namespace

std::size_t CompletedLangPackSize(const TLangPack& pack, const std::vector<std::string>& collected,
                                  std::size_t stop_after) {
  // Must walk the same sources as CompleteLangPack so that the count equals the encoded size.
  const std::vector<std::string> sources = ExportSources(pack, collected);
  std::size_t source_units = 0;  // the sources once, each with its CR LF
  for (const std::string& source : sources) source_units += ToUtf16(source).size() + 2;
  // The source list (every source once per language), the language count.
  std::size_t size = 4 + 2 * source_units * pack.Languages.size() + 4;
  // Example: one language "KZ" and one untranslated source "ab". The header is 4 + 2*4*1 + 4 = 16,
  // the name and pair-string counts bring it to 28, and "ab=ab" CR LF adds 14, giving 42.
  for (const TPackLanguage& language : pack.Languages) {
    // Checked per language and per source, so counting stops soon after passing stop_after.
    if (size > stop_after) return size;
    size += 4 + 2 * ToUtf16(language.Name).size() + 4;
    const TLanguagePairs pairs = PairsOf(language);
    for (const std::string& source : sources) {
      // Each pair line is the source, "=", its form and CR LF, at two bytes per unit.
      size += 2 * (ToUtf16(source).size() + 1 + ToUtf16(ExportForm(pairs, source)).size() + 2);
      if (size > stop_after) return size;
    }
  }
  return size;
}

// The source list gets every source once per language, so it is empty when the pack has no
// languages.
TLangPack CompleteLangPack(const TLangPack& pack, const std::vector<std::string>& collected) {
  const std::vector<std::string> sources = ExportSources(pack, collected);
  TLangPack completed;
  for (const TPackLanguage& language : pack.Languages) {
    const TLanguagePairs pairs = PairsOf(language);
    // The language's earlier pair lines are dropped; only pairs for exported sources remain.
    TPackLanguage out{language.Name, {}};
    out.PairLines.reserve(sources.size());
    for (const std::string& source : sources) {
      completed.SourceLines.push_back(source);
      out.PairLines.push_back(source + "=" + ExportForm(pairs, source));
    }
    completed.Languages.push_back(std::move(out));
  }
  return completed;
}

// Writes in the order TPackReader reads, so lines of valid UTF-8 without CR or LF decode back
// unchanged.
std::string EncodeLangPack(const TLangPack& pack) {
  std::string out;
  PutLines(out, pack.SourceLines);
  PutInt32(out, static_cast<std::int32_t>(pack.Languages.size()));
  for (const TPackLanguage& language : pack.Languages) {
    PutString(out, language.Name);
    PutLines(out, language.PairLines);
  }
  return out;
}

TLangPackReading DecodeLangPack(std::string_view bytes) {
  return TPackReader(bytes).Read();
}

TLangPackReading ReadLangPackFile(const std::string& path) {
  // For file errors Damaged is false and Offset stays 0, so LangPackRefusedMessage shows the
  // reason without a byte position.
  const TFileReadResult file = ReadRegularFile(path, kMaxLangPackBytes);
  if (file.ok()) return DecodeLangPack(file.bytes);
  TLangPackReading reading;
  reading.Damaged = false;
  switch (file.error) {
    case TFileReadError::NotRegular:
      reading.Problem = TranslateText("это не файл, а папка, устройство или канал");
      break;
    case TFileReadError::TooLarge:
      reading.Problem = FillPlaceholders(TranslateText("файл больше %s байт"),
                                         {std::to_string(kMaxLangPackBytes)}, TMissingValue::Keep);
      break;
    case TFileReadError::ReadFailed:
      reading.Problem = "файл не читается";
      break;
    default:
      reading.Problem = "файл не открывается";
      break;
  }
  return reading;
}

// Success becomes an empty text, and WriteFileAtomically's error text is returned as given.
std::string ReplaceFileContents(const std::string& path, std::string_view bytes) {
  std::string error;
  if (WriteFileAtomically(path, bytes, {}, error)) return {};
  return error;
}

TLangHolder::TApplied TLangHolder::ApplyLanguage(std::string_view name) {
  // The name is kept before the lookup, so a name the pack lacks still becomes current, and
  // ReplacePack tries it again in the next pack.
  name_ = std::string(name);
  // Matched exactly, so "EN" is looked up in the pack like any other name.
  if (name == "en") {
    RemoveLanguagePairs();
    return TApplied::Changed;
  }
  const TPackLanguage* language = FindLanguage(pack_, name);
  if (language == nullptr) return TApplied::NotFound;
  ApplyLanguagePairs(PairsOf(*language));
  return TApplied::Changed;
}

TLangHolder::TApplied TLangHolder::SelectSystemLanguage(std::string_view code) {
  // The Kazakh language is "kk" to the system and "KZ" in the pack.
  if (code == "kk") code = "KZ";
  name_ = std::string(code);
  // An empty code is never looked up, but it still becomes the current name.
  const TPackLanguage* language = code.empty() ? nullptr : FindLanguage(pack_, code);
  if (language == nullptr) return TApplied::NotFound;
  ApplyLanguagePairs(PairsOf(*language));
  return TApplied::Changed;
}

TLangHolder::TApplied TLangHolder::ReplacePack(TLangPack pack) {
  pack_ = std::move(pack);
  // A copy is passed because ApplyLanguage reassigns name_ first, which would leave a view into
  // name_ pointing at replaced storage.
  return ApplyLanguage(std::string(name_));
}

std::string TLangHolder::SaveLangPack(const std::string& path) {
  // One snapshot feeds both the size check and the build, so they see the same texts.
  const std::vector<std::string> collected = CollectedTexts();
  // Nothing is built for an export that could not be read back.
  if (CompletedLangPackSize(pack_, collected, kMaxLangPackBytes) > kMaxLangPackBytes)
    return FillPlaceholders(TranslateText("со всеми текстами пакет занял бы больше %s байт"),
                            {std::to_string(kMaxLangPackBytes)}, TMissingValue::Keep);
  // pack_ is replaced before writing, so it stays completed even when the write fails. The applied
  // pairs are not touched.
  pack_ = CompleteLangPack(pack_, collected);
  return ReplaceFileContents(path, EncodeLangPack(pack_));
}

std::string LangPackSaveFailedMessage(const std::string& path, const std::string& reason) {
  return FillPlaceholders(TranslateText("Не удалось сохранить языковой пакет в файл %s: %s"),
                          {path, SystemReasonText(reason)}, TMissingValue::Keep);
}

std::string LangPackRefusedMessage(const std::string& path, const TLangPackReading& reading) {
  // A file that could not be read carries a system-style reason, translated by SystemReasonText. A
  // damaged one adds its byte offset instead.
  if (!reading.Damaged)
    return FillPlaceholders(
        TranslateText("Языковой пакет %s не прочитан: %s. Остаётся встроенный пакет."),
        {path, SystemReasonText(reading.Problem)}, TMissingValue::Keep);
  return FillPlaceholders(
      TranslateText("Языковой пакет %s не прочитан: %s (байт %s). Остаётся встроенный пакет."),
      {path, reading.Problem, std::to_string(reading.Offset)}, TMissingValue::Keep);
}

std::string ShareFileMessage(const std::string& file_name) {
  return "ShareFile: \r\n" + file_name;
}

std::string InterfaceLanguageCode(std::string_view ui_language) {
  // Cuts at the first "-", "_", "." or "@": "kk_KZ.UTF-8" gives "kk". Without any of them, the
  // whole text is lowered.
  const std::size_t end = ui_language.find_first_of("-_.@");
  std::string code(ui_language.substr(0, end));
  for (char& c : code) c = AsciiLower(c);
  return code;
}

}  // namespace fiscora
