// JSON text into every record family and back.
//
// Text the reader accepts is read into each record of the service's interface
// and each fiscal document class; whatever the record then holds is written
// again. The writer must accept everything the reader gave it, the reader must
// accept everything the writer wrote, and after one round the text must stay
// the same. The same holds for the plain JSON value of the text.

#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "model/fiscora_types.h"
#include "model/json_mapping.h"
#include "model/json_text.h"
#include "model/proto/bind_taxation.h"
#include "model/proto/message.h"
#include "model/proto/reginfo.h"

namespace {

using fiscora::Json;
using fiscora::fuzz::Check;
using fiscora::fuzz::Fail;
namespace json = fiscora::json;

Json ParseOwnText(const std::string& text, std::string_view what) {
  try {
    return json::parse(text);
  } catch (const std::exception& e) {
    Fail(what, std::string(e.what()) + "\n" + text);
  }
}

// The text of a value after one more round through the reader.
std::string Reread(const std::string& text, std::string_view what) {
  return json::write(ParseOwnText(text, what));
}

// The plain value: compact and indented texts both read back, and the compact
// text settles after one round.
void RoundTripValue(const Json& value) {
  std::string compact;
  try {
    compact = json::write(value);
  } catch (const std::exception& e) {
    Fail("the writer refused a value the reader built", e.what());
  }
  const std::string second = Reread(compact, "the reader refused the writer's compact text");
  Check(Reread(second, "the reader refused the writer's compact text") == second,
        "a value's text did not settle after one round", compact + "\n" + second);
  Check(Reread(json::write(value, true), "the reader refused the writer's indented text") == second,
        "indented and compact texts read differently", second);
}

template <class T>
void RoundTripRecord(const Json& value) {
  T record{};
  try {
    json::AssignFromJson(record, value);
  } catch (const json::ConversionError&) {
    // The members read before the wrong one keep their values: write those.
  }
  std::string text;
  try {
    text = json::ToText(record);
  } catch (const std::exception& e) {
    Fail("the writer refused a record the reader filled", e.what());
  }
  const Json parsed = ParseOwnText(text, "the reader refused a record's text");
  T again{};
  try {
    json::AssignFromJson(again, parsed);
  } catch (const std::exception& e) {
    Fail("a record's own text did not read back", std::string(e.what()) + "\n" + text);
  }
  // An empty object reference is written null and read back as a new object, so
  // the text settles after one round, not at once.
  const std::string second = json::ToText(again);
  T third{};
  json::AssignFromJson(third, ParseOwnText(second, "the reader refused a record's text"));
  Check(json::ToText(third) == second, "a record's text did not settle after one round",
        second + "\n" + json::ToText(third));

  // The record as a JSON value gives the same members.
  Check(Reread(json::write(json::ToJson(record)), "the reader refused a record value's text") ==
            json::write(parsed),
        "a record's JSON value and its text differ", text);

  // The dump-file form: indented, date-times in UTC; the record's JSON value in
  // UTC mode holds the same.
  const std::string dump = json::ToText(record, true, true);
  Check(Reread(dump, "the reader refused a record's dump text") ==
            Reread(json::write(json::ToJson(record, true)),
                   "the reader refused a record value's UTC text"),
        "a record's UTC value and its dump text differ", dump);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fiscora::fuzz::UseFuzzTimeZone();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  Json value;
  try {
    value = json::parse(text);
  } catch (const json::SyntaxError&) {
    return 0;  // refusing malformed text is the reader's job
  }
  RoundTripValue(value);

  using namespace fiscora;
  RoundTripRecord<TOfdRecord>(value);
  RoundTripRecord<TKKMOperator>(value);
  RoundTripRecord<TPrinterEntity>(value);
  RoundTripRecord<TSimpleItem>(value);
  RoundTripRecord<TSimpleTicketRequest>(value);
  RoundTripRecord<TSimpleReportRequest>(value);
  RoundTripRecord<TSimpleReprintRequest>(value);
  RoundTripRecord<TSimpleMoneyPlacementRequest>(value);
  RoundTripRecord<TExtendedTicketResponse>(value);
  RoundTripRecord<TExtendedReportResponse>(value);
  RoundTripRecord<TKKMObject>(value);
  RoundTripRecord<proto::message::TRequest>(value);
  RoundTripRecord<proto::message::TResponse>(value);
  RoundTripRecord<proto::report::TZXReport>(value);
  RoundTripRecord<proto::ticket::TTicketRequest>(value);
  RoundTripRecord<proto::reginfo::TKkmRegInfo>(value);
  RoundTripRecord<proto::bind_taxation::TBindedTaxation>(value);
  return 0;
}
