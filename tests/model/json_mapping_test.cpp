/*
 * Tests the member-list macros that map records and classes to JSON, on both writing paths: ToText
 * builds text directly, while ToJson builds a Json that write turns into text, and the two must
 * agree character for character. Reading goes through FromText, which starts from a zeroed value,
 * and AssignFromText, which updates an existing one. Members are visited in the order set by the
 * macro lists and by the json_base chain, with properties first. The last tests cover the
 * JsonMethods mixin on TSimpleDBClass, plus the free helpers SetKey and ReadDateTime. ErrorOf
 * turns a ConversionError into its message so that the exact wording can be compared.
 */
#include "model/json_mapping.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/simple_db_class.h"
#include "support/scoped_time_zone.h"

namespace fiscora::json {
namespace {

using test::ScopedTimeZone;

// Enum members are written and read as their ordinal, so Blue appears as 2.
enum class TColor { Red, Green, Blue };

// A nested record, used for both a single member and the elements of a vector.
struct TPair {
  std::string key;
  std::string value;
  FISCORA_JSON_MEMBERS(TPair, FJ_FIELD(key), FJ_FIELD(value))
};

// A record with one member of every plain value form.
struct TRecord {
  int32_t fr_shift_number;
  uint16_t req_num;
  int8_t small;
  uint64_t big;
  bool flag;
  TColor color;
  double sum;
  std::string name;
  DateTime at;
  TPair pair;
  std::vector<TPair> pairs;
  std::vector<uint32_t> ids;
  std::array<double, 4> sums;
  // RawJson carries arbitrary JSON in its optional value and is written as null while that value
  // is empty.
  RawJson raw;
  // The order of this list is the writing order, and, as a later test shows, the reading order
  // too.
  FISCORA_JSON_MEMBERS(TRecord, FJ_FIELD(fr_shift_number), FJ_FIELD(req_num), FJ_FIELD(small),
                       FJ_FIELD(big), FJ_FIELD(flag), FJ_FIELD(color), FJ_FIELD(sum),
                       FJ_FIELD(name), FJ_FIELD(at), FJ_FIELD(pair), FJ_FIELD(pairs), FJ_FIELD(ids),
                       FJ_FIELD(sums), FJ_FIELD(raw))
};

// Every member in its zero form: the enum as 0, the date-time as the 1899-12-30 epoch, the fixed
// array with all four slots, and the empty raw value as null.
constexpr const char* kZeroRecord =
    R"({"fr_shift_number":0,"req_num":0,"small":0,"big":0,"flag":false,"color":0,"sum":0,)"
    R"("name":"","at":"1899-12-30T00:00:00.000","pair":{"key":"","value":""},"pairs":[],)"
    R"("ids":[],"sums":[0,0,0,0],"raw":null})";

// A class whose constructor gives non-zero defaults.
class TNode {
 public:
  // The constructor's label "new" and level 3 show when the reader builds an object by
  // constructing it rather than zeroing it.
  TNode() : label("new") {}
  std::string label;
  int32_t level = 3;
  FISCORA_JSON_MEMBERS(TNode, FJ_PROP(label), FJ_PROP(level))
};

// Holds an optional object, an ObjectList, a plain vector of objects and a read-only computed
// property, to test how each kind is built and filled.
class TOwner {
 public:
  std::optional<TNode> ref;
  ObjectList<TNode> nodes;
  std::vector<TNode> slots;
  int32_t twice() const { return count * 2; }
  int32_t count = 1;
  // Properties are written before fields whatever their order in the list. The output is therefore
  // twice, ref, count, then nodes, slots.
  FISCORA_JSON_MEMBERS(TOwner, FJ_READ_ONLY("twice", twice), FJ_PROP(ref), FJ_FIELD(nodes),
                       FJ_FIELD(slots), FJ_PROP(count))
};

// Properties come before fields; the derived class's members before its base's.
class TBaseDoc {
 public:
  int32_t base_field = 1;
  std::string base_prop = "b";
  FISCORA_JSON_MEMBERS(TBaseDoc, FJ_FIELD(base_field), FJ_PROP(base_prop))
};
// json_base links each class to the one whose members follow its own. Without it, a base's members
// would not be visited.
class TMiddleDoc : public TBaseDoc {
 public:
  using json_base = TBaseDoc;
  int32_t middle_field = 2;
  FISCORA_JSON_MEMBERS(TMiddleDoc, FJ_FIELD(middle_field))
};
class TDerivedDoc : public TMiddleDoc {
 public:
  using json_base = TMiddleDoc;
  int32_t derived_field = 3;
  std::string derived_prop = "d";
  FISCORA_JSON_MEMBERS(TDerivedDoc, FJ_FIELD(derived_field), FJ_PROP(derived_prop))
};

// Only ConversionError is caught. Any other exception propagates, and success is reported as "(no
// error)" so that an expected message cannot match by accident.
std::string ErrorOf(const std::function<void()>& f) {
  try {
    f();
  } catch (const ConversionError& e) {
    return e.what();
  }
  return "(no error)";
}

// Empty text produces the same record as zero initialisation. Both writing paths give kZeroRecord,
// and reading that text back reproduces it.
TEST(JsonMappingTest, EmptyTextGivesTheAllZeroRecord) {
  const TRecord r = FromText<TRecord>("");
  EXPECT_EQ(ToText(r), kZeroRecord);
  EXPECT_EQ(write(ToJson(r)), kZeroRecord);
  EXPECT_EQ(ToText(FromText<TRecord>(kZeroRecord)), kZeroRecord);
}

TEST(JsonMappingTest, WritesEveryValueForm) {
  ScopedTimeZone tz("Europe/Berlin");
  TRecord r{};
  r.fr_shift_number = -12;
  r.req_num = 65535;
  r.small = -128;
  // The full uint64 range must be written exactly, not through a double.
  r.big = 18446744073709551615ULL;
  r.flag = true;
  r.color = TColor::Blue;
  // The sum 0.1 + 0.2 is expected as 0.3 in the text below.
  r.sum = 0.1 + 0.2;
  r.name = "Касса №1 a/b";
  r.at = EncodeDateTime(2024, 8, 1, 12, 34, 56, 789);
  r.pair = {"k", "2024-08-01T10:00:00.000"};  // looks like a date, stays a string
  r.pairs = {{"a", "1"}, {"b", "2"}};
  r.ids = {7, 8};
  // Whole numbers are written without a fraction, and large ones with an upper-case exponent, as
  // in -1.25E20.
  r.sums = {100, 1500.5, 0, -1.25e20};
  r.raw.value = parse(R"({"x":[1,"y"]})");
  const std::string expected =
      R"({"fr_shift_number":-12,"req_num":65535,"small":-128,"big":18446744073709551615,)"
      R"("flag":true,"color":2,"sum":0.3,"name":"\u041a\u0430\u0441\u0441\u0430 \u21161 a/b",)"
      R"("at":"2024-08-01T12:34:56.789","pair":{"key":"k","value":"2024-08-01T10:00:00.000"},)"
      R"("pairs":[{"key":"a","value":"1"},{"key":"b","value":"2"}],"ids":[7,8],)"
      R"("sums":[100,1500.5,0,-1.25E20],"raw":{"x":[1,"y"]}})";
  EXPECT_EQ(ToText(r), expected);
  EXPECT_EQ(write(ToJson(r)), expected);
  // UTC mode converts date-time members only, on both paths; the indented form
  // matches the Json writer too.
  const std::string utc = ToText(r, false, true);
  EXPECT_NE(utc.find(R"("at":"2024-08-01T10:34:56.789Z")"), std::string::npos) << utc;
  EXPECT_NE(utc.find(R"("value":"2024-08-01T10:00:00.000")"), std::string::npos) << utc;
  EXPECT_EQ(utc, write(ToJson(r, true)));
  EXPECT_EQ(ToText(r, true, true), write(ToJson(r, true), true));

  // Reading the text back gives the same record.
  EXPECT_EQ(ToText(FromText<TRecord>(expected)), expected);

  // NaN has no JSON form. ToText's message names the key, and ToJson refuses it too.
  r.sum = std::numeric_limits<double>::quiet_NaN();
  EXPECT_NE(ErrorOf([&] { ToText(r); }).find("\"sum\""), std::string::npos);
  EXPECT_THROW(ToJson(r), ConversionError);
  // A date-time beyond the calendar has no text form: refused, not written as garbage.
  r.sum = 0;
  // Day numbers outside years 1 to 9999 cannot be formatted, so writing stops with a message
  // naming the member.
  for (double days : {1e20, -1e20, 3000000.0, -700000.0}) {
    r.at.value = days;
    EXPECT_NE(ErrorOf([&] { ToText(r); }).find(R"(Cannot write "at")"), std::string::npos) << days;
    EXPECT_NE(ErrorOf([&] { ToJson(r); }).find(R"(Cannot write "at")"), std::string::npos) << days;
  }
}

// Keys match regardless of case, and the first match in the text wins: FR_SHIFT_NUMBER gives 5,
// not 6. Unknown keys are skipped, and the same rules apply inside the nested pair.
TEST(JsonMappingTest, KeysMatchIgnoringCaseAndTheFirstMatchWins) {
  const TRecord r = FromText<TRecord>(
      R"({"unknown":1,"FR_SHIFT_NUMBER":5,"fr_shift_number":6,"Name":"x","NAME":"y",)"
      R"("Pair":{"KEY":"k","Key":"z"}})");
  EXPECT_EQ(r.fr_shift_number, 5);
  EXPECT_EQ(r.name, "x");
  EXPECT_EQ(r.pair.key, "k");
}

TEST(JsonMappingTest, AbsentKeysKeepTheirValuesAndNullGivesZero) {
  // Members absent from the text below must keep these values. Members given null split into two
  // groups.
  TRecord r{};
  r.fr_shift_number = 9;
  r.name = "keep";
  r.flag = true;
  r.sum = 4;
  r.at.value = 100;
  r.pair.key = "k";
  r.ids = {1, 2};
  r.sums = {1, 2, 3, 4};
  AssignFromText(r, R"({"flag":null,"sum":null,"at":null,"pair":null,"ids":null,"sums":null})");
  EXPECT_EQ(r.fr_shift_number, 9);
  EXPECT_EQ(r.name, "keep");
  EXPECT_FALSE(r.flag);
  EXPECT_EQ(r.sum, 0);
  EXPECT_EQ(r.at.value, 100);  // date-times, records and arrays are left unchanged by null
  EXPECT_EQ(r.pair.key, "k");
  EXPECT_EQ(r.ids, (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(r.sums, (std::array<double, 4>{1, 2, 3, 4}));
  // Integers, strings and enums given null become their zero value, which for the enum is the
  // first ordinal, Red.
  AssignFromText(r, R"({"fr_shift_number":null,"name":null,"color":null})");
  EXPECT_EQ(r.fr_shift_number, 0);
  EXPECT_EQ(r.name, "");
  EXPECT_EQ(r.color, TColor::Red);
}

// A whole number is accepted for a double, and an enum ordinal outside the declared values is
// stored as it is.
TEST(JsonMappingTest, NumbersAreReadStrictly) {
  const TRecord r = FromText<TRecord>(
      R"({"sum":1,"color":7,"big":18446744073709551615,"small":-128,"req_num":65535})");
  EXPECT_EQ(r.sum, 1.0);
  EXPECT_EQ(static_cast<int>(r.color), 7);  // ordinals are not range checked
  EXPECT_EQ(r.big, 18446744073709551615ULL);
  EXPECT_EQ(r.small, -128);
  EXPECT_EQ(r.req_num, 65535);
}

// Messages have the form 'Cannot read "key": ...', with [i] added for array elements. Nested
// members name only their own key. Range errors quote the target type's limits. One past the
// uint64 maximum is reported as a fractional number, not as out of range.
TEST(JsonMappingTest, WrongTypesStopTheReadNamingTheKey) {
  const struct {
    const char* text;
    const char* message;
  } cases[] = {
      {R"({"fr_shift_number":1.0})",
       R"(Cannot read "fr_shift_number": expected an integer, found a fractional number)"},
      {R"({"fr_shift_number":"1"})",
       R"(Cannot read "fr_shift_number": expected an integer, found a string)"},
      {R"({"fr_shift_number":true})",
       R"(Cannot read "fr_shift_number": expected an integer, found a boolean)"},
      {R"({"fr_shift_number":2147483648})",
       R"(Cannot read "fr_shift_number": 2147483648 is out of range -2147483648..2147483647)"},
      {R"({"req_num":70000})", R"(Cannot read "req_num": 70000 is out of range 0..65535)"},
      {R"({"req_num":-1})", R"(Cannot read "req_num": -1 is out of range 0..65535)"},
      {R"({"small":128})", R"(Cannot read "small": 128 is out of range -128..127)"},
      {R"({"big":-1})", R"(Cannot read "big": -1 is out of range 0..18446744073709551615)"},
      {R"({"big":18446744073709551616})",
       R"(Cannot read "big": expected an integer, found a fractional number)"},
      {R"({"color":1.5})",
       R"(Cannot read "color": expected an integer, found a fractional number)"},
      {R"({"flag":1})", R"(Cannot read "flag": expected a boolean, found an integer)"},
      {R"({"sum":"1"})", R"(Cannot read "sum": expected a number, found a string)"},
      {R"({"sum":false})", R"(Cannot read "sum": expected a number, found a boolean)"},
      {R"({"name":5})", R"(Cannot read "name": expected a string, found an integer)"},
      {R"({"name":{}})", R"(Cannot read "name": expected a string, found an object)"},
      {R"({"pair":[]})", R"(Cannot read "pair": expected an object, found an array)"},
      {R"({"pair":{"value":1}})", R"(Cannot read "value": expected a string, found an integer)"},
      {R"({"pairs":{}})", R"(Cannot read "pairs": expected an array, found an object)"},
      {R"({"ids":[1,"x"]})", R"(Cannot read "ids"[1]: expected an integer, found a string)"},
      {R"({"ids":[-1]})", R"(Cannot read "ids"[0]: -1 is out of range 0..4294967295)"},
      {R"({"sums":5})", R"(Cannot read "sums": expected an array, found an integer)"},
      {R"({"sums":[1,"2"]})", R"(Cannot read "sums"[1]: expected a number, found a string)"},
      {R"({"at":1e20})",
       R"(Cannot read "at": 1E20 is outside the calendar of date-times (years 1 to 9999))"},
      {R"({"at":-693594})",
       R"(Cannot read "at": -693594 is outside the calendar of date-times (years 1 to 9999))"},
      {R"({"at":2958466})",
       R"(Cannot read "at": 2958466 is outside the calendar of date-times (years 1 to 9999))"},
      {R"([1])", R"(Cannot read a record: expected an object, found an array)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ErrorOf([&] { FromText<TRecord>(c.text); }), c.message) << c.text;
  }
}

// The failing name is reached after fr_shift_number and sum but before at, even though at comes
// first in the text. Only the members before the failure take their new values.
TEST(JsonMappingTest, MembersReadBeforeAnErrorKeepTheirNewValues) {
  TRecord r{};
  r.at.value = 5;
  // Members are read in writing order: fr_shift_number and sum come before name.
  EXPECT_THROW(AssignFromText(r, R"({"at":1,"name":5,"sum":2.5,"fr_shift_number":7})"),
               ConversionError);
  EXPECT_EQ(r.fr_shift_number, 7);
  EXPECT_EQ(r.sum, 2.5);
  EXPECT_EQ(r.at.value, 5);  // after the failing member: not read
}

// A date-time member accepts a recognised date string, converted to local time, or a day number.
// Anything unrecognised leaves it unchanged, without an error. A string member given the same text
// stores its canonical form when recognised, and otherwise the text as it stands. The date-only
// form stays without a time.
TEST(JsonMappingTest, DateTimeAndStringMembersFromDateStrings) {
  ScopedTimeZone tz("Europe/Berlin");
  const struct {
    const char* text;
    const char* at;    // the date-time member written back
    const char* name;  // the string member given the same value
  } cases[] = {
      {R"("2024-08-01T12:00:00Z")", "2024-08-01T14:00:00.000", "2024-08-01T14:00:00.000"},
      {R"("2024-08-01T12:00:00.5")", "2024-08-01T12:00:00.005", "2024-08-01T12:00:00.005"},
      {R"("2024-08-01")", "2024-08-01T00:00:00.000", "2024-08-01"},
      {R"("12:30:00")", "1899-12-30T12:30:00.000", "12:30:00.000"},
      {R"(45505.5)", "2024-08-01T12:00:00.000", nullptr},
      {R"(45505)", "2024-08-01T00:00:00.000", nullptr},
      {R"(-693593.5)", "0001-01-01T12:00:00.000", nullptr},  // the calendar's ends
      {R"(2958465.5)", "9999-12-31T12:00:00.000", nullptr},
      {R"("tomorrow")", "2000-01-01T00:00:00.000", "tomorrow"},
      {R"("2024-08-01T24:00:00")", "2000-01-01T00:00:00.000", "2024-08-01T24:00:00"},
      {R"(null)", "2000-01-01T00:00:00.000", ""},
      {R"(true)", "2000-01-01T00:00:00.000", nullptr},
  };
  for (const auto& c : cases) {
    // Starting each case at 2000-01-01 makes a value that was left unchanged visible in the
    // expected text.
    TRecord r{};
    r.at = EncodeDateTime(2000, 1, 1, 0, 0, 0, 0);
    AssignFromText(r, std::string(R"({"at":)") + c.text + "}");
    EXPECT_EQ(FormatJsonDateTime(r.at, false), c.at) << c.text;
    if (c.name != nullptr) {
      AssignFromText(r, std::string(R"({"name":)") + c.text + "}");
      EXPECT_EQ(r.name, c.name) << c.text;
    }
  }
}

// A vector is resized to the array's length, and the kept elements are read into rather than
// replaced, so pairs[0] keeps key "a". A std::array is filled only up to its own size or the
// array's, whichever is smaller.
TEST(JsonMappingTest, ArraysResizeListsAppendFixedArraysKeepTheRest) {
  TRecord r{};
  r.pairs = {{"a", "1"}, {"b", "2"}, {"c", "3"}};
  r.sums = {1, 2, 3, 4};
  AssignFromText(r, R"({"pairs":[{"value":"x"},{}],"sums":[9,8]})");
  ASSERT_EQ(r.pairs.size(), 2u);
  EXPECT_EQ(r.pairs[0].key, "a");  // elements kept up to the new length, then read into
  EXPECT_EQ(r.pairs[0].value, "x");
  EXPECT_EQ(r.pairs[1].value, "2");
  EXPECT_EQ(r.sums, (std::array<double, 4>{9, 8, 3, 4}));
  AssignFromText(r, R"({"pairs":[],"sums":[1,2,3,4,5,6]})");
  EXPECT_TRUE(r.pairs.empty());
  EXPECT_EQ(r.sums, (std::array<double, 4>{1, 2, 3, 4}));  // extra elements ignored
  EXPECT_NE(ToText(r).find(R"("pairs":[])"), std::string::npos);

  // An ObjectList only grows. Each object element adds a new node built by the constructor and
  // then read, while non-object elements are skipped. A vector of objects is resized instead.
  TOwner o;
  o.nodes.emplace_back();
  o.nodes[0].label = "old";
  AssignFromText(o, R"({"nodes":[{"level":7},5,{"label":"x"}],"slots":[{"level":8},{}]})");
  ASSERT_EQ(o.nodes.size(), 3u);  // appended; non-object elements skipped
  EXPECT_EQ(o.nodes[0].label, "old");
  EXPECT_EQ(o.nodes[1].label, "new");  // built by the constructor, then read
  EXPECT_EQ(o.nodes[1].level, 7);
  EXPECT_EQ(o.nodes[2].label, "x");
  EXPECT_EQ(o.nodes[2].level, 3);
  ASSERT_EQ(o.slots.size(), 2u);
  EXPECT_EQ(o.slots[0].level, 8);
  EXPECT_EQ(o.slots[1].label, "new");
  // Null leaves the list as it is, but a non-array value throws.
  AssignFromText(o, R"({"nodes":null})");
  EXPECT_EQ(o.nodes.size(), 3u);
  EXPECT_THROW(AssignFromText(o, R"({"nodes":{}})"), ConversionError);
}

// An absent key leaves the optional empty. Null or any other value constructs the object first, so
// null yields the constructor's values, and a later null does not reset it.
TEST(JsonMappingTest, ObjectReferencesAreBuiltAndNeverEmptied) {
  TOwner o;
  EXPECT_EQ(ToText(o), R"({"twice":2,"ref":null,"count":1,"nodes":[],"slots":[]})");
  AssignFromText(o, R"({"other":1})");
  EXPECT_FALSE(o.ref.has_value());  // absent: stays empty

  AssignFromText(o, R"({"ref":null})");
  ASSERT_TRUE(o.ref.has_value());
  EXPECT_EQ(o.ref->label, "new");  // the constructor's values
  EXPECT_EQ(ToText(o), R"({"twice":2,"ref":{"label":"new","level":3},"count":1,"nodes":[],)"
                       R"("slots":[]})");

  AssignFromText(o, R"({"ref":{"level":9}})");
  EXPECT_EQ(o.ref->level, 9);
  AssignFromText(o, R"({"ref":null})");
  EXPECT_EQ(o.ref->level, 9);  // null never empties

  // The object is constructed before its value's type is checked, so it exists even though the
  // read threw.
  TOwner fresh;
  EXPECT_THROW(AssignFromText(fresh, R"({"ref":"x"})"), ConversionError);
  EXPECT_TRUE(fresh.ref.has_value());  // built before the type error
}

// A read-only property is written from its getter (count 4 gives 8). Its key is ignored when
// reading, even when its type is wrong.
TEST(JsonMappingTest, ReadOnlyPropertiesAreWrittenButNotRead) {
  TOwner o = FromText<TOwner>(R"({"twice":100,"count":4})");
  EXPECT_EQ(o.count, 4);
  EXPECT_EQ(ToJson(o)["twice"], 8);
  EXPECT_NO_THROW(FromText<TOwner>(R"({"twice":"not a number"})"));
}

// String members are written verbatim in every mode. Only DateTime members are formatted or
// shifted to UTC.
TEST(JsonMappingTest, StringMembersAreWrittenAsTheyStandEvenWhenTheyLookLikeDates) {
  ScopedTimeZone tz("Europe/Berlin");
  for (const char* text :
       {"2024-08-01", "12:30:00", "2024-08-01T12:00:00Z", "2024-08-01T12:00:00"}) {
    TRecord r{};
    r.name = text;
    const std::string expected = std::string(R"("name":")") + text + "\"";
    EXPECT_NE(ToText(r).find(expected), std::string::npos) << text;
    EXPECT_NE(write(ToJson(r)).find(expected), std::string::npos) << text;
    EXPECT_NE(ToText(r, true, false).find(expected), std::string::npos) << text;
    // The ticket request dump is written in UTC mode: an item name never changes.
    EXPECT_NE(ToText(r, true, true).find(expected), std::string::npos) << text;
    EXPECT_NE(write(ToJson(r, true), true).find(expected), std::string::npos) << text;
  }
}

// On reading, the raw value passes through the same date recognition as other strings. Date-time
// strings come back canonical and converted to local time, as "b" does from 06:00Z to 08:00. The
// number 1.50 is written as 1.5.
TEST(JsonMappingTest, RawJsonIsCopiedThroughLocalText) {
  ScopedTimeZone tz("Europe/Berlin");
  TRecord r = FromText<TRecord>(
      R"({"raw":{"a":"2024-08-01T12:00:00","b":"2024-08-01T06:00:00Z","n":[1.50,{"c":null}]}})");
  ASSERT_TRUE(r.raw.value.has_value());
  EXPECT_EQ(
      write(*r.raw.value),
      R"({"a":"2024-08-01T12:00:00.000","b":"2024-08-01T08:00:00.000","n":[1.5,{"c":null}]})");
  EXPECT_EQ(ToJson(r)["raw"], *r.raw.value);
  // In UTC mode too: the raw object holds strings, not date-time members.
  EXPECT_NE(ToText(r, false, true).find(R"("a":"2024-08-01T12:00:00.000")"), std::string::npos);
  AssignFromText(r, R"({"raw":[1]})");
  // Only an object replaces the raw value. An array or null keeps the previous one.
  EXPECT_TRUE(r.raw.value->is_object());  // anything but an object leaves it unchanged
  AssignFromText(r, R"({"raw":null})");
  EXPECT_TRUE(r.raw.value->is_object());
}

// All properties come first, derived before base, and then all fields, derived before base.
// Matching of the base's keys also ignores case.
TEST(JsonMappingTest, HierarchyWritesPropertiesFirstAndDerivedMembersFirst) {
  TDerivedDoc d;
  EXPECT_EQ(ToText(d), R"({"derived_prop":"d","base_prop":"b","derived_field":3,"middle_field":2,)"
                       R"("base_field":1})");
  AssignFromText(d, R"({"BASE_FIELD":10,"middle_field":20,"base_prop":"x"})");
  EXPECT_EQ(d.base_field, 10);
  EXPECT_EQ(d.middle_field, 20);
  EXPECT_EQ(d.base_prop, "x");
}

// A register-like class on TSimpleDBClass with a protected field.
class TRegister : public JsonMethods<TRegister, TSimpleDBClass> {
 public:
  using json_base = TSimpleDBClass;
  TRegister() : shift(1) {}
  int32_t get_shift() const { return shift; }
  std::optional<TNode> info;
  std::string vendor;

 protected:
  // Protected fields are still mapped, because the member list is declared inside the class.
  int32_t shift;
  DateTime opened;

 public:
  // id, from TSimpleDBClass, is written after this class's own members because it comes from the
  // json_base.
  FISCORA_JSON_MEMBERS(TRegister, FJ_PROP(info), FJ_FIELD(shift), FJ_FIELD(opened),
                       FJ_FIELD(vendor))
};

// JsonMethods with one argument gives AsJSON and AssignFromJSON to a class with no base to inherit
// from.
class TResponse : public JsonMethods<TResponse> {
 public:
  int32_t code = 0;
  FISCORA_JSON_MEMBERS(TResponse, FJ_FIELD(code))
};
class TTicketResponse : public JsonMethods<TTicketResponse, TResponse> {
 public:
  using json_base = TResponse;
  std::string number;
  FISCORA_JSON_MEMBERS(TTicketResponse, FJ_FIELD(number))
};

// Calls made through a TSimpleDBClass pointer read and write TRegister's members as well as id.
TEST(SimpleDbClassTest, MethodsActOnTheMostDerivedClass) {
  ScopedTimeZone tz("Europe/Berlin");
  std::unique_ptr<TSimpleDBClass> p = std::make_unique<TRegister>();
  p->id = 4;
  const std::string fresh =
      R"({"info":null,"shift":1,"opened":"1899-12-30T00:00:00.000","vendor":"","id":4})";
  EXPECT_EQ(p->AsJSON(false, false), fresh);
  EXPECT_EQ(write(p->AsJSONObject()), fresh);

  // "ID" matches id regardless of case. The Z time 10:00 is stored as 12:00 Berlin local, and UTC
  // mode writes it back as 10:00Z.
  p->AssignFromJSON(R"({"ID":7,"shift":3,"info":null,"opened":"2024-08-01T10:00:00Z"})");
  auto& reg = static_cast<TRegister&>(*p);
  EXPECT_EQ(reg.id, 7);
  EXPECT_EQ(reg.get_shift(), 3);
  ASSERT_TRUE(reg.info.has_value());
  EXPECT_EQ(p->AsJSON(),
            R"({"info":{"label":"new","level":3},"shift":3,"opened":"2024-08-01T12:00:00.000",)"
            R"("vendor":"","id":7})");
  // AsJSON's arguments are indent then UTC mode. Indentation uses CRLF and two spaces per level,
  // and a nested object's brace starts on its own line.
  EXPECT_EQ(p->AsJSON(true, true),
            "{\r\n  \"info\":\r\n  {\r\n    \"label\":\"new\",\r\n    \"level\":3\r\n  },\r\n"
            "  \"shift\":3,\r\n  \"opened\":\"2024-08-01T10:00:00.000Z\",\r\n  \"vendor\":\"\",\r\n"
            "  \"id\":7\r\n}");

  p->AssignFromJSON(Json{{"vendor", "SWK0001"}});
  EXPECT_EQ(reg.vendor, "SWK0001");
  // Broken text raises SyntaxError from the parser, while a string where an integer belongs raises
  // ConversionError.
  EXPECT_THROW(p->AssignFromJSON("{\"shift\":"), SyntaxError);
  EXPECT_THROW(p->AssignFromJSON(R"({"shift":"3"})"), ConversionError);

  // A copy made through the text is equal in meaning.
  TRegister copy;
  // Reading one object's text into a fresh TRegister must reproduce the same text.
  copy.AssignFromJSON(p->AsJSON());
  EXPECT_EQ(copy.AsJSON(), p->AsJSON());

  // The base class alone maps only id.
  TSimpleDBClass plain;
  plain.AssignFromJSON(std::string(R"({"id":12})"));
  EXPECT_EQ(plain.AsJSON(), R"({"id":12})");
}

TEST(SimpleDbClassTest, MixinWithoutTheBaseClass) {
  TTicketResponse t;
  t.AssignFromJSON(R"({"code":5,"number":"A-1"})");
  EXPECT_EQ(t.AsJSON(), R"({"number":"A-1","code":5})");
  // Through a TResponse reference, AsJSON is TResponse's own, so only code is written.
  const TResponse& base = t;
  EXPECT_EQ(base.AsJSON(), R"({"code":5})");  // not virtual: the base sees its own members
}

// A key that matches regardless of case has its value replaced in place, keeping its spelling and
// position. A new key is appended at the end.
TEST(JsonMappingTest, SetKeyReplacesInPlaceOrAppends) {
  Json body = parse(R"({"a":1,"PIN":"old","b":2})");
  SetKey(body, "pin", "1234");
  SetKey(body, "c", 3);
  EXPECT_EQ(write(body), R"({"a":1,"PIN":"1234","b":2,"c":3})");
  // A default Json becomes an object holding the key, while an array is refused.
  Json empty;
  SetKey(empty, "pin", "1");
  EXPECT_EQ(write(empty), R"({"pin":"1"})");
  Json array = Json::array();
  EXPECT_THROW(SetKey(array, "pin", "1"), ConversionError);
}

// The key is matched regardless of case. Only a full date-time string is accepted, converted to
// local time like the other readers. An absent key or null gives 0.
TEST(JsonMappingTest, ReadDateTimeFromAKey) {
  ScopedTimeZone tz("Europe/Berlin");
  const Json j =
      parse(R"({"Manufacture_Date":"2024-08-01T12:00:00Z","d":"2024-08-01","t":"12:00:00","s":"x",)"
            R"("n":45505,"z":null})");
  EXPECT_EQ(FormatJsonDateTime(ReadDateTime(j, "manufacture_date"), false),
            "2024-08-01T14:00:00.000");
  EXPECT_EQ(ReadDateTime(j, "absent").value, 0);
  EXPECT_EQ(ReadDateTime(j, "z").value, 0);
  // Date-only, time-only, unrecognised strings and plain day numbers all throw here, unlike in
  // member reading.
  for (const char* key : {"d", "t", "s", "n"}) {
    EXPECT_THROW(ReadDateTime(j, key), ConversionError) << key;
  }
  EXPECT_THROW(ReadDateTime(Json::array(), "d"), ConversionError);
}

}  // namespace
}  // namespace fiscora::json
