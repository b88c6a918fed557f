/*
 * Exercises the JSON text layer that the model's mapping sits on: FormatNumber renders a double
 * with at most 15 significant digits, AppendQuoted escapes a UTF-8 string into pure ASCII, parse
 * turns text into a Json tree and write turns it back, compact or indented. Most tests run values
 * through write and then parse again and demand the same tree, because records and custom data are
 * copied through text on every read and save. Failures come in two kinds: ConversionError for
 * values that cannot be written, such as non-finite numbers, and SyntaxError, carrying a line and
 * column, for text that cannot be read. parse rewrites strings that look like dates into canonical
 * local-time text unless DateTexts::Keep is passed.
 */
#include "model/json_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "model/json_mapping.h"
#include "support/scoped_time_zone.h"

namespace fiscora::json {
namespace {

using test::ScopedTimeZone;

// The form follows the decimal exponent. 999999999999999 has 15 integer digits and stays fixed,
// while 1e15 needs a sixteenth and goes scientific; at the small end 0.0001 stays fixed and
// 0.00001 becomes 1E-5. The exponent takes a capital E with no plus sign and no padding, trailing
// zeros are dropped, and -0.0 loses its sign. 123456789.123456789 keeps 9 integer digits, which
// leaves 6 decimals, hence .123457. 0.1 + 0.2 differs from 0.3 only beyond the 15th digit, so it
// prints as 0.3.
TEST(JsonNumberTest, FifteenSignificantDigitsFixedOrScientific) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {0.0, "0"},
      {-0.0, "0"},
      {100, "100"},
      {1500, "1500"},
      {1500.5, "1500.5"},
      {-1500.5, "-1500.5"},
      {0.1 + 0.2, "0.3"},
      {0.0001, "0.0001"},
      {0.00012345, "0.00012345"},
      {0.00001, "1E-5"},
      {-0.000012, "-1.2E-5"},
      {1e15, "1E15"},
      {999999999999999, "999999999999999"},
      {1.25e20, "1.25E20"},
      {-1.25e20, "-1.25E20"},
      {123456789.123456789, "123456789.123457"},
      {9.9999999999999999e14, "1E15"},  // rounds up past the fixed range
      {1e-300, "1E-300"},
      {2.5, "2.5"},
      {1234.5678, "1234.5678"},
  };
  // The expected text is streamed into the failure message so a failing row can be told apart.
  for (const auto& c : cases) EXPECT_EQ(FormatNumber(c.value), c.text) << c.text;
}

// Rounding to 15 digits must never leave the range of a double: the reader
// refuses numbers above the largest double, so such values are written as the
// largest double itself.
TEST(JsonNumberTest, EveryWrittenNumberReadsBack) {
  constexpr double kMax = std::numeric_limits<double>::max();
  // At the top of the range, 15-digit rounding of std::nextafter(kMax, 0.0) or of
  // 1.7976931348623151e308 would give 1.79769313486232E308, which is past kMax, so both are
  // written as kMax's own 17-digit text and read back as kMax. 1.797693134862315e308 rounds down
  // at 15 digits and reads back as the smaller double of that text. At the bottom, min() loses
  // digits to rounding, while denorm_min() reads back exactly.
  const struct {
    double value;
    const char* text;
    // The double that parse returns; it differs from value wherever 15-digit rounding moved it.
    double reads;
  } cases[] = {
      {kMax, "1.7976931348623157E308", kMax},
      {-kMax, "-1.7976931348623157E308", -kMax},
      {std::nextafter(kMax, 0.0), "1.7976931348623157E308", kMax},
      {-std::nextafter(kMax, 0.0), "-1.7976931348623157E308", -kMax},
      // The smallest double that rounds past, and the largest one that does not.
      {1.7976931348623151e308, "1.7976931348623157E308", kMax},
      {1.797693134862315e308, "1.79769313486231E308", 1.79769313486231e308},
      {1.7976931348623e308, "1.7976931348623E308", 1.7976931348623e308},
      {9.999999999999999e307, "1E308", 1e308},
      {std::numeric_limits<double>::min(), "2.2250738585072E-308", 2.2250738585072e-308},
      {std::numeric_limits<double>::denorm_min(), "4.94065645841247E-324",
       std::numeric_limits<double>::denorm_min()},
  };
  for (const auto& c : cases) {
    const std::string text = FormatNumber(c.value);
    EXPECT_EQ(text, c.text) << c.value;
    double back = 0;
    // ASSERT rather than EXPECT: if reading throws, back holds no read value and the comparison
    // below would mean nothing.
    ASSERT_NO_THROW(back = parse(text).get<double>()) << text;
    EXPECT_EQ(back, c.reads) << text;
  }
  // Inside a raw object (a register's custom data), the value survives the copy
  // through text that every read and save makes.
  const Json custom = parse(write(Json{{"max", kMax}, {"min", -kMax}}));
  EXPECT_EQ(custom["max"].get<double>(), kMax);
  EXPECT_EQ(custom["min"].get<double>(), -kMax);
}

