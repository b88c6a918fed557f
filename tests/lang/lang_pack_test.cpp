/*
 * Checks the language pack end to end: its byte format read and written back, the stored Russian
 * and Kazakh pairs, applying a language so TranslateText follows it, collecting texts met at run
 * time, and exporting a completed pack to a file. The helpers at the top write the format by hand.
 * A text is a little-endian 32-bit count of UTF-16 units followed by those units. A pack is the
 * source-lines text, a language count, then a name text and a pairs text for each language.
 * DecodeLangPack reports a refusal as a problem, a byte offset and a damaged flag. TLangHolder
 * applies a language to the global pairs that TranslateText reads, so the fixtures remove those
 * pairs in TearDown.
 */
#include "lang/lang_pack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "lang/stored_pack.h"
#include "lang/system_reason.h"
#include "lang/translate.h"
#include "support/test_folder.h"

namespace fiscora {
namespace {

// --- the storage format, written by hand ----------------------------------------

void Int32(std::string& out, std::int32_t value) {
  // The value is cast to unsigned so the shifts give its two's-complement bytes, low byte first:
  // -1 is written as FF FF FF FF and 2 as 02 00 00 00.
  const auto bits = static_cast<std::uint32_t>(value);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(char((bits >> shift) & 0xFF));
}

// A string of the format: its UTF-16 units, counted.
void Utf16String(std::string& out, const std::u16string& text) {
  // The count is in UTF-16 units, not bytes or code points, so "𝄞" counts as 2 and a text of n
  // units takes 4 + 2n bytes.
  Int32(out, std::int32_t(text.size()));
  for (char16_t unit : text) {
    out.push_back(char(unit & 0xFF));
    out.push_back(char(unit >> 8));
  }
}

// Two languages, one pair each; "Тіл" is in Cyrillic, "𝄞" takes two UTF-16 units.
std::string HandWrittenPack() {
  // Byte layout: the source text is 11 units (26 bytes), the language count sits at 26 to 29, the
  // "RU" name at 30 to 37, and RU's pairs text starts at 38; the damage cases below rely on these
  // offsets.
  std::string bytes;
  Utf16String(bytes, u"Язык:\r\n𝄞\r\n");
  Int32(bytes, 2);
  Utf16String(bytes, u"RU");
  Utf16String(bytes, u"Язык:=Язык:\r\n");
  Utf16String(bytes, u"KZ");
  Utf16String(bytes, u"Язык:=Тіл:\r\n𝄞=𝄞 \r\n");
  return bytes;
}

// Lines come back without their CRLF, and the trailing space in "𝄞=𝄞 " is kept; byte-for-byte
// re-encoding means CRLF is written after every line, including the last one.
TEST(LangPackFormat, AHandWrittenFileReadsAndIsWrittenBackByteForByte) {
  const std::string bytes = HandWrittenPack();
  const TLangPackReading reading = DecodeLangPack(bytes);
  ASSERT_TRUE(reading.Pack.has_value()) << reading.Problem << " at " << reading.Offset;
  const TLangPack& pack = *reading.Pack;
  EXPECT_EQ(pack.SourceLines, (std::vector<std::string>{"Язык:", "𝄞"}));
  ASSERT_EQ(pack.Languages.size(), 2u);
  EXPECT_EQ(pack.Languages[0].Name, "RU");
  EXPECT_EQ(pack.Languages[0].PairLines, (std::vector<std::string>{"Язык:=Язык:"}));
  EXPECT_EQ(pack.Languages[1].Name, "KZ");
  EXPECT_EQ(pack.Languages[1].PairLines, (std::vector<std::string>{"Язык:=Тіл:", "𝄞=𝄞 "}));
  EXPECT_EQ(EncodeLangPack(pack), bytes);
}

TEST(LangPackFormat, TheBuiltInPackSurvivesARoundTrip) {
  // The same round trip is run on both the stored pack and the built-in one, and the second
  // encoding must equal the first.
  for (const TLangPack& pack : {StoredLangPack(), BuiltInLangPack()}) {
    const std::string bytes = EncodeLangPack(pack);
    const TLangPackReading reading = DecodeLangPack(bytes);
    ASSERT_TRUE(reading.Pack.has_value()) << reading.Problem;
    EXPECT_EQ(reading.Pack->SourceLines, pack.SourceLines);
    ASSERT_EQ(reading.Pack->Languages.size(), pack.Languages.size());
    for (size_t i = 0; i < pack.Languages.size(); ++i) {
      EXPECT_EQ(reading.Pack->Languages[i].Name, pack.Languages[i].Name);
      EXPECT_EQ(reading.Pack->Languages[i].PairLines, pack.Languages[i].PairLines);
    }
    EXPECT_EQ(EncodeLangPack(*reading.Pack), bytes);
  }
}

// LF, CR and CRLF each end a line, and a last line with no ending is still read as a line.
TEST(LangPackFormat, LinesEndingInLfOrCrOrNothingAreReadToo) {
  std::string bytes;
  Utf16String(bytes, u"a\nb\rc\r\nd");
  Int32(bytes, 0);
  const TLangPackReading reading = DecodeLangPack(bytes);
  ASSERT_TRUE(reading.Pack.has_value()) << reading.Problem;
  EXPECT_EQ(reading.Pack->SourceLines, (std::vector<std::string>{"a", "b", "c", "d"}));
}

TEST(LangPackFormat, DamagedBytesAreReadSafelyAndWhatIsAcceptedIsWrittenBackTheSame) {
  // Bytes of a good file changed at random places: each is refused or read, and
  // a pack that is read is written in a form that reads back the same.
  const std::string good = HandWrittenPack();
  // The fixed seed makes every run change the same bytes; each round overwrites 1 to 4 random
  // positions with random byte values.
  std::mt19937 random(20261212);
  int accepted = 0;
  for (int round = 0; round < 5000; ++round) {
    std::string bytes = good;
    const int changes = 1 + int(random() % 4);
    for (int k = 0; k < changes; ++k) bytes[random() % bytes.size()] = char(random() & 0xFF);
    const TLangPackReading reading = DecodeLangPack(bytes);
    // A refusal must name its problem and point at an offset inside the bytes it was given.
    if (!reading.Pack.has_value()) {
      EXPECT_FALSE(reading.Problem.empty());
      EXPECT_LE(reading.Offset, bytes.size());
      continue;
    }
    ++accepted;
    // A pack that decodes is taken to its encoded form; decoding and encoding that form again must
    // give the same bytes, so whatever is accepted settles after one rewrite.
    const std::string written = EncodeLangPack(*reading.Pack);
    const TLangPackReading again = DecodeLangPack(written);
    ASSERT_TRUE(again.Pack.has_value()) << again.Problem;
    EXPECT_EQ(EncodeLangPack(*again.Pack), written);
  }
  EXPECT_GT(accepted, 0);  // changed text units are read, not only refused
}

TEST(LangPackFormat, EveryTruncationIsRefused) {
  const std::string bytes = HandWrittenPack();
  // Every prefix shorter than the whole pack, including the empty one, must be refused at an
  // offset within the prefix.
  for (size_t size = 0; size < bytes.size(); ++size) {
    const TLangPackReading reading = DecodeLangPack(std::string_view(bytes).substr(0, size));
    EXPECT_FALSE(reading.Pack.has_value()) << size;
    EXPECT_FALSE(reading.Problem.empty()) << size;
    EXPECT_LE(reading.Offset, size) << size;
  }
}

TEST(LangPackFormat, DamageIsRefusedWithItsPlace) {
  struct TCase {
    const char* what;
    std::string bytes;
    size_t offset;
  };
  std::string negative_length;
  Int32(negative_length, -1);
  std::string negative_languages;
  Utf16String(negative_languages, u"");
  Int32(negative_languages, -3);
  std::string length_past_end;
  // Count 0x7FFFFFFF with only two bytes after it: the refusal points at the count itself, offset
  // 0.
  Int32(length_past_end, 0x7FFFFFFF);
  length_past_end += "ab";
  std::string languages_past_end;
  Utf16String(languages_past_end, u"a\r\n");
  // A 10-byte text (a 4-byte count plus 3 units) followed by a count of 1000000 languages with
  // nothing after it: the refusal points at that count, offset 10.
  Int32(languages_past_end, 1000000);
  // The first 50 bytes end inside RU's pairs text. That text starts at 38 and counts 13 units (30
  // bytes), so it would end at 68; the refusal points at 38, where it starts.
  std::string name_past_end = HandWrittenPack().substr(0, 50);
  std::string lone_surrogate;
  Utf16String(lone_surrogate, u"ab");
  // Bytes 4 and 5 hold "a" and bytes 6 and 7 hold "b"; overwriting 6 and 7 gives unit 0xDC00, a
  // low surrogate with no high one before it, at offset 6.
  lone_surrogate[6] = char(0x00), lone_surrogate[7] = char(0xDC);  // "a" then a low surrogate
  Int32(lone_surrogate, 0);
  std::string high_at_end;
  // One unit 0xD800 at offset 4 ends its text, so the high surrogate has no partner, and the
  // refusal points at 4.
  Int32(high_at_end, 1);
  high_at_end += std::string("\x00\xD8", 2);
  Int32(high_at_end, 0);
  std::string left_over = HandWrittenPack() + "x";

  const std::vector<TCase> cases = {
      {"negative text length", negative_length, 0},
      {"negative language count", negative_languages, 4},
      {"text length past the end", length_past_end, 0},
      {"language count past the end", languages_past_end, 10},
      {"truncated inside the pairs of a language", name_past_end, 38},
      {"low surrogate alone", lone_surrogate, 6},
      {"high surrogate at the end of a text", high_at_end, 4},
      {"bytes after the last language", left_over, HandWrittenPack().size()},
  };
  for (const TCase& c : cases) {
    const TLangPackReading reading = DecodeLangPack(c.bytes);
    EXPECT_FALSE(reading.Pack.has_value()) << c.what;
    EXPECT_TRUE(reading.Damaged) << c.what;
    EXPECT_FALSE(reading.Problem.empty()) << c.what;
    EXPECT_EQ(reading.Offset, c.offset) << c.what << ": " << reading.Problem;
  }
}

// --- the stored pack ------------------------------------------------------------

TEST(StoredPack, HoldsRussianAndKazakhInTheStoredShape) {
  // 265 is 132 + 133: SourceLines holds the Russian sources followed by the Kazakh ones.
  const TLangPack pack = StoredLangPack();
  ASSERT_EQ(pack.Languages.size(), 2u);
  const TPackLanguage& ru = pack.Languages[0];
  const TPackLanguage& kz = pack.Languages[1];
  EXPECT_EQ(ru.Name, "RU");
  EXPECT_EQ(kz.Name, "KZ");
  ASSERT_EQ(ru.PairLines.size(), 132u);
  ASSERT_EQ(kz.PairLines.size(), 133u);
  ASSERT_EQ(pack.SourceLines.size(), 265u);

  // Stored order: the Kazakh sources are the Russian ones with "Соединение
  // установлено" in its alphabetical place.
  EXPECT_EQ(kz.PairLines.front(), "ID кассы:=Касса ID:");
  // Index 118 places the one extra Kazakh source in its alphabetical position; the trailing space
  // in its form is part of the stored text.
  EXPECT_EQ(kz.PairLines[118], "Соединение установлено=Байланыс орнатылды ");
  EXPECT_EQ(kz.PairLines.back(), "Язык:=Тіл:");
  std::vector<std::string> kz_sources;
  // A source is the part of a pair line before the first '='.
  for (const std::string& line : kz.PairLines) kz_sources.push_back(line.substr(0, line.find('=')));
  std::vector<std::string> ru_sources;
  for (const std::string& line : ru.PairLines) {
    const std::string source = line.substr(0, line.find('='));
    // Every stored Russian pair maps its source to itself.
    EXPECT_EQ(line, source + "=" + source);
    ru_sources.push_back(source);
  }
  std::vector<std::string> kz_less_connected = kz_sources;
  std::erase(kz_less_connected, "Соединение установлено");
  EXPECT_EQ(ru_sources, kz_less_connected);

  // Together with the counts above, this pins SourceLines as exactly the RU sources followed by
  // the KZ sources, in stored order.
  std::vector<std::string> expected_sources = ru_sources;
  expected_sources.insert(expected_sources.end(), kz_sources.begin(), kz_sources.end());
  EXPECT_EQ(pack.SourceLines, expected_sources);

  // Every source has a Kazakh form of its own making.
  for (const auto& [source, form] : PairsOf(kz)) EXPECT_FALSE(form.empty()) << source;
}

TEST(StoredPack, TheTellingPairsStandAsGiven) {
  // The forms must match character for character, trailing spaces included, so any change to these
  // stored pairs shows up here.
  const TLanguagePairs kz = PairsOf(StoredLangPack().Languages[1]);
  const std::vector<std::pair<std::string, std::string>> telling = {
      {"Проверить соединение", "Қосылуды тексеру"},
      {"Язык:", "Тіл:"},
      {"Соединение установлено", "Байланыс орнатылды "},
      {"Закрыть конфигуратор", "Конфигуратор жабу "},
      {"Z-отчёт", "Z-есеп"},
      {"X-отчёт", "Х-есеп"},
      {"По секциям", "Секциялар боынша"},
      {"По кассирам", "Кассирлер бойынша"},
      {"ПРОДАЖА", "САТУ"},
      {"Продажа", "Сату"},
      {"Смена", "Ауыс"},
      {"Кассир", "Кассир"},
      {"Аннулированных чеков", "Жойылған чектер "},
      {"Служебный приход/расход", "Қызметтік кіріс/шығыс "},
      {"В т.ч. налоги:", "Соың ішінде салық құны"},
      {"ИТОГО", "БАРЛЫҒЫ:"},
      {"Фискальный признак", "Фискалдық белгісі"},
      {"ФИСКАЛЬНЫЙ ЧЕК", "ФИСКАЛДЫҚ ЧЕК"},
      {"Нет данных", "Мәліметтер жоқ"},
      {"РНМ", "МТН"},
      {"ЗНМ", "МЗН"},
      {"Продаж: %d", "Сатулар:%d"},
  };
  for (const auto& [source, form] : telling) {
    const auto found = kz.find(source);
    ASSERT_NE(found, kz.end()) << source;
    EXPECT_EQ(found->second, form) << source;
  }
}

TEST(StoredPack, TheBuiltInPackAddsKazakhFormsAfterTheStoredOnes) {
  const TLangPack stored = StoredLangPack();
  const TLangPack built_in = BuiltInLangPack();
  const auto& kz = built_in.Languages[1].PairLines;
  // The stored Kazakh lines must be a prefix of the built-in Kazakh lines; Russian is checked the
  // same way, with its size only required not to shrink.
  ASSERT_GT(kz.size(), 133u);
  EXPECT_TRUE(std::equal(stored.Languages[1].PairLines.begin(), stored.Languages[1].PairLines.end(),
                         kz.begin()));
  const auto& ru = built_in.Languages[0].PairLines;
  ASSERT_GE(ru.size(), stored.Languages[0].PairLines.size());
  EXPECT_TRUE(std::equal(stored.Languages[0].PairLines.begin(), stored.Languages[0].PairLines.end(),
                         ru.begin()));
  // A text kept in English has a Russian form and a Kazakh one.
  EXPECT_EQ(PairsOf(built_in.Languages[0]).at("Saved successfully."), "Успешно сохранено.");
  EXPECT_EQ(PairsOf(built_in.Languages[1]).at("Saved successfully."), "Сәтті сақталды.");
  // No source is given twice: the first form of a source would hide a second.
  EXPECT_EQ(PairsOf(built_in.Languages[1]).size(), kz.size());
  // The page title "Кассы" has no pair and stays Russian.
  EXPECT_EQ(PairsOf(built_in.Languages[1]).count("Кассы"), 0u);
}

// --- applying a language ----------------------------------------------------------

class Applying : public ::testing::Test {
 protected:
  void TearDown() override { RemoveLanguagePairs(); }
  // Each test applies languages to the global pairs, so TearDown removes them before the next test
  // runs.
  TLangHolder lang{BuiltInLangPack()};
};

TEST_F(Applying, KazakhAndBackToRussian) {
  EXPECT_EQ(lang.ApplyLanguage("KZ"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Проверить соединение"), "Қосылуды тексеру");
  EXPECT_EQ(TranslateText("Язык:"), "Тіл:");
  // A source with no pair is returned as it is.
  EXPECT_EQ(TranslateText("Кассы"), "Кассы");  // no pair
  // Pairs are matched with letter case.
  EXPECT_EQ(TranslateText("ПРОДАЖА"), "САТУ");
  EXPECT_EQ(TranslateText("Продажа"), "Сату");
  EXPECT_EQ(TranslateText("продажа"), "продажа");
  EXPECT_EQ(FillPlaceholders(TranslateText("Продаж: %d"), {std::string("3")}, TMissingValue::Keep),
            "Сатулар:3");
  EXPECT_EQ(TranslateText(""), "");

  EXPECT_EQ(lang.ApplyLanguage("RU"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Проверить соединение"), "Проверить соединение");
  EXPECT_EQ(TranslateText("Язык:"), "Язык:");
  EXPECT_EQ(lang.LanguageName(), "RU");
}

TEST_F(Applying, NamesIgnoreCaseAMissingNameChangesNothingAndEnRemovesThePack) {
  // Names are matched without regard to case, so "kz" finds KZ. "de" is found nowhere: it still
  // becomes LanguageName, but the Kazakh pairs stay in force. Lowercase "en" removes the pack,
  // while "EN" is only looked up as a name, is not found, and changes nothing.
  EXPECT_EQ(lang.ApplyLanguage("kz"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  EXPECT_EQ(lang.ApplyLanguage("de"), TLangHolder::TApplied::NotFound);
  EXPECT_EQ(lang.LanguageName(), "de");
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  EXPECT_EQ(lang.ApplyLanguage("en"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Смена"), "Смена");
  // "EN" is only a name to look for.
  lang.ApplyLanguage("KZ");
  EXPECT_EQ(lang.ApplyLanguage("EN"), TLangHolder::TApplied::NotFound);
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
}

TEST_F(Applying, TheSystemLanguageIsFoundButNeverRemovesThePack) {
  // Unlike ApplyLanguage, "en" here is just an unknown code: "en" and "" return NotFound and leave
  // Kazakh in force. "ru" returns to Russian, and the code "kk" taken from a locale selects the
  // pack named KZ.
  EXPECT_EQ(lang.SelectSystemLanguage("kz"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  EXPECT_EQ(lang.SelectSystemLanguage("en"), TLangHolder::TApplied::NotFound);
  EXPECT_EQ(lang.SelectSystemLanguage(""), TLangHolder::TApplied::NotFound);
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  EXPECT_EQ(lang.SelectSystemLanguage("ru"), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Смена"), "Смена");
  // A Kazakh system starts in the Kazakh pack, named "KZ".
  EXPECT_EQ(lang.SelectSystemLanguage(InterfaceLanguageCode("kk_KZ.UTF-8")),
            TLangHolder::TApplied::Changed);
  EXPECT_EQ(lang.LanguageName(), "KZ");
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  lang.SelectSystemLanguage("ru");
  EXPECT_EQ(lang.SelectSystemLanguage(InterfaceLanguageCode("kk")), TLangHolder::TApplied::Changed);
  EXPECT_EQ(lang.LanguageName(), "KZ");
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
}

TEST_F(Applying, AReplacedPackAppliesTheCurrentLanguageFromIt) {
  // ReplacePack applies the current language, KZ, again from the new pack. "Смена=Ауысым" is used;
  // "Язык:=" with an empty form and the bare "Кассы" line both give no translation; for ИТОГО the
  // empty first line wins over the later "ИТОГО=БАРЛЫҒЫ". CompleteLangPack then fills every form
  // that is missing or empty with its source.
  lang.ApplyLanguage("KZ");
  TLangPack translator;
  // A translator's pack as a translator leaves it: forms not filled in yet are
  // empty, and mean no translation, as they do in the export.
  translator.SourceLines = {"Смена", "Язык:", "Кассы", "ИТОГО"};
  translator.Languages = {{"KZ", {"Смена=Ауысым", "Язык:=", "Кассы", "ИТОГО=", "ИТОГО=БАРЛЫҒЫ"}}};
  EXPECT_EQ(lang.ReplacePack(translator), TLangHolder::TApplied::Changed);
  EXPECT_EQ(TranslateText("Смена"), "Ауысым");
  EXPECT_EQ(TranslateText("Язык:"), "Язык:");
  EXPECT_EQ(TranslateText("Кассы"), "Кассы");
  EXPECT_EQ(TranslateText("ИТОГО"), "ИТОГО");  // the first line of a source holds
  EXPECT_EQ(PairsOf(CompleteLangPack(translator, {}).Languages[0]),
            (TLanguagePairs{
                {"Смена", "Ауысым"}, {"Язык:", "Язык:"}, {"Кассы", "Кассы"}, {"ИТОГО", "ИТОГО"}}));
}

// A message built from a template and the system's reason reads in one
// language: the reason follows the applied pack like the template around it.
TEST_F(Applying, AMessageWithASystemReasonIsInOneLanguage) {
  // The problem is stored in English, yet each message shows it in the applied language: "больше
  // 16777216 байт" in RU and "16777216 байттан үлкен" in KZ.
  TLangPackReading too_large;
  too_large.Damaged = false;
  too_large.Problem = "larger than 16777216 bytes";
  struct Case {
    const char* language;
    std::string saved;
    std::string refused;
  };
  const Case cases[] = {
      {"RU", "Не удалось сохранить языковой пакет в файл /x/ornek.lng: на диске нет места",
       "Языковой пакет /x/p.lng не прочитан: больше 16777216 байт. Остаётся встроенный пакет."},
      {"KZ", "Тіл пакетін /x/ornek.lng файлына сақтау мүмкін болмады: дискіде орын жоқ",
       "/x/p.lng тіл пакеті оқылмады: 16777216 байттан үлкен. Кіріктірілген пакет қалады."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    lang.ApplyLanguage(c.language);
    EXPECT_EQ(LangPackSaveFailedMessage("/x/ornek.lng", "No space left on device"), c.saved);
    EXPECT_EQ(LangPackRefusedMessage("/x/p.lng", too_large), c.refused);
  }
  // Every reason known has its Kazakh form.
  lang.ApplyLanguage("KZ");
  // For each listed reason, the Kazakh text must differ from the raw reason and the Russian text
  // must differ from the Kazakh one.
  for (const char* reason :
       {"No such file or directory", "Permission denied", "Read-only file system", "Is a directory",
        "Too many levels of symbolic links", "Connection refused", "not a regular file"}) {
    const std::string shown = SystemReasonText(reason);
    EXPECT_NE(shown, reason);
    lang.ApplyLanguage("RU");
    EXPECT_NE(SystemReasonText(reason), shown) << reason;
    lang.ApplyLanguage("KZ");
  }
  // A reason it does not know is given as it stands.
  EXPECT_EQ(SystemReasonText("Нет места на устройстве"), "Нет места на устройстве");
}

TEST(InterfaceLanguage, TheCodeIsTheFirstPartInLowerCase) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"ru-RU", "ru"}, {"kk_KZ", "kk"}, {"EN", "en"}, {"C", "c"}, {"de.UTF-8", "de"}, {"", ""}};
  // The code is the part before '-', '_' or '.', in lower case: "kk_KZ" gives "kk", "C" gives "c",
  // and an empty name gives an empty code.
  for (const auto& [ui, code] : cases) EXPECT_EQ(InterfaceLanguageCode(ui), code) << ui;
}

// --- collection and the export -----------------------------------------------------

TEST(Collecting, KeepsEachNonEmptyTextOnceInFirstSeenOrderWithLetterCase) {
  // After StartCollectingTexts, TranslateText records each text it is given. The list can also
  // hold texts from other tests, so only this test's own texts are picked out: each is kept once,
  // "COLLECT-B" separately from "collect-b", and an empty text never.
  StartCollectingTexts();
  for (const char* text : {"collect-b", "collect-a", "", "collect-b", "COLLECT-B", "collect-a"})
    TranslateText(text);
  const std::vector<std::string> collected = CollectedTexts();
  std::vector<std::string> ours;
  std::copy_if(
      collected.begin(), collected.end(), std::back_inserter(ours), [](const std::string& t) {
        return t.find("ollect-") != std::string::npos || t.find("OLLECT-") != std::string::npos;
      });
  EXPECT_EQ(ours, (std::vector<std::string>{"collect-b", "collect-a", "COLLECT-B"}));
  EXPECT_EQ(std::count(collected.begin(), collected.end(), std::string()), 0);
}

TEST(Export, CompletesEveryLanguageWithEverySourceOnce) {
  TLangPack pack;
  // The sources are deduplicated, "ИТОГО=x" is cut at '=' to "ИТОГО", and the empty line is
  // dropped. Collected texts are added after them, with "\r\n" turned into two spaces and texts
  // already known not repeated. SourceLines then repeats the four sources once per language, 2 × 4
  // lines.
  pack.SourceLines = {"Смена", "Кассы", "Смена", "ИТОГО=x", ""};
  pack.Languages = {{"RU", {"Смена=Смена"}},
                    {"KZ", {"Смена=Ауыс", "ИТОГО=БАРЛЫҒЫ:", "Кассы=", "Кассы=Кассалар"}}};
  const TLangPack done = CompleteLangPack(pack, {"Новый\r\nтекст", "Смена", "Кассы"});
  const std::vector<std::string> sources = {"Смена", "Кассы", "ИТОГО", "Новый  текст"};
  ASSERT_EQ(done.Languages.size(), 2u);
  EXPECT_EQ(done.Languages[0].Name, "RU");
  EXPECT_EQ(done.Languages[0].PairLines,
            (std::vector<std::string>{"Смена=Смена", "Кассы=Кассы", "ИТОГО=ИТОГО",
                                      "Новый  текст=Новый  текст"}));
  // An empty form counts as none: the first line of a source holds.
  EXPECT_EQ(done.Languages[1].PairLines,
            (std::vector<std::string>{"Смена=Ауыс", "Кассы=Кассы",
                                      "ИТОГО=БАРЛЫҒЫ:", "Новый  текст=Новый  текст"}));
  std::vector<std::string> expected_sources = sources;
  expected_sources.insert(expected_sources.end(), sources.begin(), sources.end());
  EXPECT_EQ(done.SourceLines, expected_sources);
}

class ExportFile : public ::testing::Test {
 protected:
  void SetUp() override { folder = test::FreshTestFolder("lang_export"); }
  void TearDown() override {
    RemoveLanguagePairs();
    std::filesystem::remove_all(folder);
  }
  static std::string Contents(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::filesystem::path folder;
};

TEST_F(ExportFile, WritesTheCompletedPackAndLeavesTheShownLanguageAlone) {
  // SaveLangPack returns an empty string on success. The Kazakh texts stay in force, and the file
  // equals the holder's pack encoded, so the holder now keeps the completed pack. The older export
  // is replaced.
  TLangHolder lang(BuiltInLangPack());
  lang.ApplyLanguage("KZ");
  StartCollectingTexts();
  TranslateText("Текст, которого нет в пакете");
  const std::filesystem::path path = folder / kLangPackFileName;
  std::ofstream(path) << "an older export";

  ASSERT_EQ(lang.SaveLangPack(path.string()), "");
  EXPECT_EQ(TranslateText("Смена"), "Ауыс");
  const TLangPackReading reading = ReadLangPackFile(path.string());
  ASSERT_TRUE(reading.Pack.has_value()) << reading.Problem;
  EXPECT_EQ(Contents(path), EncodeLangPack(lang.Pack()));
  const TLangPack& pack = *reading.Pack;
  ASSERT_EQ(pack.Languages.size(), 2u);
  const TLanguagePairs ru = PairsOf(pack.Languages[0]);
  const TLanguagePairs kz = PairsOf(pack.Languages[1]);
  EXPECT_EQ(ru.size(), kz.size());
  // SourceLines holds one copy of the sources for each of the two languages.
  EXPECT_EQ(pack.SourceLines.size(), 2 * kz.size());
  for (const std::string& source : StoredLangPack().SourceLines) {
    EXPECT_EQ(ru.count(source), 1u) << source;
    EXPECT_EQ(kz.count(source), 1u) << source;
  }
  EXPECT_EQ(ru.at("Соединение установлено"), "Соединение установлено");
  EXPECT_EQ(kz.at("Соединение установлено"), "Байланыс орнатылды ");
  EXPECT_EQ(kz.at("Текст, которого нет в пакете"), "Текст, которого нет в пакете");
  // Only the pack file is left in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(ExportFile, AFileThatCannotBeWrittenIsSaidAndNothingIsLeft) {
  // A regular file stands where the folder should be. The write must fail with a problem, leave
  // that file as it was, and create nothing next to it.
  std::ofstream(folder / "not-a-folder") << "x";
  const std::string path = (folder / "not-a-folder" / kLangPackFileName).string();
  const std::string problem = ReplaceFileContents(path, "bytes");
  EXPECT_NE(problem, "");
  EXPECT_EQ(Contents(folder / "not-a-folder"), "x");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            1);
  // An earlier file is not touched when the new one cannot be put in place.
  std::filesystem::create_directory(folder / "a-folder");
  // A directory as the target also fails; the directory stays, and the folder still holds only its
  // two entries.
  EXPECT_NE(ReplaceFileContents((folder / "a-folder").string(), "bytes"), "");
  EXPECT_TRUE(std::filesystem::is_directory(folder / "a-folder"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder),
                          std::filesystem::directory_iterator()),
            2);

  // The system's reason is said in the message's language.
  EXPECT_EQ(
      LangPackSaveFailedMessage(path, problem),
      "Не удалось сохранить языковой пакет в файл " + path + ": " + SystemReasonText(problem));
}

TEST_F(ExportFile, APackFileIsReadOnlyWhenItIsAFileWithinItsSize) {
  std::filesystem::create_directory(folder / "a-folder");
  const std::filesystem::path fifo = folder / "a-fifo";
  // Opening a FIFO for reading blocks until a writer appears, and none ever does, so this case
  // shows the reader turns it down without hanging.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::filesystem::path large = folder / "large.lng";
  std::ofstream(large) << "x";
  // One byte over kMaxLangPackBytes; the expected message below shows that limit as 16777216.
  std::filesystem::resize_file(large, kMaxLangPackBytes + 1);
  const std::filesystem::path fits = folder / "fits.lng";
  std::ofstream(fits, std::ios::binary) << HandWrittenPack();
  const struct {
    std::string path;
    const char* problem;  // empty: read
  } cases[] = {
      {(folder / "a-folder").string(), "это не файл, а папка, устройство или канал"},
      {"/dev/zero", "это не файл, а папка, устройство или канал"},
      {fifo.string(), "это не файл, а папка, устройство или канал"},  // not waited on
      {large.string(), "файл больше 16777216 байт"},
      {(folder / "missing.lng").string(), "файл не открывается"},
      {fits.string(), ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    TLangPackReading reading;
    ASSERT_NO_THROW(reading = ReadLangPackFile(c.path));
    EXPECT_EQ(reading.Problem, c.problem);
    // A pack is returned exactly when there is no problem. These refusals are not damage, so the
    // message carries no byte offset.
    EXPECT_EQ(reading.Pack.has_value(), *c.problem == '\0');
    if (*c.problem == '\0') continue;
    EXPECT_FALSE(reading.Damaged);
    EXPECT_EQ(LangPackRefusedMessage("p.lng", reading),
              std::string("Языковой пакет p.lng не прочитан: ") + c.problem +
                  ". Остаётся встроенный пакет.");
  }
}

// A small pack that names many languages and many texts: completed, each
// language holds every text, so the export would be thousands of times its size.
TLangPack PackOfManyLanguages(int languages, int texts) {
  // Each language gets no pair lines of its own. Texts are numbered from 10000, so each reads
  // "Текст 1xxxx", 11 UTF-16 units.
  TLangPack pack;
  for (int n = 0; n < texts; ++n) pack.SourceLines.push_back("Текст " + std::to_string(10000 + n));
  for (int n = 0; n < languages; ++n) pack.Languages.push_back({std::to_string(n), {}});
  return pack;
}

TEST_F(ExportFile, TheExportIsCountedBeforeItIsBuiltAndRefusedOverItsSize) {
  // What is counted is what is written.
  for (const TLangPack& pack : {BuiltInLangPack(), PackOfManyLanguages(3, 40), TLangPack{}}) {
    // Three packs, the empty one included, with collected texts that hold a CRLF and a character
    // of two UTF-16 units.
    const std::vector<std::string> collected = {"Новый\r\nтекст", "Смена", "𝄞"};
    const std::size_t size = EncodeLangPack(CompleteLangPack(pack, collected)).size();
    EXPECT_EQ(CompletedLangPackSize(pack, collected, kMaxLangPackBytes), size);
    // With a limit below the real size, the count only has to end above the limit, not reach the
    // full size, so counting can stop early.
    EXPECT_GT(CompletedLangPackSize(pack, collected, size / 2), size / 2);
  }

  // 40 KB of pack, 30 MB of export.
  const TLangPack many = PackOfManyLanguages(400, 1000);
  // Worked size: 400 languages × 1000 pair lines "Текст 1xxxx=Текст 1xxxx" (23 units plus a
  // two-unit line end) come to about 20 MB. SourceLines repeated for each language adds 400 × 1000
  // lines of 13 units, about 10.4 MB more.
  EXPECT_LT(EncodeLangPack(many).size(), 40'000u);
  EXPECT_GT(CompletedLangPackSize(many, {}, SIZE_MAX), 30'000'000u);
  TLangHolder lang(many);
  const std::filesystem::path path = folder / kLangPackFileName;
  std::ofstream(path) << "an older export";
  // The refusal comes before anything is written. Both the older file and the holder's pack must
  // stay as they were; each message below describes the failure it reports.
  EXPECT_EQ(lang.SaveLangPack(path.string()),
            "со всеми текстами пакет занял бы больше 16777216 байт");
  EXPECT_TRUE(Contents(path) == "an older export") << "the older export was replaced";
  EXPECT_TRUE(EncodeLangPack(lang.Pack()) == EncodeLangPack(many)) << "completed all the same";
}

TEST(Messages, ShareFileAndARefusedPack) {
  // The path follows the fixed prefix after a CRLF.
  EXPECT_EQ(ShareFileMessage("/data/Ornek/ornek.lng"), "ShareFile: \r\n/data/Ornek/ornek.lng");
  TLangPackReading damaged;
  // A reading that carries offset 42 puts it into the message as "(байт 42)".
  damaged.Offset = 42;
  damaged.Problem = "обрыв";
  EXPECT_EQ(LangPackRefusedMessage("p.lng", damaged),
            "Языковой пакет p.lng не прочитан: обрыв (байт 42). Остаётся встроенный пакет.");
  const TLangPackReading missing = ReadLangPackFile("/nonexistent/p.lng");
  EXPECT_FALSE(missing.Pack.has_value());
  EXPECT_EQ(LangPackRefusedMessage("p.lng", missing),
            "Языковой пакет p.lng не прочитан: файл не открывается. Остаётся встроенный пакет.");
}

}  // namespace
}  // namespace fiscora
