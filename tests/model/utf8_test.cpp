#include "model/utf8.h"

#include <gtest/gtest.h>

#include <string>

namespace fiscora {
namespace {

// Each malformed sequence becomes one U+FFFD covering its longest well-formed
// start; what follows it is read afresh.
TEST(Utf8Test, MalformedSequencesBecomeReplacementCharacters) {
  const std::string R = "\xEF\xBF\xBD";
  const struct {
    std::string in, out;
  } cases[] = {
      {"Касса №1 \xF0\x9F\x98\x80", "Касса №1 \xF0\x9F\x98\x80"},  // 2, 3 and 4 bytes
      {"a\xFF"
       "b\xD0",
       "a" + R + "b" + R},  // a stray byte; a sequence cut short at the end
      {"\xE2\x82z", R + "z"},
      {"\xC0\xAF", R + R},                  // overlong: C0 never starts a sequence
      {"\xE0\x80\xAF", R + R + R},          // overlong three-byte form
      {"\xED\xA0\x80", R + R + R},          // a surrogate
      {"\xF4\x90\x80\x80", R + R + R + R},  // above U+10FFFF
      {"\xF0\x9F\x98z", R + "z"},
      {"\x80\x80", R + R},  // continuation bytes alone
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizeUtf8(c.in), c.out) << c.in;
}

TEST(Utf8Test, DecodesCodePointsAndCountsCharacters) {
  const std::string text = "A\xD0\x9A\xE2\x82\xB8\xF0\x9F\x98\x80";  // A К ₸ 😀
  const char32_t expected[] = {U'A', U'К', U'₸', U'😀'};
  std::size_t pos = 0;
  for (char32_t cp : expected) {
    const TUtf8Char c = DecodeUtf8(text, pos);
    EXPECT_TRUE(c.Valid);
    EXPECT_EQ(c.CodePoint, cp);
    std::string again;
    AppendUtf8(again, c.CodePoint);
    EXPECT_EQ(again, text.substr(pos, c.Length));
    pos += c.Length;
  }
  EXPECT_EQ(pos, text.size());
  EXPECT_EQ(Utf8Offset(text, 2), 3u);
  EXPECT_EQ(Utf8Offset(text, 4), text.size());
  EXPECT_EQ(Utf8Offset(text, 5), std::string::npos);
}

}  // namespace
}  // namespace fiscora
