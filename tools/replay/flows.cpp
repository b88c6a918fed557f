#include "flows.h"

#include <cmath>
#include <functional>

#include "har.h"
#include "model/json_mapping.h"
#include "model/json_text.h"

namespace fiscora::replay {

namespace {

enum class TValueKind { Trivial, Small, Large };

// The zero date-time: a moment that was never set.
constexpr std::string_view kZeroDateTime = "1899-12-30T00:00:00.000";

// The answers kept for each value and key: enough to step back past the latest
// ones when their lists came back longer or shorter.
constexpr size_t kKeptAnswers = 16;

std::string Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

bool IsCounterKey(std::string_view key) {
  return key.size() > 7 && json::KeyEquals(key.substr(key.size() - 7), "_number");
}

TValueKind KindOf(const Json& value, std::string_view key) {
  if (value.is_string()) {
    const std::string& text = value.get_ref<const std::string&>();
    return text.empty() || text == kPinMask || text == kZeroDateTime ? TValueKind::Trivial
                                                                     : TValueKind::Large;
  }
  if (!value.is_number()) return TValueKind::Trivial;
  const double number = value.get<double>();
  if (number == 0) return TValueKind::Trivial;
  if (std::fabs(number) >= 10) return TValueKind::Large;
  if (value.is_number_integer() && (IsIdentifierKey(key) || IsCounterKey(key))) {
    return TValueKind::Small;
  }
  return TValueKind::Trivial;
}

// A request key takes an answer key of the same name, or its tail after an "_"
// (never a bare "id": "owner_id" is not any record's "id").
bool KeyTakes(std::string_view request_key, std::string_view answer_key) {
  if (request_key == answer_key) return true;
  if (answer_key == "id" || answer_key.size() + 1 >= request_key.size()) return false;
  return request_key.substr(request_key.size() - answer_key.size()) == answer_key &&
         request_key[request_key.size() - answer_key.size() - 1] == '_';
}

// The answer keys a request key takes, longest first.
std::vector<std::string> TakenKeys(const std::string& request_key) {
  std::vector<std::string> keys{request_key};
  for (size_t i = 0; i < request_key.size(); ++i) {
    if (request_key[i] != '_' || i == 0) continue;
    std::string tail = request_key.substr(i + 1);
    if (!tail.empty() && tail != "id") keys.push_back(std::move(tail));
  }
  return keys;
}

std::string IndexKey(const std::string& key, const std::string& value_text) {
  return key + '\x1f' + value_text;
}

// Every scalar of `node` with its path and the key of the member that holds it
// (arrays pass their key on to their elements).
template <class J>
void WalkScalars(J& node, TPath& path, const std::string& key,
                 const std::function<void(J&, const TPath&, const std::string&)>& visit) {
  if (node.is_object()) {
    for (auto& [k, v] : node.items()) {
      path.push_back({k});
      WalkScalars(v, path, k, visit);
      path.pop_back();
    }
  } else if (node.is_array()) {
    for (size_t i = 0; i < node.size(); ++i) {
      TPathStep step;
      step.is_index = true;
      step.index = i;
      path.push_back(step);
      WalkScalars(node[i], path, key, visit);
      path.pop_back();
    }
  } else if (!key.empty()) {
    visit(node, path, key);
  }
}

// The live answer's value at the place of `path` in the recorded one, when the
// live answer has that place and every list on the way holds as many elements
// as the recorded one (otherwise a position names another element).
const Json* AtSamePlace(const Json& recorded, const Json& live, const TPath& path) {
  const Json* rec = &recorded;
  const Json* node = &live;
  for (const TPathStep& step : path) {
    if (step.is_index) {
      if (!node->is_array() || !rec->is_array() || node->size() != rec->size() ||
          step.index >= node->size()) {
        return nullptr;
      }
      rec = &(*rec)[step.index];
      node = &(*node)[step.index];
    } else {
      if (!node->is_object() || !rec->is_object()) return nullptr;
      const auto found = node->find(step.key);
      const auto had = rec->find(step.key);
      if (found == node->end() || had == rec->end()) return nullptr;
      rec = &*had;
      node = &*found;
    }
  }
  return node->is_structured() ? nullptr : node;
}

bool SameStep(const TPathStep& a, const TPathStep& b) {
  return a.is_index == b.is_index && (a.is_index ? a.index == b.index : a.key == b.key);
}

size_t CommonPrefix(const TPath& a, const TPath& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && SameStep(a[n], b[n])) ++n;
  return n;
}

size_t CommonSuffix(const TPath& a, const TPath& b) {
  size_t n = 0;
  while (n < a.size() && n < b.size() && SameStep(a[a.size() - 1 - n], b[b.size() - 1 - n])) ++n;
  return n;
}

}  // namespace