// Each non-finite value is tried bare and nested in an object: write refuses the nested value with
// the same error that FormatNumber gives for the bare one.
TEST(JsonNumberTest, NonFiniteNumbersAreRefused) {
  for (double v :
       {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity()}) {
    EXPECT_THROW(FormatNumber(v), ConversionError);
    EXPECT_THROW(write(Json{{"a", v}}), ConversionError);
  }
}

// The C locale decides the decimal separator of C formatting and reading functions, and under a
// decimal-comma locale they would give 1500,5. This test requires the dot on both the writing and
// the reading side.
TEST(JsonNumberTest, IndependentOfTheLocale) {
  // setlocale may overwrite the string it returns on a later call, so the name is copied before
  // switching.
  const char* old = std::setlocale(LC_ALL, nullptr);
  const std::string saved = old ? old : "C";
  // If neither locale exists, both calls fail and leave the locale unchanged, so skipping needs no
  // restore.
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr &&
      std::setlocale(LC_ALL, "ru_RU.UTF-8") == nullptr) {
    GTEST_SKIP() << "no locale with a decimal comma installed";
  }
  EXPECT_EQ(FormatNumber(1500.5), "1500.5");
  EXPECT_EQ(parse("[2.5]")[0].get<double>(), 2.5);
  // Restores the process-wide locale; EXPECT failures do not return early, so this line is reached
  // whenever the locale was switched.
  std::setlocale(LC_ALL, saved.c_str());
}

