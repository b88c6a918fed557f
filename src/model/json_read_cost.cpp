#include "model/json_read_cost.h"

#include <algorithm>
#include <bit>
#include <vector>

#include "model/json_text.h"

namespace fiscora::json {

namespace {

// Sizes in the reader's values (nlohmann::ordered_json on 64-bit glibc); a heap
// block takes 8 bytes beyond what is asked, rounded up to 16.
constexpr std::size_t kNode = 16;            // one value: numbers, literals and pointers
constexpr std::size_t kMember = 32 + kNode;  // a key string and its value
constexpr std::size_t kContainerBlock = 32;  // the storage of an object or array
constexpr std::size_t kStringBlock = 48;     // a string value's own block
constexpr std::size_t kInlineString = 15;    // longer texts take a block of their own
// An object with more keys than the reader scans one by one also keeps each key
// in a hash set while it is read: a node, and buckets that grow by doubling.
constexpr std::size_t kReaderLinearKeyScan = 32;
constexpr std::size_t kSetEntry = 64 + 48;

std::size_t Block(std::size_t bytes) {
  return (bytes + 8 + 15) / 16 * 16;
}

// The block of a text of `length` bytes: none when it fits its string; when it
// is read piece by piece (escapes, characters beyond ASCII) it grows by
// doubling, up to twice its length.
std::size_t TextBlock(std::size_t length, bool in_pieces) {
  if (length <= kInlineString) return 0;
  return Block((in_pieces ? 2 * length : std::max(length, 2 * kInlineString)) + 1);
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
  std::size_t count;  // members or elements so far
  std::size_t keys;   // what the object's set of keys holds, once it has one
};

}  // namespace

std::size_t EstimateReadBytes(std::string_view text) {
  std::vector<TOpen> open;    // the open objects and arrays, innermost last
  std::size_t total = kNode;  // the value read
  // Beyond the values, for a moment: the storage of an object or array grows by
  // doubling, so its last move holds the old storage and the new one at once;
  // destroying the values moves the largest one's members onto a stack; and the
  // sets of keys of the objects being read.
  std::size_t largest_move = 0;
  std::size_t open_keys = 0;
  std::size_t largest_keys = 0;
  bool expect_key = false;
  const auto close = [&] {
    const TOpen container = open.back();
    open.pop_back();
    open_keys -= container.keys;
    if (container.count == 0) return;
    const std::size_t slot = container.object ? kMember : kNode;
    const std::size_t capacity = std::bit_ceil(container.count);
    total += Block(capacity * slot);
    largest_move = std::max({largest_move, Block(capacity / 2 * slot), Block(capacity * kNode)});
  };
  const auto value = [&] {
    if (!open.empty() && !open.back().object) ++open.back().count;
  };
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n) {
    const char c = text[i];
    switch (c) {
      case '{':
      case '[':
        // The reader refuses deeper nesting before it gets here.
        if (open.size() >= static_cast<std::size_t>(kMaxNesting))
          return total + largest_move + largest_keys;
        value();
        total += kContainerBlock;
        open.push_back({c == '{', 0, 0});
        expect_key = c == '{';
        ++i;
        break;
      case '}':
      case ']':
        if (!open.empty()) close();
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
        bool in_pieces = false;
        while (end < n && text[end] != '"') {
          if (text[end] == '\\') {
            in_pieces = true;
            end += 2;
          } else {
            in_pieces = in_pieces || static_cast<unsigned char>(text[end]) >= 0x80;
            ++end;
          }
        }
        const std::size_t length = (end < n ? end : n) - i - 1;  // escapes only shrink
        if (expect_key) {
          // The key is kept as read once more: exactly its length.
          TOpen& object = open.back();
          ++object.count;
          total += TextBlock(length, false);
          if (object.count > kReaderLinearKeyScan) {
            const std::size_t keys =
                (object.count == kReaderLinearKeyScan + 1 ? object.count : 1) * kSetEntry +
                TextBlock(length, false);
            object.keys += keys;
            open_keys += keys;
            largest_keys = std::max(largest_keys, open_keys);
          }
        } else {
          value();
          total += kStringBlock + TextBlock(length, in_pieces);
        }
        expect_key = false;
        i = end + 1;
        break;
      }
      default:
        // A number or a literal: held in its node.
        value();
        while (i < n && !EndsScalar(text[i])) ++i;
        break;
    }
  }
  while (!open.empty()) close();
  return total + largest_move + largest_keys;
}

}  // namespace fiscora::json
