#pragma once

// Records and classes to JSON and back.
//
// Every type that declares its members with FISCORA_JSON_MEMBERS (json_types.h)
// can be written and read with the functions at the end of this header:
//
//   std::string body = json::ToText(request);             // compact, local time
//   auto op = json::FromText<TKKMOperator>(row_text);    // all-zero record, then read
//
// Writing order: properties before fields; within each group the members of the
// most derived class first, then those of `json_base`, and so on. Reading matches
// keys ignoring ASCII case (the first matching key in the document wins), ignores
// unknown keys, and leaves members whose key is absent untouched. A value of the
// wrong JSON type stops the read with a ConversionError that names the key;
// members read before it keep their new values.
//
// In a hierarchy, every mapped class that derives from another mapped class
// declares `using json_base = Base;` itself (an inherited json_base would skip
// the classes in between).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/date_time.h"
#include "model/json_text.h"
#include "model/json_types.h"

namespace fiscora::json {

template <class T>
concept Mappable = requires {
  T::json_members();
};

// ASCII-only case-insensitive comparison, as used for keys.
bool KeyEquals(std::string_view a, std::string_view b);

// Sets `key` of a JSON object: a key of that name (compared ignoring ASCII case)
// gets the new value where it stands, otherwise the key is appended. A null
// `object` becomes an object first; any other non-object is a ConversionError.
void SetKey(Json& object, std::string_view key, Json value);

// The first member of `object` whose key matches ignoring ASCII case, or nullptr.
const Json* FindKey(const Json& object, std::string_view key);

// Reads a date-time from a key of a JSON object: an absent key (or null) gives the
// zero date-time; a string recognised as a date and time of day gives its value;
// anything else (a date or time alone, other strings, numbers...) throws
// ConversionError.
DateTime ReadDateTime(const Json& object, std::string_view key);

namespace detail {

template <class>
inline constexpr bool kAlwaysFalse = false;

template <class T>
concept HasJsonBase = requires {
  typename T::json_base;
};

template <class E, std::size_t N>
std::true_type ArrayTest(const std::array<E, N>*);
std::false_type ArrayTest(...);
template <class E>
std::true_type VectorTest(const std::vector<E>*);
std::false_type VectorTest(...);
template <class E>
std::true_type ObjectListTest(const ObjectList<E>*);
std::false_type ObjectListTest(...);

template <class T>
inline constexpr bool kIsStdArray = decltype(ArrayTest(static_cast<const T*>(nullptr)))::value;
template <class T>
inline constexpr bool kIsVector = decltype(VectorTest(static_cast<const T*>(nullptr)))::value;
template <class T>
inline constexpr bool kIsObjectList =
    decltype(ObjectListTest(static_cast<const T*>(nullptr)))::value;

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// Whether T declares json_members itself rather than inheriting Base's.
template <class T, class Base>
constexpr bool DeclaresOwnMembers() {
  if constexpr (!std::is_same_v<decltype(T::json_members()), decltype(Base::json_members())>) {
    return true;
  } else {
    return &T::json_members != &Base::json_members;
  }
}

template <class T>
constexpr auto AllMembers() {
  if constexpr (HasJsonBase<T>) {
    using Base = typename T::json_base;
    static_assert(std::is_base_of_v<Base, T> && !std::is_same_v<Base, T>,
                  "json_base must name a base class");
    if constexpr (!DeclaresOwnMembers<T, Base>()) {
      return AllMembers<Base>();  // the class adds no members of its own
    } else {
      return std::tuple_cat(T::json_members(), AllMembers<Base>());
    }
  } else {
    return T::json_members();
  }
}

template <class M>
constexpr bool IsProperty(const M& m) {
  if constexpr (requires { m.kind; }) {
    return m.kind == MemberKind::Property;
  } else {
    return true;  // read-only properties
  }
}

template <class T>
struct Meta {
  static constexpr auto members = AllMembers<T>();
  static constexpr std::size_t size = std::tuple_size_v<std::remove_const_t<decltype(members)>>;
  static constexpr std::array<std::string_view, size> keys = std::apply(
      [](const auto&... m) { return std::array<std::string_view, size>{m.key...}; }, members);

  // Index of the member whose key matches, trying `hint` first; `size` for none.
  static std::size_t Find(std::string_view key, std::size_t hint) {
    if (hint < size && KeyEquals(keys[hint], key)) return hint;
    for (std::size_t i = 0; i < size; ++i) {
      if (KeyEquals(keys[i], key)) return i;
    }
    return size;
  }