std::vector<TFlow> TFlowTracker::Apply(size_t number, Json& body) {
  struct TLeaf {
    Json* value;
    TPath path;
    std::string key;  // lower case
    std::string text;
    TValueKind kind;
    bool handed_out = false;  // by some earlier answer
    const TGroup* group = nullptr;
    const TSource* source = nullptr;
  };
  std::vector<TLeaf> leaves;
  TPath path;
  WalkScalars<Json>(body, path, "", [&](Json& value, const TPath& at, const std::string& key) {
    if (at.size() == 1 && json::KeyEquals(key, "pin")) return;
    const TValueKind kind = KindOf(value, key);
    if (kind == TValueKind::Trivial) return;
    leaves.push_back({&value, at, Lower(key), json::write(value), kind});
  });

  // The latest answer that handed the value out under a key this one takes and
  // whose live answer has the same place; without one, the value stays as
  // recorded (and is no value of the client's either).
  for (TLeaf& leaf : leaves) {
    for (const std::string& key : TakenKeys(leaf.key)) {
      const auto found = sources_.find(IndexKey(key, leaf.text));
      if (found == sources_.end()) continue;
      leaf.handed_out = true;
      for (auto group = found->second.rbegin(); group != found->second.rend(); ++group) {
        if (leaf.kind == TValueKind::Small && group->call + 1 != number) continue;
        if (group->sources.empty()) continue;
        if (leaf.group == nullptr || group->call > leaf.group->call) leaf.group = &*group;
        break;
      }
    }
  }
  // Places that are the only ones of their value anchor the others: a register
  // copied from a list takes every value from the same element.
  std::vector<std::pair<size_t, const TPath*>> anchors;
  for (TLeaf& leaf : leaves) {
    if (leaf.group != nullptr && leaf.group->sources.size() == 1) {
      leaf.source = &leaf.group->sources.front();
      anchors.emplace_back(leaf.group->call, &leaf.source->path);
    }
  }
  for (TLeaf& leaf : leaves) {
    if (leaf.group == nullptr || leaf.source != nullptr) continue;
    size_t best_prefix = 0;
    size_t best_suffix = 0;
    for (const TSource& source : leaf.group->sources) {
      size_t prefix = 0;
      for (const auto& [call, anchor] : anchors) {
        if (call == leaf.group->call) prefix = std::max(prefix, CommonPrefix(*anchor, source.path));
      }
      const size_t suffix = CommonSuffix(leaf.path, source.path);
      if (leaf.source == nullptr || prefix > best_prefix ||
          (prefix == best_prefix && suffix > best_suffix)) {
        leaf.source = &source;
        best_prefix = prefix;
        best_suffix = suffix;
      }
    }
  }

  std::vector<TFlow> flows;
  for (TLeaf& leaf : leaves) {
    if (leaf.source == nullptr) {
      if (leaf.kind != TValueKind::Large || leaf.handed_out) continue;
      std::vector<TClientValue>& sent = client_[leaf.text];
      bool known = false;
      for (const TClientValue& v : sent) known = known || v.key == leaf.key;
      if (!known) sent.push_back({leaf.key, number});
      continue;
    }
    TFlow flow{PathText(leaf.path), *leaf.value, leaf.source->live, leaf.group->call};
    *leaf.value = leaf.source->live;
    flows.push_back(std::move(flow));
  }
  return flows;
}

void TFlowTracker::Learn(size_t number, const Json& recorded, const Json* live) {
  TPath path;
  WalkScalars<const Json>(
      recorded, path, "", [&](const Json& value, const TPath& at, const std::string& key) {
        const TValueKind kind = KindOf(value, key);
        if (kind == TValueKind::Trivial) return;
        if (kind == TValueKind::Large && SentByClient(value, key, number)) return;
        std::vector<TGroup>& kept = sources_[IndexKey(Lower(key), json::write(value))];
        if (kept.empty() || kept.back().call != number) {
          if (kept.size() == kKeptAnswers) kept.erase(kept.begin());
          kept.push_back(TGroup{number, {}});
        }
        // A place the live answer lacks is no source, but the value was handed out.
        const Json* now = live != nullptr ? AtSamePlace(recorded, *live, at) : nullptr;
        if (now != nullptr) kept.back().sources.push_back(TSource{at, *now});
      });
}

bool TFlowTracker::SentByClient(const Json& value, std::string_view key, size_t up_to) const {
  if (KindOf(value, key) != TValueKind::Large) return false;
  const auto found = client_.find(json::write(value));
  if (found == client_.end()) return false;
  const std::string answer_key = Lower(key);
  for (const TClientValue& sent : found->second) {
    if (sent.call <= up_to && KeyTakes(sent.key, answer_key)) return true;
  }
  return false;
}

}  // namespace fiscora::replay
