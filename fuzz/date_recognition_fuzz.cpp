// Date recognition: any text, and the first eight bytes as a day count.
//
// A recognised text names a moment of the calendar, its canonical text is
// recognised again as the same kind and gives itself back, and the JSON reader
// stores it as that canonical text. A day count inside the calendar is written
// in a form that is recognised as the same moment; one outside is refused.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/date_time.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace {

using namespace fiscora;
using fuzz::Check;
using fuzz::Fail;

std::string Quoted(std::string_view text) {
  std::string out;
  json::AppendQuoted(out, text);
  return out;
}

void CheckRecognized(std::string_view text, const RecognizedDate& r) {
  const std::string shown(text);
  Check(text.size() >= 5 && text.size() <= 25, "a text of the wrong length was recognised", shown);
  Check(IsValidDateTime(r.value), "a recognised date lies outside the calendar", shown);

  const std::string canonical = CanonicalDateText(r);
  const RecognizedDate again = RecognizeDate(canonical);
  Check(again.kind == r.kind, "a canonical text was not recognised as the same kind",
        shown + " -> " + canonical);
  Check(CanonicalDateText(again) == canonical, "a canonical text changed when read again",
        shown + " -> " + canonical);

  // The reader keeps recognised strings as their canonical text.
  const Json parsed = json::parse(Quoted(text));
  Check(parsed.is_string() && parsed.get<std::string>() == canonical,
        "the reader did not store the canonical text", shown + " -> " + canonical);

  int y, mo, d, h, mi, s, ms;
  DecodeDateTime(r.value, y, mo, d, h, mi, s, ms);
  DateTime rebuilt;
  Check(TryEncodeDateTime(y, mo, d, h, mi, s, ms, rebuilt), "a recognised moment did not rebuild",
        shown);
  Check(FormatJsonDateTime(rebuilt, false) == FormatJsonDateTime(r.value, false),
        "a recognised moment rebuilt differently", shown);

  if (r.kind == DateKind::DateTime) {
    Check(FormatJsonDateTime(r.value, false) == canonical,
          "a date-time's canonical text is not its JSON form", shown);
    const Json object = json::parse("{\"at\":" + Quoted(text) + "}");
    Check(FormatJsonDateTime(json::ReadDateTime(object, "at"), false) == canonical,
          "a date-time read from a key differs", shown);
  }
}

void CheckDayCount(double days) {
  const DateTime value{days};
  if (!IsValidDateTime(value)) {
    try {
      FormatJsonDateTime(value, false);
    } catch (const json::ConversionError&) {
      return;
    }
    Fail("a day count outside the calendar was written", std::to_string(days));
  }
  for (bool utc : {false, true}) {
    const std::string text = FormatJsonDateTime(value, utc);
    const RecognizedDate r = RecognizeDate(text);
    Check(r.kind == DateKind::DateTime, "a written date-time was not recognised", text);
    if (!utc) {
      Check(FormatJsonDateTime(r.value, false) == text, "a written date-time read back differently",
            text);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::UseFuzzTimeZone();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const RecognizedDate r = RecognizeDate(text);
  if (r.kind != DateKind::None) CheckRecognized(text, r);

  if (size >= sizeof(double)) {
    double days;
    std::memcpy(&days, data, sizeof days);
    CheckDayCount(days);
  }
  return 0;
}
