/*
 * Cuts the fenced code blocks out of a Markdown page with a regular expression, and runs a list of
 * such blocks one by one, comparing the error lines logged during each with an empty list.
 */
#include "support/doc_examples.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "engine/assets.h"
#include "engine/log.h"

namespace testsupport {

std::vector<std::string> DocExamples(const std::string& markdownPath, std::string_view info) {
  std::ifstream file(markdownPath);
  std::stringstream text;
  // A page that cannot be opened leaves the text empty, so the result is an empty list.
  text << file.rdbuf();
  std::string page = text.str();
  std::vector<std::string> examples;
  // The fence line is exactly the info text (letters and blanks): "```lua" does not take "```lua util".
  std::regex block("```" + std::string(info) + "\n([\\s\\S]*?)```");
  // The lazy group ends at the first closing fence, so neighbouring blocks stay separate.
  for (std::sregex_iterator it(page.begin(), page.end(), block), end; it != end; ++it)
    examples.push_back((*it)[1]);
  return examples;
}

void ExpectExamplesLogNoError(const std::vector<std::string>& examples,
                              const std::function<void(const std::string&)>& run) {
  for (const std::string& example : examples) {
    engine::LogCapture capture;
    run(example);
    EXPECT_EQ(capture.Texts(engine::LogLevel::Error), std::vector<std::string>{}) << example;
  }
  engine::Assets::Clear();
}

}  // namespace testsupport