  template <class F>
  static void ForEach(F&& f) {
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (f(std::integral_constant<std::size_t, I>{}, std::get<I>(members)), ...);
    }
    (std::make_index_sequence<size>{});
  }
};

[[noreturn]] void ThrowWrongType(std::string_view key, long index, const char* expected,
                                 const Json& found);
[[noreturn]] void ThrowOutOfRange(std::string_view key, long index, const std::string& value,
                                  const std::string& range);
[[noreturn]] void ThrowNotFinite(std::string_view key);
[[noreturn]] void ThrowInvalidDateTime(std::string_view key, long index, DateTime value,
                                       bool reading);

// ---- writing text ----

template <class T>
void WriteRecord(TextWriter& w, const T& obj);

template <class V>
void WriteValue(TextWriter& w, const V& v, std::string_view key) {
  if constexpr (std::is_same_v<V, bool>) {
    w.Bool(v);
  } else if constexpr (std::is_enum_v<V>) {
    w.Int(static_cast<long long>(static_cast<std::underlying_type_t<V>>(v)));
  } else if constexpr (std::is_integral_v<V>) {
    if constexpr (std::is_signed_v<V>) {
      w.Int(v);
    } else {
      w.UInt(v);
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!std::isfinite(v)) ThrowNotFinite(key);
    w.Double(static_cast<double>(v));
  } else if constexpr (std::is_same_v<V, std::string>) {
    w.String(v);
  } else if constexpr (std::is_same_v<V, DateTime>) {
    if (!IsValidDateTime(v)) ThrowInvalidDateTime(key, -1, v, false);
    w.DateTimeValue(v);
  } else if constexpr (std::is_same_v<V, RawJson>) {
    if (v.value) {
      w.Value(*v.value);
    } else {
      w.Null();
    }
  } else if constexpr (IsOptional<V>::value) {
    if (v) {
      WriteValue(w, *v, key);
    } else {
      w.Null();
    }
  } else if constexpr (Mappable<V>) {
    WriteRecord(w, v);
  } else if constexpr (kIsStdArray<V> || kIsVector<V>) {
    w.BeginArray();
    for (const auto& e : v) {
      w.Element();
      WriteValue<std::remove_cvref_t<decltype(e)>>(w, e, key);
    }
    w.EndArray();
  } else {
    static_assert(kAlwaysFalse<V>, "this member type has no JSON form");
  }
}

template <class T, class M>
decltype(auto) MemberValue(const T& obj, const M& m) {
  if constexpr (requires { m.ptr; }) {
    return (obj.*(m.ptr));
  } else {
    return (obj.*(m.getter))();
  }
}

template <class T>
void WriteRecord(TextWriter& w, const T& obj) {
  using MT = Meta<T>;
  w.BeginObject();
  for (bool properties : {true, false}) {
    MT::ForEach([&](auto, const auto& m) {
      if (IsProperty(m) != properties) return;
      w.Key(m.key);
      const auto& value = MemberValue(obj, m);
      WriteValue<std::remove_cvref_t<decltype(value)>>(w, value, m.key);
    });
  }
  w.EndObject();
}

// ---- building Json ----

template <class T>
Json RecordToJson(const T& obj, bool utc);

template <class V>
Json ValueToJson(const V& v, std::string_view key, bool utc) {
  if constexpr (std::is_same_v<V, bool> || std::is_same_v<V, std::string>) {
    return Json(v);
  } else if constexpr (std::is_enum_v<V>) {
    return Json(static_cast<std::int64_t>(static_cast<std::underlying_type_t<V>>(v)));
  } else if constexpr (std::is_integral_v<V>) {
    if constexpr (std::is_signed_v<V>) {
      return Json(static_cast<std::int64_t>(v));
    } else {
      return Json(static_cast<std::uint64_t>(v));
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    if (!std::isfinite(v)) ThrowNotFinite(key);
    return Json(static_cast<double>(v));
  } else if constexpr (std::is_same_v<V, DateTime>) {
    if (!IsValidDateTime(v)) ThrowInvalidDateTime(key, -1, v, false);
    return Json(FormatJsonDateTime(v, utc));
  } else if constexpr (std::is_same_v<V, RawJson>) {
    return v.value ? parse(write(*v.value)) : Json(nullptr);
  } else if constexpr (IsOptional<V>::value) {
    return v ? ValueToJson(*v, key, utc) : Json(nullptr);
  } else if constexpr (Mappable<V>) {
    return RecordToJson(v, utc);
  } else if constexpr (kIsStdArray<V> || kIsVector<V>) {
    Json a = Json::array();
    auto& arr = a.get_ref<Json::array_t&>();
    arr.reserve(v.size());
    for (const auto& e : v) {
      arr.push_back(ValueToJson<std::remove_cvref_t<decltype(e)>>(e, key, utc));
    }
    return a;
  } else {
    static_assert(kAlwaysFalse<V>, "this member type has no JSON form");
  }
}

template <class T>
Json RecordToJson(const T& obj, bool utc) {
  using MT = Meta<T>;
  Json j = Json::object();
  auto& items = static_cast<typename Json::object_t::Container&>(j.get_ref<Json::object_t&>());
  items.reserve(MT::size);
  for (bool properties : {true, false}) {
    MT::ForEach([&](auto, const auto& m) {
      if (IsProperty(m) != properties) return;
      const auto& value = MemberValue(obj, m);
      items.emplace_back(m.key,
                         ValueToJson<std::remove_cvref_t<decltype(value)>>(value, m.key, utc));
    });
  }
  return j;
}

// ---- reading ----

template <class T>
void ReadRecord(T& obj, const Json& j);

template <class V>
void ReadValue(V& dst, const Json& v, std::string_view key, long index = -1) {
  using Type = Json::value_t;
  const Type t = v.type();
  if constexpr (std::is_same_v<V, bool>) {
    if (t == Type::boolean) {
      dst = v.template get<bool>();
    } else if (t == Type::null) {
      dst = false;
    } else {
      ThrowWrongType(key, index, "a boolean", v);
    }
  } else if constexpr (std::is_enum_v<V>) {
    using U = std::underlying_type_t<V>;
    if (t == Type::number_integer) {
      dst = static_cast<V>(static_cast<U>(v.template get<std::int64_t>()));
    } else if (t == Type::number_unsigned) {
      dst = static_cast<V>(static_cast<U>(v.template get<std::uint64_t>()));
    } else if (t == Type::null) {
      dst = V{};
    } else {
      ThrowWrongType(key, index, "an integer", v);
    }
  } else if constexpr (std::is_integral_v<V>) {
    if (t == Type::number_integer) {
      const auto i = v.template get<std::int64_t>();
      if (!std::in_range<V>(i)) {
        ThrowOutOfRange(key, index, std::to_string(i),
                        std::to_string(std::numeric_limits<V>::min()) + ".." +
                            std::to_string(std::numeric_limits<V>::max()));
      }
      dst = static_cast<V>(i);
    } else if (t == Type::number_unsigned) {
      const auto u = v.template get<std::uint64_t>();
      if (!std::in_range<V>(u)) {
        ThrowOutOfRange(key, index, std::to_string(u),
                        std::to_string(std::numeric_limits<V>::min()) + ".." +
                            std::to_string(std::numeric_limits<V>::max()));
      }
      dst = static_cast<V>(u);
    } else if (t == Type::null) {
      dst = 0;
    } else {
      ThrowWrongType(key, index, "an integer", v);
    }
  } else if constexpr (std::is_floating_point_v<V>) {
    if (t == Type::number_float || t == Type::number_integer || t == Type::number_unsigned) {
      dst = static_cast<V>(v.template get<double>());
    } else if (t == Type::null) {
      dst = 0;
    } else {
      ThrowWrongType(key, index, "a number", v);
    }
  } else if constexpr (std::is_same_v<V, std::string>) {
    if (t == Type::string) {
      dst = v.template get_ref<const std::string&>();
    } else if (t == Type::null) {
      dst.clear();
    } else {
      ThrowWrongType(key, index, "a string", v);
    }
  } else if constexpr (std::is_same_v<V, DateTime>) {
    if (t == Type::string) {
      const RecognizedDate r = RecognizeDate(v.template get_ref<const std::string&>());
      if (r.kind != DateKind::None) dst = r.value;
    } else if (t == Type::number_float || t == Type::number_integer || t == Type::number_unsigned) {
      // A day count beyond the calendar names no moment and could not be written.
      const DateTime days{v.template get<double>()};
      if (!IsValidDateTime(days)) ThrowInvalidDateTime(key, index, days, true);
      dst = days;
    }
  } else if constexpr (std::is_same_v<V, RawJson>) {
    if (t == Type::object) dst.value = parse(write(v));
  } else if constexpr (IsOptional<V>::value) {
    if (!dst) dst.emplace();
    if (t == Type::object) {
      ReadRecord(*dst, v);
    } else if (t != Type::null) {
      ThrowWrongType(key, index, "an object", v);
    }
  } else if constexpr (Mappable<V>) {
    if (t == Type::object) {
      ReadRecord(dst, v);
    } else if (t != Type::null) {
      ThrowWrongType(key, index, "an object", v);
    }
  } else if constexpr (kIsObjectList<V>) {
    using E = typename V::value_type;
    if (t == Type::array) {
      for (const Json& element : v.template get_ref<const Json::array_t&>()) {
        if (!element.is_object()) continue;
        E item{};
        ReadRecord(item, element);
        dst.push_back(std::move(item));
      }
    } else if (t != Type::null) {
      ThrowWrongType(key, index, "an array", v);
    }
  } else if constexpr (kIsVector<V>) {
    using E = typename V::value_type;
    if (t == Type::array) {
      const auto& arr = v.template get_ref<const Json::array_t&>();
      dst.resize(arr.size());
      for (std::size_t i = 0; i < arr.size(); ++i) {
        if constexpr (std::is_same_v<E, bool>) {
          bool b = dst[i];
          ReadValue(b, arr[i], key, static_cast<long>(i));
          dst[i] = b;
        } else {
          ReadValue(dst[i], arr[i], key, static_cast<long>(i));
        }
      }
    } else if (t != Type::null) {
      ThrowWrongType(key, index, "an array", v);
    }
  } else if constexpr (kIsStdArray<V>) {
    if (t == Type::array) {
      const auto& arr = v.template get_ref<const Json::array_t&>();
      const std::size_t n = std::min(arr.size(), dst.size());
      for (std::size_t i = 0; i < n; ++i) ReadValue(dst[i], arr[i], key, static_cast<long>(i));
    } else if (t != Type::null) {
      ThrowWrongType(key, index, "an array", v);
    }
  } else {
    static_assert(kAlwaysFalse<V>, "this member type has no JSON form");
  }
}

template <class T>
void ReadRecord(T& obj, const Json& j) {
  using MT = Meta<T>;
  std::array<const Json*, MT::size> found{};
  std::size_t next = 0;
  for (const auto& item : j.template get_ref<const Json::object_t&>()) {
    const std::size_t i = MT::Find(item.first, next);
    if (i == MT::size) continue;
    if (found[i] == nullptr) found[i] = &item.second;
    next = i + 1;
  }
  for (bool properties : {true, false}) {
    MT::ForEach([&](auto index, const auto& m) {
      if (IsProperty(m) != properties) return;
      if constexpr (requires { m.ptr; }) {
        if (const Json* v = found[index]) ReadValue(obj.*(m.ptr), *v, m.key);
      }
    });
  }
}

[[noreturn]] void ThrowNotAnObject(const Json& found);

}  // namespace detail

// Record or object to a JSON object. Date-time members become their text: local
// time, or (utc) converted to UTC and marked "Z". String members stay as they
// stand, however much they look like dates.
template <Mappable T>
Json ToJson(const T& value, bool utc = false) {
  return detail::RecordToJson(value, utc);
}

// Record or object to JSON text: compact or indented, date-times in local time or
// (utc) converted to UTC with "Z". The same text as write(ToJson(value, utc),
// indented): in both, only date-time members depend on the mode.
template <Mappable T>
std::string ToText(const T& value, bool indented = false, bool utc = false) {
  std::string out;
  out.reserve(256);
  TextWriter w(out, indented, utc);
  detail::WriteRecord(w, value);
  return out;
}

// Reads the members present in `json` into `value`. `null` reads nothing; any
// other non-object is a ConversionError.
template <Mappable T>
void AssignFromJson(T& value, const Json& json) {
  if (json.is_object()) {
    detail::ReadRecord(value, json);
  } else if (!json.is_null()) {
    detail::ThrowNotAnObject(json);
  }
}

template <Mappable T>
void AssignFromText(T& value, std::string_view text) {
  AssignFromJson(value, parse(text));
}

// A new record (all zero) or object (constructor defaults) read from JSON.
template <Mappable T>
T FromJson(const Json& json) {
  T value{};
  AssignFromJson(value, json);
  return value;
}

template <Mappable T>
T FromText(std::string_view text) {
  return FromJson<T>(parse(text));
}

}  // namespace fiscora::json
