// The bounded JSON parse: nesting and size are checked before the library builds anything, and every
// reader of outside JSON refuses a crafted text with a clear line.
#include "engine/json_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

#include "engine/engine.h"
#include "engine/log.h"
#include "engine/scene.h"
#include "engine/template_asset.h"
#include "support/temp_dir.h"

namespace {

TEST(JsonReadTest, NestingIsCountedOutsideTextsOnly) {
  struct Case {
    std::string text;
    int depth;
  };
  for (const Case& c : {
           Case{"1", 0},
           Case{"[]", 1},
           Case{R"({"a": [1, {"b": []}]})", 4},
           Case{R"(["[[[[", "\"[[["])", 1},  // brackets and escaped quotes inside texts do not count
           Case{R"([["\\"], [[]]])", 3},
       })
    EXPECT_EQ(engine::JsonNestingDepth(c.text, 100), c.depth) << c.text;
}

TEST(JsonReadTest, DeepOrLargeTextsAreRefusedBeforeTheyAreBuilt) {
  // 60 MiB of open lists: the library alone would take gigabytes and seconds for it.
  const std::string deep(60u << 20, '[');
  std::string error;
  auto started = std::chrono::steady_clock::now();
  EXPECT_FALSE(engine::ParseJson(deep, {.maxBytes = 64u << 20, .maxDepth = 64}, error));
  EXPECT_EQ(error, "nested deeper than 64 levels");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));

  EXPECT_FALSE(engine::ParseJson(R"({"a": "0123456789"})", {.maxBytes = 10, .maxDepth = 8}, error));
  EXPECT_EQ(error, "larger than 10 bytes");
  EXPECT_FALSE(engine::ParseJson("{", {}, error));
  EXPECT_EQ(error, engine::kNotJson);

  auto within = engine::ParseJson(R"([[[1]]])", {.maxBytes = 100, .maxDepth = 3}, error);
  ASSERT_TRUE(within);
  EXPECT_EQ((*within)[0][0][0], 1);
  EXPECT_FALSE(engine::ParseJson(R"([[[[1]]]])", {.maxBytes = 100, .maxDepth = 3}, error));
}

TEST(JsonReadTest, ScenesAndTemplatesRefuseCraftedNesting) {
  engine::Engine engine;
  testsupport::TempDir dir;
  std::string deep = std::string(20000, '[') + std::string(20000, ']');
  std::string path = (dir / "deep.scene.json").string();
  std::ofstream(path, std::ios::binary) << deep;
  engine::LogCapture capture;
  EXPECT_TRUE(engine::LoadScene(path).empty());
  EXPECT_TRUE(engine::LoadSceneText(deep).empty());
  EXPECT_FALSE(engine::TemplateAsset::Parse("deep", deep));
  EXPECT_EQ(capture.Texts(engine::LogLevel::Error),
            (std::vector<std::string>{"Scene file " + path + " refused: nested deeper than 320 levels",
                                      "Scene document refused: nested deeper than 320 levels",
                                      "template deep: refused: nested deeper than 320 levels"}));
}

}  // namespace
