#include "model/json_read_cost.h"

#include <vector>

#include "model/json_text.h"

namespace fiscora::json {

namespace {

// Sizes in the reader's values (nlohmann::ordered_json on 64-bit glibc), each
// heap block with its 16 bytes of bookkeeping.
constexpr std::size_t kNode = 16;  // one value: numbers, literals and pointers
// An element, or a member (its key string and its value), in storage that grows
// by doubling: up to twice what it holds.
constexpr std::size_t kArraySlot = 2 * kNode;
constexpr std::size_t kMemberSlot = 2 * (32 + kNode);
constexpr std::size_t kContainerBlock = 32;  // the storage of an object or array
constexpr std::size_t kStringBlock = 48;     // a string value's own block
constexpr std::size_t kInlineString = 15;    // longer texts take a block of their own
constexpr std::size_t kBlockOverhead = 32;
// An object with more keys than the reader scans one by one also keeps each key
// in a hash set while it is read.
constexpr std::size_t kLinearKeyScan = 32;
constexpr std::size_t kSetEntry = 64 + 16;

std::size_t TextBlock(std::size_t length) {
  return length > kInlineString ? length + kBlockOverhead : 0;
}

bool EndsScalar(char c) {
  switch (c) {
    case ',':
    case ']':
    case '}':
    case ':':
    case '"':
    case '[':
    case '{':
    case ' ':
    case '\t':
    case '\r':
    case '\n':
      return true;
    default:
      return false;
  }
}

struct TOpen {
  bool object;
  std::size_t members;
};

}  // namespace

std::size_t EstimateReadBytes(std::string_view text) {
  std::vector<TOpen> open;    // the open objects and arrays, innermost last
  std::size_t total = kNode;  // the value read
  bool expect_key = false;
  // A value's place in its container; a member's place is counted with its key.
  const auto slot = [&open] {
    return open.empty() || open.back().object ? std::size_t{0} : kArraySlot;
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    switch (c) {
      case '{':
      case '[':
        // The reader refuses deeper nesting before it gets here.
        if (open.size() >= static_cast<std::size_t>(kMaxNesting)) return total;
        total += slot() + kContainerBlock;
        open.push_back({c == '{', 0});
        expect_key = c == '{';
        ++i;
        break;
      case '}':
      case ']':
        if (!open.empty()) open.pop_back();
        expect_key = false;
        ++i;
        break;
      case ',':
        expect_key = !open.empty() && open.back().object;
        ++i;
        break;
      case ':':
      case ' ':
      case '\t':
      case '\r':
      case '\n':
        ++i;
        break;
      case '"': {
        std::size_t end = i + 1;
        while (end < n && text[end] != '"') end += text[end] == '\\' ? 2 : 1;
        const std::size_t length = (end < n ? end : n) - i - 1;  // escapes only shrink
        if (expect_key) {
          total += kMemberSlot + TextBlock(length);
          std::size_t& members = open.back().members;
          if (++members > kLinearKeyScan)
            total += (members == kLinearKeyScan + 1 ? members : 1) * kSetEntry + TextBlock(length);
        } else {
          total += slot() + kStringBlock + TextBlock(length);
        }
        expect_key = false;
        i = end + 1;
        break;
      }
      default:
        // A number or a literal: held in its node.
        total += slot();
        while (i < n && !EndsScalar(text[i])) ++i;
        break;
    }
  }
  return total;
}

}  // namespace fiscora::json
