#pragma once

// Comparing a live answer with the recorded one: which members may differ on
// every run (dates, fiscal signs, tokens, QR and ticket addresses, shift and
// document numbers), which identifiers the service may hand out anew, and where
// the two first part.
//
// Paths are written the way a reader looks them up: "response_data.body.
// itemsList[0].commodity.name"; the answer as a whole is "(answer)".

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/json_types.h"

namespace fiscora::replay {

// One step of a path: a member's key, or an array position (any position in a
// pattern when `any_index`).
struct TPathStep {
  std::string key;  // empty for a position
  size_t index = 0;
  bool is_index = false;
  bool any_index = false;
};
using TPath = std::vector<TPathStep>;

std::string PathText(const TPath& path);

// Reads an --ignore path: keys joined by ".", positions as "[2]" or "[*]", an
// optional leading "$." ("response_data[*].cash_sum"). Nothing on a malformed path.
std::optional<TPath> ParsePathPattern(std::string_view text);

// The members whose values change on every run, by key (compared ignoring ASCII
// letter case), wherever they stand in an answer.
const std::vector<std::string_view>& DefaultVolatileKeys();

// A key that names an identifier: "id", "uid", one ending in "_id", "_uid" or
// "Id" ("ofd_id", "ofd_uid", "vendor_id", "tenantId"), or a register's number
// in its registration data ("serial_number", "terminal_number",
// "point_of_payment_number").
bool IsIdentifierKey(std::string_view key);

struct TCompareRules {
  std::vector<std::string> volatile_keys;  // value ignored; presence still compared
  std::vector<std::string> ignored_keys;   // from --ignore: value and presence ignored
  std::vector<TPath> ignored_paths;        // from --ignore, with their subtrees
  bool dates_volatile = true;              // strings holding a date or time on both sides
  bool identifiers_may_change = true;      // identifiers the service handed out
};

// The default rules, or with `strict` none at all: every member compared exactly.
TCompareRules MakeCompareRules(bool strict);

// Adds an --ignore argument: a key when it holds no "." and no "[", otherwise a
// path. False for a malformed path.
bool AddIgnore(TCompareRules& rules, std::string_view key_or_path);

// Identifiers the service handed out, as they came back in this run: each
// recorded text stands for one live text from its first appearance on. A text of
// six characters or more is known wherever it appears again (a factory number in
// the registration data); a shorter one only under its own key.
struct TRenamedIdentifiers {
  std::map<std::string, std::string> live_of;      // recorded text -> live text
  std::map<std::string, std::string> recorded_of;  // live text -> recorded text
};

// Whether the recording's client sent this value (under a key that names the
// same thing) before the service ever returned it: such a value is the user's,
// not the service's, and must come back exactly.
using TSentByClient = std::function<bool(const Json& value, std::string_view key)>;

struct TDifference {
  std::string path;
  std::string recorded;  // as shown: a value, "(missing)", "3 elements"
  std::string live;
  std::string note;  // why the difference counts, when it is not obvious

  std::string Text() const;  // "path: recorded X, now Y" (+ " (note)")
};

// The first place in document order where `live` differs from `recorded` under
// `rules`: members of the recorded answer first (missing or different), then
// members only the live answer has; arrays of another length differ as a whole.
// Renamed identifiers are noted in `renamed` as they are met.
std::optional<TDifference> CompareJson(const Json& recorded, const Json& live,
                                       const TCompareRules& rules, TRenamedIdentifiers& renamed,
                                       const TSentByClient& sent_by_client = {});

// A value as a line shows it: texts quoted (UTF-8 kept, line breaks escaped),
// anything else as compact JSON, cut after `limit` characters with "...".
std::string ShowValue(const Json& value, size_t limit = 120);

}  // namespace fiscora::replay
