#pragma once

// Building blocks with which records and classes declare their JSON members.
//
// A record lists its mapped members once, in key order, next to its definition:
//
//   struct TSimplePair {
//     std::string key;
//     std::string value;
//     FISCORA_JSON_MEMBERS(TSimplePair, FJ_FIELD(key), FJ_FIELD(value))
//   };
//
// A class with a mapped base names it with `using json_base = Base;`. Writing
// order follows from the lists: properties before fields; within each group the
// most derived class first, then its base, and so on. Members that are not
// listed (private state, enumerations with explicit numbers) are never mapped.
//
// The C++ type of a member selects its value form:
//   bool, integers of any width, enumerations (ordinal), double, std::string
//   (UTF-8), DateTime, a nested record (a type with json_members), std::optional
//   of a record (an object reference: null when empty), std::vector (dynamic
//   array), std::array (fixed-length array), ObjectList (owning list: reading
//   appends), RawJson (a raw JSON object).

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fiscora {

// JSON values keep their keys in insertion order.
using Json = nlohmann::ordered_json;

// A moment as days since 1899-12-30 00:00 local time; the time of day is the
// fraction. 0 is the zero date-time.
struct DateTime {
  double value = 0;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};

namespace json {

// Malformed JSON text: "Unexpected token ILLEGAL. (Line: 1 Col: 3)" and the like.
class SyntaxError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A JSON value of the wrong type (or out of range) for the member it is read into.
class ConversionError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A member that holds a parsed JSON object as it is; written as null when empty.
struct RawJson {
  std::optional<Json> value;
};

// An owning list of objects: reading appends to it and never empties it first.
template <class T>
struct ObjectList : std::vector<T> {
  using std::vector<T>::vector;
};

enum class MemberKind { Property, Field };

template <class C, class M>
struct DataMember {
  const char* key;
  M C::*ptr;
  MemberKind kind;
};

// A computed property: written, never read.
template <class C, class R>
struct ReadOnlyProperty {
  const char* key;
  R (C::*getter)() const;
};

template <class C, class M>
constexpr DataMember<C, M> field(const char* key, M C::*ptr) {
  return {key, ptr, MemberKind::Field};
}
template <class C, class M>
constexpr DataMember<C, M> property(const char* key, M C::*ptr) {
  return {key, ptr, MemberKind::Property};
}
template <class C, class R>
constexpr ReadOnlyProperty<C, R> read_only(const char* key, R (C::*getter)() const) {
  return {key, getter};
}
template <class... M>
constexpr std::tuple<M...> members(M... m) {
  return std::tuple<M...>{m...};
}

}  // namespace json
}  // namespace fiscora

// Declares the mapped members of `Class` in key order. Place inside the class body.
#define FISCORA_JSON_MEMBERS(Class, ...)          \
  static constexpr auto json_members() {          \
    using Self = Class;                           \
    return ::fiscora::json::members(__VA_ARGS__); \
  }
// A field or property whose key is its own name.
#define FJ_FIELD(name) ::fiscora::json::field(#name, &Self::name)
#define FJ_PROP(name) ::fiscora::json::property(#name, &Self::name)
// A member whose key is not a valid C++ name (e.g. "operator").
#define FJ_FIELD_AS(key, name) ::fiscora::json::field(key, &Self::name)
#define FJ_PROP_AS(key, name) ::fiscora::json::property(key, &Self::name)
// A read-only computed property: `getter` is a const member function.
#define FJ_READ_ONLY(key, getter) ::fiscora::json::read_only(key, &Self::getter)
