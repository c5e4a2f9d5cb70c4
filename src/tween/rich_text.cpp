#include "tween/rich_text.h"

#include <algorithm>
#include <array>

namespace tween {

namespace {

constexpr std::array<std::string_view, 5> kTagNames = {"b", "i", "size", "color", "material"};

// The length of the UTF-8 sequence that starts with `lead` (1 for a stray continuation byte, so that a
// damaged text still advances byte by byte).
std::size_t SequenceLength(unsigned char lead) {
  if (lead >= 0xF0 && lead < 0xF8) return 4;
  if (lead >= 0xE0) return lead < 0xF0 ? 3 : 1;
  if (lead >= 0xC0) return 2;
  return 1;
}

// A tag at the start of `rest`: its length, whether it closes, and its name; 0 when `rest` does not start
// with a known tag (an unknown one, like a lone "<", is shown as it stands).
std::size_t TagAt(std::string_view rest, bool& closing, std::string_view& name) {
  if (rest.size() < 3 || rest[0] != '<') return 0;
  const std::size_t end = rest.find('>');
  if (end == std::string_view::npos) return 0;
  std::string_view inner = rest.substr(1, end - 1);
  closing = !inner.empty() && inner[0] == '/';
  if (closing) inner.remove_prefix(1);
  const std::size_t nameEnd = std::min(inner.find('='), inner.size());
  name = inner.substr(0, nameEnd);
  if (std::find(kTagNames.begin(), kTagNames.end(), name) == kTagNames.end()) return 0;
  if (closing && nameEnd != inner.size()) return 0;                                 // "</b=1>" is no tag
  if (!closing && nameEnd == inner.size() && name != "b" && name != "i") return 0;  // "<size>" needs a value
  return end + 1;
}

}  // namespace

RichText::RichText(std::string_view text) : text_(text) {
  std::string_view rest = text_;
  while (!rest.empty()) {
    bool closing = false;
    std::string_view name;
    if (std::size_t tag = TagAt(rest, closing, name)) {
      tokens_.push_back({rest.substr(0, tag), closing ? Token::Close : Token::Open, name});
      rest.remove_prefix(tag);
      continue;
    }
    const std::size_t length = std::min(SequenceLength(static_cast<unsigned char>(rest[0])), rest.size());
    tokens_.push_back({rest.substr(0, length), Token::Character, {}});
    rest.remove_prefix(length);
    ++characters_;
  }
}

std::string RichText::Slice(std::size_t from, std::size_t to) const {
  std::string out;
  if (to <= from) return out;
  std::vector<const Token*> open;  // the tags in force, innermost last
  auto closes = [&open](const Token& tag) {
    for (auto it = open.rbegin(); it != open.rend(); ++it)
      if ((*it)->name == tag.name) return std::next(it).base();
    return open.end();
  };
  auto apply = [&](const Token& tag) {
    if (tag.kind == Token::Open) {
      open.push_back(&tag);
    } else if (auto match = closes(tag); match != open.end()) {
      open.erase(match);
    }
  };
  // Tags met after a shown character wait for the next one: a tag that would open only after the last
  // shown character is left out instead of showing as an empty pair.
  std::vector<const Token*> waiting;
  std::size_t seen = 0;  // visible characters passed
  bool started = false;
  for (const Token& token : tokens_) {
    if (token.kind != Token::Character) {
      if (started) {
        waiting.push_back(&token);
      } else {
        apply(token);
      }
      continue;
    }
    if (seen == to) break;
    if (seen++ < from) continue;
    if (!started) {
      for (const Token* tag : open)
        out += tag->text;
      started = true;
    }
    for (const Token* tag : waiting) {
      out += tag->text;
      apply(*tag);
    }
    waiting.clear();
    out += token.text;
  }
  if (!started) return out;
  for (const Token* tag : waiting) {
    if (tag->kind != Token::Close || closes(*tag) == open.end()) continue;
    out += tag->text;
    apply(*tag);
  }
  for (auto it = open.rbegin(); it != open.rend(); ++it)
    out.append("</").append((*it)->name).append(">");
  return out;
}

}  // namespace tween
