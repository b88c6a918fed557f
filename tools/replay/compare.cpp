/*
 * Compares a recorded JSON answer with a live one and returns the first place they part, under
 * rules that leave some members out and let identifiers handed out by the service change.
 * CompareJson builds a Comparer that makes two passes over the same pair. NoteRenamed first notes
 * which identifier texts came back changed; Node then walks in document order and returns the
 * first difference. Both passes share path_, which each step pushes before descending and pops
 * after, so Ignored and Differ see the current place. Renamings go into the caller's
 * TRenamedIdentifiers, which outlives a single call.
 */
#include "compare.h"

#include <algorithm>

#include "har.h"
#include "model/date_time.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::replay {

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
  // The tail is compared with json::KeyEquals, the same key comparison used for volatile and
  // ignored keys.
  return text.size() >= tail.size() &&
         json::KeyEquals(text.substr(text.size() - tail.size()), tail);
}

bool HasKey(const std::vector<std::string>& keys, std::string_view key) {
  return std::any_of(keys.begin(), keys.end(),
                     [&](const std::string& k) { return json::KeyEquals(k, key); });
}

// A pattern matches only a path of the same length. A subtree is still left out because Ignored
// stops the walk at the matched node, so its children are never reached. A "[*]" step matches any
// position; a key step compares keys exactly, with case.
bool PathMatches(const TPath& pattern, const TPath& path) {
  if (pattern.size() != path.size()) return false;
  for (size_t i = 0; i < path.size(); ++i) {
    const TPathStep& want = pattern[i];
    const TPathStep& have = path[i];
    if (want.is_index != have.is_index) return false;
    if (want.is_index ? (!want.any_index && want.index != have.index) : want.key != have.key) {
      return false;
    }
  }
  return true;
}

// Texts this long are told apart by themselves (factory numbers, registration
// numbers, uids); shorter ones ("4", "1") only within their key.
constexpr size_t kDistinctText = 6;

// Long texts bind by themselves, short ones under their lower-cased key, with 0x1f keeping key and
// text apart. Example: "ZX00012345" stays as is, while "4" under "Vendor_ID" becomes "vendor_id",
// 0x1f, "4". The length counts bytes.
std::string BindingKey(const Json& text, std::string_view key) {
  const std::string& t = text.get_ref<const std::string&>();
  if (t.size() >= kDistinctText) return t;
  std::string scoped(key);
  for (char& c : scoped) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return scoped + '\x1f' + t;
}

class Comparer {
 public:
  Comparer(const TCompareRules& rules, TRenamedIdentifiers& renamed, const TSentByClient& sent)
      : rules_(rules), renamed_(renamed), sent_by_client_(sent) {}

  // The first pass: notes the identifiers of the answer that came back changed, so
  // that the second finds them wherever they stand (a factory number in the
  // registration data before the register's own "vendor_id").
  void NoteRenamed(const Json& rec, const Json& live, std::string_view key) {
    if (!rules_.identifiers_may_change || Ignored()) return;
    if (rec.is_object() && live.is_object()) {
      for (const auto& [k, value] : rec.items()) {
        const auto found = live.find(k);
        // Members the live answer lacks are skipped here, because the second pass reports them.
        // Volatile and ignored members never bind a renaming.
        if (found == live.end() || HasKey(rules_.volatile_keys, k) || MemberIgnored(k)) continue;
        path_.push_back({k});
        NoteRenamed(value, *found, k);
        path_.pop_back();
      }
    } else if (rec.is_array() && live.is_array() && rec.size() == live.size()) {
      for (size_t i = 0; i < rec.size(); ++i) {
        TPathStep step;
        step.is_index = true;
        step.index = i;
        path_.push_back(step);
        NoteRenamed(rec[i], live[i], key);
        // A string is noted only when neither side is bound yet, so the first pairing met stands.
        // A conflict Rename finds is dropped here; Scalar meets it again and reports it.
        path_.pop_back();
      }
    } else if (rec.is_string() && live.is_string() && IsRenamable(rec, key) &&
               !renamed_.live_of.count(BindingKey(rec, key)) &&
               !renamed_.recorded_of.count(BindingKey(live, key))) {
      (void)Rename(rec, live, key);
    }
  }

