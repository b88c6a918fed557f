#pragma once

// Compares two records member by member, through the members they map, and says
// where they differ: a test compares what a page holds or sent with the record it
// expects, not with a text of it.

#include <optional>
#include <sstream>
#include <string>
#include <type_traits>

#include "model/json_mapping.h"

namespace fiscora::testing {

// The first member path at which `a` and `b` differ with both values ("kkm.name:
// "A" != "B""), or empty when they hold the same values. Lists differ by their
// size or by the first element that differs.
template <class V>
std::string RecordDifference(const V& a, const std::type_identity_t<V>& b,
                             const std::string& where = "");

namespace same_record_detail {

template <class V>
std::string Show(const V& v) {
  std::ostringstream text;
  if constexpr (std::is_same_v<V, std::string>) {
    text << '"' << v << '"';
  } else if constexpr (std::is_enum_v<V>) {
    text << static_cast<long long>(v);
  } else if constexpr (std::is_same_v<V, DateTime>) {
    text << v.value;
  } else if constexpr (std::is_same_v<V, json::RawJson>) {
    text << (v.value ? json::write(*v.value) : std::string("null"));
  } else {
    text << v;
  }
  return text.str();
}

template <class V>
std::string Differs(const V& a, const V& b, const std::string& where) {
  return (where.empty() ? std::string("the value") : where) + ": " + Show(a) + " != " + Show(b);
}

}  // namespace same_record_detail

template <class V>
std::string RecordDifference(const V& a, const std::type_identity_t<V>& b,
                             const std::string& where) {
  using namespace same_record_detail;
  if constexpr (json::Mappable<V>) {
    std::string found;
    json::detail::Meta<V>::ForEach([&](auto, const auto& m) {
      if (!found.empty()) return;
      using M = std::remove_cvref_t<decltype(json::detail::MemberValue(a, m))>;
      const M& va = json::detail::MemberValue(a, m);
      const M& vb = json::detail::MemberValue(b, m);
      found = RecordDifference<M>(va, vb, where.empty() ? m.key : where + "." + m.key);
    });
    return found;
  } else if constexpr (json::detail::IsOptional<V>::value) {
    if (a.has_value() != b.has_value())
      return where + ": " + (a ? "set" : "empty") + " != " + (b ? "set" : "empty");
    return a ? RecordDifference(*a, *b, where) : std::string();
  } else if constexpr (json::detail::kIsVector<V> || json::detail::kIsObjectList<V> ||
                       json::detail::kIsStdArray<V>) {
    if (a.size() != b.size())
      return where + ": " + std::to_string(a.size()) + " elements != " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
      std::string found = RecordDifference(a[i], b[i], where + "[" + std::to_string(i) + "]");
      if (!found.empty()) return found;
    }
    return {};
  } else if constexpr (std::is_same_v<V, json::RawJson>) {
    return a.value == b.value ? std::string() : Differs(a, b, where);
  } else {
    return a == b ? std::string() : Differs(a, b, where);
  }
}

}  // namespace fiscora::testing
