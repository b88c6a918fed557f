/*
 * Helpers for the JSON mapping templates. Key lookup and key setting that ignore ASCII case,
 * reading a date-time from a keyed member, and the ConversionError messages. The detail throwers
 * build every error the templates raise; each message names the key, adds an element index when
 * one is given, and names the JSON type found.
 */
#include "model/json_mapping.h"

namespace fiscora::json {
namespace {

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

const char* TypeName(const Json& v) {
  switch (v.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::object:
      return "an object";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a fractional number";
    default:
      return "an unsupported value";
  }
}

// Formats the place named in an error. Where("taxes", 2) gives "taxes"[2] in quotes and brackets;
// an index of -1 gives only the quoted key.
std::string Where(std::string_view key, long index) {
  std::string out = "\"";
  out += key;
  out += '"';
  if (index >= 0) out += "[" + std::to_string(index) + "]";
  return out;
}

}  // namespace

bool KeyEquals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Exact bytes match first; only a mismatch is retried lowercased. "Report_Type" therefore
    // equals "report_type", but non-ASCII bytes must match exactly.
    if (a[i] != b[i] && LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

// Members are scanned in document order, so among keys differing only in case the first one found
// wins.
const Json* FindKey(const Json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  for (const auto& item : object.get_ref<const Json::object_t&>()) {
    if (KeyEquals(item.first, key)) return &item.second;
  }
  return nullptr;
}

void SetKey(Json& object, std::string_view key, Json value) {
  if (object.is_null()) object = Json::object();
  if (!object.is_object()) {
    throw ConversionError("Cannot set key \"" + std::string(key) + "\": the value is " +
                          TypeName(object) + ", not an object");
  }
  // Working on the underlying container lets a matching key be replaced where it stands. A new key
  // is appended at the end, so existing key order is kept.
  auto& items = static_cast<Json::object_t::Container&>(object.get_ref<Json::object_t&>());
  for (auto& item : items) {
    if (KeyEquals(item.first, key)) {
      item.second = std::move(value);
      return;
    }
  }
  items.emplace_back(std::string(key), std::move(value));
}

DateTime ReadDateTime(const Json& object, std::string_view key) {
  if (!object.is_object()) {
    throw ConversionError("Cannot read date-time \"" + std::string(key) + "\": the value is " +
                          TypeName(object) + ", not an object");
  }
  const Json* v = FindKey(object, key);
  // A null counts the same as an absent key and yields the zero date-time.
  if (v == nullptr || v->is_null()) return DateTime{};
  if (v->is_string()) {
    const RecognizedDate date = RecognizeDate(v->get_ref<const std::string&>());
    // A string recognised only as a date or a time does not return here and falls through to the
    // throw.
    if (date.kind == DateKind::DateTime) return date.value;
  }
  throw ConversionError("Cannot read \"" + std::string(key) +
                        "\": expected a date-time string, found " +
                        (v->is_string() ? "\"" + v->get<std::string>() + "\"" : TypeName(*v)));
}

namespace detail {

void ThrowWrongType(std::string_view key, long index, const char* expected, const Json& found) {
  throw ConversionError("Cannot read " + Where(key, index) + ": expected " + expected + ", found " +
                        TypeName(found));
}

void ThrowOutOfRange(std::string_view key, long index, const std::string& value,
                     const std::string& range) {
  throw ConversionError("Cannot read " + Where(key, index) + ": " + value + " is out of range " +
                        range);
}

void ThrowNotFinite(std::string_view key) {
  throw ConversionError("Cannot write \"" + std::string(key) +
                        "\": not a finite number (NaN or infinity)");
}

void ThrowInvalidDateTime(std::string_view key, long index, DateTime value, bool reading) {
  // A non-finite day count cannot be formatted as a number, so it is described in words instead.
  throw ConversionError(
      std::string(reading ? "Cannot read " : "Cannot write ") + Where(key, index) + ": " +
      (std::isfinite(value.value) ? FormatNumber(value.value) : std::string("a non-finite value")) +
      " is outside the calendar of date-times (years 1 to 9999)");
}

void ThrowNotAnObject(const Json& found) {
  throw ConversionError(std::string("Cannot read a record: expected an object, found ") +
                        TypeName(found));
}

}  // namespace detail
}  // namespace fiscora::json