  std::optional<TDifference> Node(const Json& rec, const Json& live, std::string_view key) {
    if (Ignored()) return std::nullopt;
    // A PIN the journal masked: what it was is not known, so anything matches.
    if (rec.is_string() && rec.get_ref<const std::string&>() == kPinMask) return std::nullopt;
    if (rec.is_object() && live.is_object()) return Object(rec, live);
    if (rec.is_array() && live.is_array()) return Array(rec, live, key);
    // When only one side is an object or array, both are shown whole.
    if (rec.is_structured() || live.is_structured()) return Differ(ShowValue(rec), ShowValue(live));
    return Scalar(rec, live, key);
  }

 private:
  bool Ignored() const {
    return std::any_of(rules_.ignored_paths.begin(), rules_.ignored_paths.end(),
                       [&](const TPath& p) { return PathMatches(p, path_); });
  }

  // A member the rules leave out altogether (an --ignore key or path).
  bool MemberIgnored(const std::string& key) {
    // Ignored keys match at any depth; an ignored path is checked at this member's own place.
    if (HasKey(rules_.ignored_keys, key)) return true;
    path_.push_back({key});
    const bool ignored = Ignored();
    path_.pop_back();
    return ignored;
  }

  // Recorded members come first. A volatile key present on both sides has its value skipped, but a
  // volatile member missing from live is still reported.
  std::optional<TDifference> Object(const Json& rec, const Json& live) {
    for (const auto& [key, value] : rec.items()) {
      if (MemberIgnored(key)) continue;
      const auto found = live.find(key);
      path_.push_back({key});
      std::optional<TDifference> d;
      if (found == live.end()) {
        d = Differ(ShowValue(value), "(missing)");
      } else if (!HasKey(rules_.volatile_keys, key)) {
        d = Node(value, *found, key);
      }
      path_.pop_back();
      if (d) return d;
    }
    // Returns at the first member only the live answer has.
    for (const auto& [key, value] : live.items()) {
      if (rec.contains(key) || MemberIgnored(key)) continue;
      path_.push_back({key});
      std::optional<TDifference> d = Differ("(missing)", ShowValue(value));
      path_.pop_back();
      return d;
    }
    return std::nullopt;
  }

  std::optional<TDifference> Array(const Json& rec, const Json& live, std::string_view key) {
    // Example: 3 recorded elements against 2 live ones gives "3 elements" / "2 elements"; the
    // elements themselves are not compared.
    if (rec.size() != live.size()) {
      auto count = [](size_t n) { return std::to_string(n) + (n == 1 ? " element" : " elements"); };
      return Differ(count(rec.size()), count(live.size()));
    }
    for (size_t i = 0; i < rec.size(); ++i) {
      TPathStep step;
      step.is_index = true;
      step.index = i;
      path_.push_back(step);
      // Elements inherit the array's key, so a list of ids is still judged as identifiers.
      std::optional<TDifference> d = Node(rec[i], live[i], key);
      path_.pop_back();
      if (d) return d;
    }
    return std::nullopt;
  }

  std::optional<TDifference> Scalar(const Json& rec, const Json& live, std::string_view key) {
    const bool renaming = rules_.identifiers_may_change;
    // Long texts are looked up under any key. Example: a factory number "ZX00012345" noted as
    // "ZX00099999" under "vendor_id" must come back as "ZX00099999" under every key.
    if (renaming && rec.is_string() &&
        (IsIdentifierKey(key) || rec.get_ref<const std::string&>().size() >= kDistinctText)) {
      // A text the service handed out anew must come back as its new text.
      const auto found = renamed_.live_of.find(BindingKey(rec, key));
      if (found != renamed_.live_of.end()) {
        if (live.is_string() && live.get_ref<const std::string&>() == found->second) {
          return std::nullopt;
        }
        return Differ(ShowValue(rec), ShowValue(live),
                      "it came back as " + ShowValue(Json(found->second)) + " before");
      }
    }
    // In non-strict mode, two date texts pass whatever their values.
    if (rules_.dates_volatile && rec.is_string() && live.is_string() &&
        IsDateText(rec.get_ref<const std::string&>()) &&
        IsDateText(live.get_ref<const std::string&>())) {
      return std::nullopt;
    }
    // A value the client sent first must come back exactly, even under an identifier key.
    const bool identifier =
        renaming && IsIdentifierKey(key) && !(sent_by_client_ && sent_by_client_(rec, key));
    if (rec == live) {
      // An unchanged identifier is still bound to itself. A later different live text for it then
      // fails, and no other recorded text can claim it.
      if (identifier && IsRenamable(rec, key)) return Rename(rec, live, key);
      return std::nullopt;
    }
    if (identifier) {
      if (IsRenamable(rec, key) && live.is_string() &&
          !live.get_ref<const std::string&>().empty()) {
        return Rename(rec, live, key);
      }
      // Integer identifiers may change freely but may not turn zero. Example: 17 against 42
      // passes; 17 against 0 differs.
      if (rec.is_number_integer() && live.is_number_integer() && rec != 0 && live != 0) {
        return std::nullopt;
      }
    }
    return Differ(ShowValue(rec), ShowValue(live));
  }

