#pragma once
// Rich text as the UI text element shows it: visible characters (UTF-8 code points) among markup tags
// (<b>, <i>, <size=..>, <color=..>, <material=..> and their closing forms) that take no room.
//
// A text tween reveals such a text character by character; a slice keeps every tag whole and closes
// the tags it leaves open, so a half-written "<b>bold</b>" shows as "<b>bo</b>", never as a broken tag.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tween {

class RichText {
 public:
  explicit RichText(std::string_view text);
  // The tokens point into the kept copy of the text, so a RichText stays where it was made.
  RichText(const RichText&) = delete;
  RichText& operator=(const RichText&) = delete;

  // Visible characters.
  std::size_t Length() const { return characters_; }
  // The visible characters [from, to) with the tags in force there: the tags open at `from` are opened
  // first, and those still open at `to` are closed at the end.
  std::string Slice(std::size_t from, std::size_t to) const;

 private:
  struct Token {
    std::string_view text;
    enum Kind { Character, Open, Close } kind;
    std::string_view name;  // of a tag
  };
  std::string text_;
  std::vector<Token> tokens_;
  std::size_t characters_ = 0;
};

}  // namespace tween
