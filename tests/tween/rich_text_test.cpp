// Slices of rich text: tags take no room, are never cut, and a slice closes what it opened.

#include "tween/rich_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tweentest {
namespace {

struct SliceCase {
  const char* text;
  std::size_t length;
  std::size_t from, to;
  const char* slice;
};

TEST(RichTextTest, SlicesKeepTheTagsInForce) {
  const SliceCase cases[] = {
      {"plain", 5, 1, 3, "la"},
      {"<b>bold</b> rest", 9, 0, 2, "<b>bo</b>"},
      {"<b>bold</b> rest", 9, 2, 6, "<b>ld</b> r"},
      {"<b>bold</b> rest", 9, 4, 9, " rest"},
      {"<color=#ff0000>r<i>i</i></color>", 2, 1, 2, "<color=#ff0000><i>i</i></color>"},
      {"<size=20>a</size><b>b</b>", 2, 0, 1, "<size=20>a</size>"},
      {"a<b></b>b", 2, 0, 2, "a<b></b>b"},
      // Unknown tags and lone angle brackets are text.
      {"<u>x</u>", 8, 0, 3, "<u>"},
      {"1 < 2 > 0", 9, 0, 9, "1 < 2 > 0"},
      {"<size>x", 7, 0, 6, "<size>"},
      // A closing tag that closes nothing is kept inside a slice and dropped at its end.
      {"a</b>b", 2, 0, 2, "a</b>b"},
      {"a</b>b", 2, 0, 1, "a"},
      {"\u00e9\u4f60\U0001F600", 3, 1, 3, "\u4f60\U0001F600"},
      {"", 0, 0, 1, ""},
      {"abc", 3, 2, 2, ""},
  };
  for (const SliceCase& c : cases) {
    SCOPED_TRACE(c.text);
    tween::RichText text(c.text);
    EXPECT_EQ(text.Length(), c.length);
    EXPECT_EQ(text.Slice(c.from, c.to), c.slice) << c.from << ".." << c.to;
  }
}

TEST(RichTextTest, ABrokenSequenceStillAdvances) {
  tween::RichText text(
      std::string("a\x80\xff"
                  "b"));
  EXPECT_EQ(text.Length(), 4u);
  EXPECT_EQ(text.Slice(3, 4), "b");
}

}  // namespace
}  // namespace tweentest
