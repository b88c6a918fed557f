// A language-pack file through its reader.
//
// Any bytes: the reader either reads a pack or refuses with a problem and an
// offset inside the input. A pack it reads is written again, and the writer's
// text must read back as the same pack; the lookup pairs of each language are
// built on the way.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "lang/lang_pack.h"

namespace {

using namespace fiscora;
using fuzz::Check;

bool SamePack(const TLangPack& a, const TLangPack& b) {
  if (a.SourceLines != b.SourceLines || a.Languages.size() != b.Languages.size()) return false;
  for (std::size_t i = 0; i < a.Languages.size(); ++i)
    if (a.Languages[i].Name != b.Languages[i].Name ||
        a.Languages[i].PairLines != b.Languages[i].PairLines)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const TLangPackReading reading = DecodeLangPack(input);
  if (!reading.Pack) {
    Check(!reading.Problem.empty(), "a refused pack names no problem");
    Check(reading.Offset <= size, "a refused pack's offset lies past its end", reading.Problem);
    return 0;
  }
  Check(reading.Problem.empty(), "a pack is read and refused at once", reading.Problem);
  for (const TPackLanguage& language : reading.Pack->Languages) (void)PairsOf(language);

  const std::string written = EncodeLangPack(*reading.Pack);
  const TLangPackReading again = DecodeLangPack(written);
  Check(again.Pack.has_value(), "the reader refuses what the writer wrote", again.Problem);
  Check(SamePack(*reading.Pack, *again.Pack), "a pack written and read again differs");
  return 0;
}