  // A text identifier the service handed out (not one the client sent first).
  bool IsRenamable(const Json& rec, std::string_view key) const {
    return rules_.identifiers_may_change && rec.is_string() &&
           !rec.get_ref<const std::string&>().empty() && IsIdentifierKey(key) &&
           !(sent_by_client_ && sent_by_client_(rec, key));
  }

  // Notes that the recorded identifier stands for the live one; two recorded
  // identifiers may not become one.
  std::optional<TDifference> Rename(const Json& rec, const Json& live, std::string_view key) {
    const std::string& r = rec.get_ref<const std::string&>();
    const std::string& l = live.get_ref<const std::string&>();
    const auto taken = renamed_.recorded_of.find(BindingKey(live, key));
    if (taken != renamed_.recorded_of.end() && taken->second != r) {
      return Differ(ShowValue(rec), ShowValue(live),
                    "that stands for " + ShowValue(Json(taken->second)) + " already");
    }
    renamed_.live_of[BindingKey(rec, key)] = l;
    renamed_.recorded_of[BindingKey(live, key)] = r;
    return std::nullopt;
  }

  TDifference Differ(std::string recorded, std::string live, std::string note = {}) const {
    return {PathText(path_), std::move(recorded), std::move(live), std::move(note)};
  }

  // References: the caller's rules, map and callback must outlive the Comparer.
  const TCompareRules& rules_;
  TRenamedIdentifiers& renamed_;
  const TSentByClient& sent_by_client_;
  TPath path_;
};

}  // namespace

// Example: response_data, body, itemsList, [0] gives "response_data.body.itemsList[0]". An index
// never takes a dot, so a path starting with one reads "[2].x".
std::string PathText(const TPath& path) {
  if (path.empty()) return "(answer)";
  std::string text;
  for (const TPathStep& step : path) {
    if (step.is_index) {
      text += step.any_index ? "[*]" : "[" + std::to_string(step.index) + "]";
    } else {
      if (!text.empty()) text += '.';
      text += step.key;
    }
  }
  return text;
}

// Example: "$.response_data[*].cash_sum" gives key response_data, any index, key cash_sum. Empty
// brackets, an empty key (from "a..b" or a leading ".") or a trailing "." give nothing.
std::optional<TPath> ParsePathPattern(std::string_view text) {
  if (text.substr(0, 2) == "$.") text.remove_prefix(2);
  TPath path;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '[') {
      const size_t close = text.find(']', i);
      if (close == std::string_view::npos || close == i + 1) return std::nullopt;
      const std::string_view inside = text.substr(i + 1, close - i - 1);
      TPathStep step;
      step.is_index = true;
      if (inside == "*") {
        step.any_index = true;
      } else {
        for (char c : inside) {
          // Rejects a digit once the index exceeds 100000000, so the product cannot overflow
          // size_t.
          if (c < '0' || c > '9' || step.index > 100000000) return std::nullopt;
          step.index = step.index * 10 + static_cast<size_t>(c - '0');
        }
      }
      path.push_back(step);
      i = close + 1;
      // The dot after "]" is optional: "a[0].b" and "a[0]b" parse the same.
      if (i < text.size() && text[i] == '.') {
        if (++i == text.size()) return std::nullopt;
      }
      continue;
    }
    const size_t end = text.find_first_of(".[", i);
    const std::string_view key = text.substr(i, end == std::string_view::npos ? end : end - i);
    if (key.empty()) return std::nullopt;
    path.push_back({std::string(key)});
    i = end == std::string_view::npos ? text.size() : end;
    if (i < text.size() && text[i] == '.') {
      if (++i == text.size()) return std::nullopt;
    }
  }
  // An empty text or a bare "$." is refused.
  if (path.empty()) return std::nullopt;
  return path;
}