TEST(JsonStringTest, EscapesPerUtf16CodeUnit) {
  const struct {
    std::string in;
    const char* out;
  } cases[] = {
      {"plain", R"("plain")"},
      {"Касса №1", R"("\u041a\u0430\u0441\u0441\u0430 \u21161")"},
      {"a/b", R"("a/b")"},
      {"\x7f", R"("\u007f")"},
      {"~", R"("~")"},
      {"q\"b\\", R"("q\"b\\")"},
      {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
      {"\x01\x1f\x0b", R"("\u0001\u001f\u000b")"},
      {"\xF0\x9F\x98\x80", R"("\ud83d\ude00")"},  // outside the BMP: two escapes
      {"é", R"("\u00e9")"},
      {std::string("ab\0cd", 5), R"("ab\u0000cd")"},  // U+0000 is a character like any other
      {std::string("\0", 1), R"("\u0000")"},
      {std::string("\0\0x", 3), R"("\u0000\u0000x")"},
      {"", R"("")"},
      {"bad\xFFz", R"("bad\ufffdz")"},  // never passes invalid bytes through
  };
  for (const auto& c : cases) {
    // out starts empty, so the expectation sees only the quoted text of this case.
    std::string out;
    AppendQuoted(out, c.in);
    EXPECT_EQ(out, c.out);
  }
}

// Empty or whitespace-only text reads as an empty object, not as an error.
TEST(JsonReadTest, ValuesAndNumberKinds) {
  EXPECT_EQ(parse(""), Json::object());
  EXPECT_EQ(parse("  \r\n"), Json::object());
  const Json j =
      parse(R"({"i":42,"n":-7,"f":1.0,"e":1e2,"big":18446744073709551615,)"
            R"("tiny":1e-400,"t":true,"z":null,"s":"\u041a\ud83d\ude00\/","a":[1,[2]]})");
  // Numbers with no fraction or exponent stay integers, so 1.0 and 1e2 are floats even though they
  // are whole. 18446744073709551615, the largest uint64, is still an integer. 1e-400 underflows
  // quietly to 0.0, whereas 1e999 is refused as out of range.
  EXPECT_TRUE(j["i"].is_number_integer());
  EXPECT_EQ(j["i"].get<int64_t>(), 42);
  EXPECT_EQ(j["n"].get<int64_t>(), -7);
  EXPECT_TRUE(j["f"].is_number_float());
  EXPECT_TRUE(j["e"].is_number_float());
  EXPECT_EQ(j["big"].get<uint64_t>(), 18446744073709551615ULL);
  EXPECT_EQ(j["tiny"].get<double>(), 0.0);
  EXPECT_TRUE(j["t"].get<bool>());
  EXPECT_TRUE(j["z"].is_null());
  EXPECT_EQ(j["s"].get<std::string>(), "К\xF0\x9F\x98\x80/");
  EXPECT_EQ(j["a"][1][0].get<int64_t>(), 2);
}

// 99999999999999999999 exceeds the uint64 range and -9223372036854775809 is one below the int64
// minimum, so both fall back to doubles; the minimum itself, -9223372036854775808, still reads as
// an integer.
TEST(JsonReadTest, IntegersBeyond64BitsBecomeDoubles) {
  const Json j = parse("[99999999999999999999,-9223372036854775809,-9223372036854775808]");
  EXPECT_TRUE(j[0].is_number_float());
  EXPECT_DOUBLE_EQ(j[0].get<double>(), 1e20);
  EXPECT_TRUE(j[1].is_number_float());
  EXPECT_EQ(j[2].get<int64_t>(), std::numeric_limits<int64_t>::min());
}

// Later duplicates are dropped without moving the kept key: the written text shows a before b and
// no trace of the value 3.
TEST(JsonReadTest, FirstOfDuplicateKeysIsKept) {
  const Json j = parse(R"({"a":1,"b":2,"a":3})");
  EXPECT_EQ(write(j), R"({"a":1,"b":2})");

  // The same in a large object, where keys are no longer compared one by one.
  std::string text = "{";
  // Keys k0 to k99 get their own index as value; then come repeats of k0 and k99 plus one new key,
  // for 100 + 1 = 101 members.
  for (int i = 0; i < 100; ++i) text += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  text += R"("k0":-1,"k99":-1,"last":1})";
  const Json large = parse(text);
  EXPECT_EQ(large.size(), 101u);
  EXPECT_EQ(large["k0"], 0);
  EXPECT_EQ(large["k99"], 99);
  EXPECT_EQ(large["last"], 1);
}

TEST(JsonReadTest, ObjectsWithVeryManyKeysKeepTheFirstOfDuplicateKeys) {
  // Wide objects take the hashed duplicate check; the first key still wins there.
  // (Its speed against plain nlohmann-json is measured by the JSON benchmark.)
  std::string text = "{";
  // 200000 distinct keys, then key7 again and KEY8; only KEY8 adds a member, giving 200001.
  for (int i = 0; i < 200000; ++i) {
    if (i > 0) text += ',';
    text += "\"key" + std::to_string(i) + "\":" + std::to_string(i);
  }
  text += R"(,"key7":-1,"KEY8":-2})";
  const Json j = parse(text);
  EXPECT_EQ(j.size(), 200001u);
  EXPECT_EQ(j["key199999"], 199999);
  EXPECT_EQ(j["key7"], 7);
  EXPECT_EQ(j["KEY8"], -2);  // differs in case: a key of its own
}

// Each message is a fixed phrase followed by the 1-based line and column of the fault. At end of
// input the column is one past the last character, so "{" reports column 2. A CR LF pair counts as
// one line break: the second line of the x case is two spaces then "a": x, which puts x at column
// 8. For malformed UTF-8 the column is the first byte of the bad sequence. [01] reads as 0
// followed by a stray 1 where ']' belongs.
TEST(JsonReadTest, SyntaxErrorsNameTheFaultAndItsPlace) {
  const struct {
    std::string text;
    const char* message;
  } cases[] = {
      {"{", "Unexpected end of input. (Line: 1 Col: 2)"},
      {R"({"a":1)", "Unexpected end of input. (Line: 1 Col: 7)"},
      {R"({"a":"abc)", "Unexpected end of input. (Line: 1 Col: 10)"},
      {R"({"a":tru)", "Unexpected end of input. (Line: 1 Col: 9)"},
      {"[1,2", "Unexpected end of input. (Line: 1 Col: 5)"},
      {"[-", "Unexpected end of input. (Line: 1 Col: 3)"},
      {R"({"a" 1})", "Expected ':'. (Line: 1 Col: 6)"},
      {R"({"a":1 "b":2})", "Expected '}'. (Line: 1 Col: 8)"},
      {"[1 2]", "Expected ']'. (Line: 1 Col: 4)"},
      {"{a:1}", "Expected string. (Line: 1 Col: 2)"},
      {R"({"a":1,})", "Expected string. (Line: 1 Col: 8)"},
      {"{\r\n  \"a\": x\r\n}", "Unexpected token ILLEGAL. (Line: 2 Col: 8)"},
      {"{\n\"k\":\"Кас\",\n\"a\":@}", "Unexpected token ILLEGAL. (Line: 3 Col: 5)"},
      {"[1,]", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {"{} x", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {"[01]", "Expected ']'. (Line: 1 Col: 3)"},
      {"[.5]", "Unexpected token ILLEGAL. (Line: 1 Col: 2)"},
      {"[1.]", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {"[1e]", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {"[+1]", "Unexpected token ILLEGAL. (Line: 1 Col: 2)"},
      {"[nul]", "Unexpected token ILLEGAL. (Line: 1 Col: 2)"},
      {"[\"a\tb\"]", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {R"(["\x"])", "Unexpected token ILLEGAL. (Line: 1 Col: 4)"},
      {R"(["\u12G4"])", "Unexpected token ILLEGAL. (Line: 1 Col: 7)"},
      {"[\"a\xC3\x28\"]", "Invalid UTF-8 in string. (Line: 1 Col: 4)"},
      {"[\"\xC0\xAF\"]", "Invalid UTF-8 in string. (Line: 1 Col: 3)"},          // overlong
      {"[\"\xED\xA0\x80\"]", "Invalid UTF-8 in string. (Line: 1 Col: 3)"},      // surrogate
      {"[\"\xF4\x90\x80\x80\"]", "Invalid UTF-8 in string. (Line: 1 Col: 3)"},  // > U+10FFFF
      {"[\"\xE2\x82", "Invalid UTF-8 in string. (Line: 1 Col: 3)"},             // cut short
      {"[1e999]", "Number out of range. (Line: 1 Col: 2)"},
  };
  for (const auto& c : cases) {
    try {
      parse(c.text);
      // Reached only when parse accepts text that should fail.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const SyntaxError& e) {
      EXPECT_EQ(std::string(e.what()), c.message) << c.text;
    }
  }
}

// Open arrays and open objects count toward the same depth. The 100000-deep inputs also lack
// closers, so they could fail on depth or at end of input. The balanced over text, one level past
// kMaxNesting, can only be refused for its depth.
TEST(JsonReadTest, DeepNestingIsRefusedNotACrash) {
  const std::string deep(100000, '[');
  EXPECT_THROW(parse(deep), SyntaxError);
  std::string objects;
  for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
  EXPECT_THROW(parse(objects), SyntaxError);
  // The limit itself is accepted.
  const std::string ok = std::string(kMaxNesting, '[') + std::string(kMaxNesting, ']');
  EXPECT_NO_THROW(parse(ok));
  const std::string over = std::string(kMaxNesting + 1, '[') + std::string(kMaxNesting + 1, ']');
  EXPECT_THROW(parse(over), SyntaxError);
}

// Cutting the document after each character lands inside string escapes, the surrogate pair,
// multibyte UTF-8, numbers, literals and the gaps between members. Every cut must raise
// SyntaxError, never return a partial tree or throw another type.
TEST(JsonReadTest, TruncatedDocumentsAlwaysFailCleanly) {
  const std::string doc =
      R"({"name":"Касса \"1\"","sum":[1.5,-2e3,true,false,null],"at":"2024-08-01T12:00:00Z",)"
      R"("o":{"k":"\ud83d\ude00"}})";
  ASSERT_NO_THROW(parse(doc));
  // n starts at 1 because the empty prefix is valid and reads as an empty object.
  for (std::size_t n = 1; n < doc.size(); ++n) {
    // The prefix is passed as a string_view, so no NUL marks its end; only its length does.
    EXPECT_THROW(parse(std::string_view(doc).substr(0, n)), SyntaxError) << n;
  }
}

// ScopedTimeZone makes Berlin the local zone for this test. Recognised texts gain milliseconds,
// and the Z time, 06:00 UTC, becomes 08:00 local because Berlin is two hours ahead in August. A
// date alone stays a date. Texts that are not valid, such as month 13 or a word, are left as they
// were.
TEST(JsonReadTest, DateStringsAreStoredInCanonicalLocalText) {
  ScopedTimeZone tz("Europe/Berlin");
  const Json j = parse(
      R"({"d":"2024-08-01","t":"12:30:00","dt":"2024-08-01T12:00:00","z":"2024-08-01T06:00:00Z",)"
      R"("bad":"2024-13-01","word":"tomorrow"})");
  EXPECT_EQ(j["d"], "2024-08-01");
  EXPECT_EQ(j["t"], "12:30:00.000");
  EXPECT_EQ(j["dt"], "2024-08-01T12:00:00.000");
  EXPECT_EQ(j["z"], "2024-08-01T08:00:00.000");
  EXPECT_EQ(j["bad"], "2024-13-01");
  EXPECT_EQ(j["word"], "tomorrow");
  // Written as the canonical texts they now are.
  EXPECT_EQ(write(j), R"({"d":"2024-08-01","t":"12:30:00.000",)"
                      R"("dt":"2024-08-01T12:00:00.000","z":"2024-08-01T08:00:00.000",)"
                      R"("bad":"2024-13-01","word":"tomorrow"})");
}

// DateTexts::Keep leaves every string as read, so writing reproduces the input byte for byte. That
// includes the Z and +05:00 forms and the padded " 12:30:00.5 ".
TEST(JsonReadTest, KeptDateTextsStayTheStringsTheyWereAndDateTimeMembersStillReadThem) {
  ScopedTimeZone tz("Europe/Berlin");
  const std::string text =
      R"({"d":"2024-08-01","t":"12:30:00","z":"2024-08-01T06:00:00Z","s":" 12:30:00.5 ",)"
      R"("in":[{"at":"2024-08-01T12:00:00+05:00"}]})";
  const Json j = parse(text, DateTexts::Keep);
  EXPECT_EQ(write(j), text);
  struct TWithDate {
    DateTime z;
    std::string t;
    FISCORA_JSON_MEMBERS(TWithDate, FJ_FIELD(z), FJ_FIELD(t))
  };
  // A DateTime member decodes the kept text itself and lands on the same moment as after the
  // recognising parse; a string member simply holds whichever text parse left.
  const auto kept = FromJson<TWithDate>(j);
  const auto recognised = FromJson<TWithDate>(parse(text));
  EXPECT_EQ(kept.z, recognised.z);
  EXPECT_EQ(FormatJsonDateTime(kept.z, false), "2024-08-01T08:00:00.000");
  EXPECT_EQ(kept.t, "12:30:00");
  EXPECT_EQ(recognised.t, "12:30:00.000");
}

// The indented form uses CR LF and two spaces per level, with no space after the colon. A nested
// object or array opens on its own line under its key, and an empty container still takes an
// opening and a closing line.
TEST(JsonWriteTest, CompactAndIndentedForms) {
  const Json j = parse(R"({"a":1,"b":[true,{"c":null}],"e":{},"f":[],"g":2.5,"h":"x"})");
  EXPECT_EQ(write(j), R"({"a":1,"b":[true,{"c":null}],"e":{},"f":[],"g":2.5,"h":"x"})");
  EXPECT_EQ(write(j, true),
            "{\r\n"
            "  \"a\":1,\r\n"
            "  \"b\":\r\n"
            "  [\r\n"
            "    true,\r\n"
            "    {\r\n"
            "      \"c\":null\r\n"
            "    }\r\n"
            "  ],\r\n"
            "  \"e\":\r\n"
            "  {\r\n"
            "  },\r\n"
            "  \"f\":\r\n"
            "  [\r\n"
            "  ],\r\n"
            "  \"g\":2.5,\r\n"
            "  \"h\":\"x\"\r\n"
            "}");
  // Values that are not objects are written at the top level as themselves.
  EXPECT_EQ(write(Json::array({1, 2})), "[1,2]");
  EXPECT_EQ(write(Json(-5)), "-5");
}

// 0x7F itself is escaped, so every output byte is strictly below it.
TEST(JsonWriteTest, OutputIsPureAsciiAndReadsBack) {
  const std::string text = R"({"Касса":"№1 \ud83d\ude00","ctl":"\u0001\u007f"})";
  const std::string out = write(parse(text));
  for (char c : out) EXPECT_LT(static_cast<unsigned char>(c), 0x7F) << out;
  EXPECT_EQ(out,
            R"({"\u041a\u0430\u0441\u0441\u0430":"\u21161 \ud83d\ude00","ctl":"\u0001\u007f"})");
  // Reading the escaped text gives the same tree as reading the original raw UTF-8.
  EXPECT_EQ(parse(out), parse(text));
}

TEST(JsonWriteTest, NulCharactersSurviveAReadWriteReadRound) {
  // U+0000 in a key, in the middle, at the ends and alone: nothing after it is lost.
  const std::string text =
      R"({"name":"\u0425\u043b\u0435\u0431\u0000 \u0440\u0436\u0430\u043d\u043e\u0439",)"
      R"("k\u0000ey":["\u0000","\u0000tail","head\u0000","12:30:00\u0000x"]})";
  const Json value = parse(text);
  // NUL sits between two words, and the bytes after it must survive, so the string's size, not a
  // terminator, defines where it ends.
  EXPECT_EQ(value["name"].get<std::string>(), std::string("Хлеб") + '\0' + " ржаной");
  const std::string out = write(value);
  EXPECT_EQ(out, text);
  EXPECT_EQ(parse(out), value);
  // The indented form must round-trip as well.
  EXPECT_EQ(parse(write(value, true)), value);
}

}  // namespace
}  // namespace fiscora::json
