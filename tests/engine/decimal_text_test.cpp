// Decimal numbers from text, both ways: std::from_chars where the C++ library has it, and the stream
// that stands in for it where it does not. Both take and refuse the same texts.
#include "engine/decimal_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(DecimalTextTest, BothWaysReadTheWholeTextOrNothing) {
  struct Case {
    std::string text;
    std::optional<double> value;
  };
  for (const Case& c : {
           Case{"40", 40.0},
           Case{"0.25", 0.25},
           Case{"-1.5", -1.5},
           Case{"1e3", 1000.0},
           Case{".5", 0.5},
           Case{"", std::nullopt},
           Case{"+1", std::nullopt},
           Case{" 1", std::nullopt},
           Case{"1 ", std::nullopt},
           Case{"1,5", std::nullopt},
           Case{"1.5x", std::nullopt},
           Case{"x", std::nullopt},
       }) {
    for (const bool throughStream : {false, true}) {
      double value = -99;
      const bool read = throughStream ? engine::ReadDecimalThroughStream(c.text, value)
                                      : engine::ReadDecimal(c.text, value);
      EXPECT_EQ(read, c.value.has_value()) << "'" << c.text << "' stream=" << throughStream;
      if (c.value && read) EXPECT_DOUBLE_EQ(value, *c.value) << c.text;
    }
  }
}

}  // namespace