// Built once, on the first call.
const std::vector<std::string_view>& DefaultVolatileKeys() {
  static const std::vector<std::string_view> keys = {
      // dates and times
      "date_time", "datetime", "manufacture_date", "shift_open_date", "shift_close_date",
      "offline_start_date", "offline_end_date", "open_shift_time", "close_shift_time", "close_time",
      "created_time", "begin_time", "end_time",
      // fiscal signs and checksums
      "fiscal_id", "printed_document_number_old", "checksum", "ticket_number",
      // tokens
      "ofd_token", "token",
      // QR code content and the ticket's address on the receipt-check site
      "qr_code", "printed_ticket",
      // shift and document numbers, and the register's exchange counter
      "fr_shift_number", "shift_document_number", "printed_document_number", "shift_number",
      "offline_ticket_number", "req_num"};
  return keys;
}

// The "Id" suffix counts case and needs a longer key: "tenantId" matches, "paid" does not.
bool IsIdentifierKey(std::string_view key) {
  return json::KeyEquals(key, "id") || json::KeyEquals(key, "uid") ||
         json::KeyEquals(key, "serial_number") || json::KeyEquals(key, "terminal_number") ||
         json::KeyEquals(key, "point_of_payment_number") || EndsWithIgnoringCase(key, "_id") ||
         EndsWithIgnoringCase(key, "_uid") || (key.size() > 2 && EndsWith(key, "Id"));
}

TCompareRules MakeCompareRules(bool strict) {
  TCompareRules rules;
  // Strict rules keep no volatile keys and no date or identifier leniency; AddIgnore can still add
  // exclusions.
  if (strict) {
    rules.dates_volatile = false;
    rules.identifiers_may_change = false;
    return rules;
  }
  // Non-strict rules keep the struct's defaults, so dates and identifiers stay lenient.
  for (std::string_view key : DefaultVolatileKeys()) rules.volatile_keys.emplace_back(key);
  return rules;
}

bool AddIgnore(TCompareRules& rules, std::string_view key_or_path) {
  if (key_or_path.empty()) return false;
  // A plain key is kept as text; anything with "." or "[" must parse as a path.
  if (key_or_path.find_first_of(".[") == std::string_view::npos) {
    rules.ignored_keys.emplace_back(key_or_path);
    return true;
  }
  std::optional<TPath> path = ParsePathPattern(key_or_path);
  if (!path) return false;
  rules.ignored_paths.push_back(std::move(*path));
  return true;
}

std::string TDifference::Text() const {
  std::string text = path + ": recorded " + recorded + ", now " + live;
  if (!note.empty()) text += " (" + note + ")";
  return text;
}

std::optional<TDifference> CompareJson(const Json& recorded, const Json& live,
                                       const TCompareRules& rules, TRenamedIdentifiers& renamed,
                                       const TSentByClient& sent_by_client) {
  // A fresh Comparer per call; only `renamed` carries over, so renamings from earlier answers
  // still bind.
  Comparer comparer(rules, renamed, sent_by_client);
  // Noting renamings first lets Scalar check an identifier against a renaming that appears later
  // in document order.
  comparer.NoteRenamed(recorded, live, "");
  return comparer.Node(recorded, live, "");
}

std::string ShowValue(const Json& value, size_t limit) {
  std::string text;
  if (value.is_string()) {
    text += '"';
    for (char c : value.get_ref<const std::string&>()) {
      switch (c) {
        case '\n':
          text += "\\n";
          break;
        case '\r':
          text += "\\r";
          break;
        case '\t':
          text += "\\t";
          break;
        case '"':
          text += "\\\"";
          break;
        case '\\':
          text += "\\\\";
          break;
        default:
          // Any other control byte shows as "?".
          if (static_cast<unsigned char>(c) < 0x20) {
            text += '?';
          } else {
            text += c;
          }
      }
    }
    text += '"';
  } else {
    // A value that json::write throws on is shown as fixed text instead.
    try {
      text = json::write(value);
    } catch (const std::exception&) {
      text = "(a number without a JSON form)";
    }
  }
  if (text.size() > limit) {
    size_t cut = limit;
    // Never in the middle of a UTF-8 character.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    text.resize(cut);
    text += "...";
  }
  return text;
}

}  // namespace fiscora::replay
