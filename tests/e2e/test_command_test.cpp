// `client test` on the real program: busted-style groups and hooks, luassert inside the sandbox, the
// stepped engine, a line per test and "N passed, N failed", JUnit XML, exit codes 0, 1 and 2, and the
// same result on every run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "e2e/client_run.h"
#include "support/temp_dir.h"

namespace {

using e2etest::InOrder;
using e2etest::Joined;
using e2etest::RunClient;

// A file that is missing or empty gives an empty string, so a report that was not written fails
// the searches below instead of throwing here.
std::string Slurp(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  return text.str();
}

const char kCounterSpec[] = R"(describe('a counter', function()
  local count, order = 0, {}
  before_each(function() count = 0 table.insert(order, 'before') end)
  after_each(function() table.insert(order, 'after') end)
  it('counts up', function()
    count = count + 1
    assert.are.equal(1, count)
  end)
  it('is off by one', function()
    assert.are.equal(2, count + 1, 'the count is off')
  end)
  describe('inside', function()
    before_each(function() count = 10 end)
    it('runs the outer before_each first', function()
      assert.are.equal(10, count)
      assert.are.same({'before', 'after', 'before', 'after', 'before'}, order)
    end)
  end)
  pending('a later test')
end)
)";

const char kEngineSpec[] = R"(describe('the engine', function()
  it('steps on the test clock and keeps the log of the test', function()
    local start = Time.frameCount
    step(3)
    assert.are.equal(start + 3, Time.frameCount)
    local frames = run_until(function() return Time.frameCount >= start + 10 end, 50)
    assert.are.equal(7, frames)
    Debug.Log('hello')
    assert.are.same({'[info] hello'}, log_lines())
  end)
  it('finds objects of a loaded scene', function()
    assert.are.equal(1, load_scene('hud.scene.json'))
    assert.are.equal('hp', find('Hud/Label'):GetComponent('Text').text)
  end)
  it('gives up waiting within its frame limit', function()
    run_until(function() return false end, 5)
  end)
  it('runs in the sandbox', function()
    assert.is_nil(io and io.popen)
  end)
end)
)";

// The spec expects `load_scene` to return 1 here, so the nested Label is not counted. It finds
// Label by the path from its parent, 'Hud/Label'.
const char kHudScene[] = R"({"objects": [{"name": "Hud", "children": [
  {"name": "Label", "components": [{"type": "Text", "fields": {"text": "hp"}}]}]}]})";

TEST(TestCommand, RunsEveryTestAndSumsUp) {
  testsupport::TempDir dir;
  std::ofstream(dir / "counter_spec.lua") << kCounterSpec;
  std::filesystem::create_directories(dir / "more");
  std::ofstream(dir / "more" / "engine_test.lua") << kEngineSpec;
  std::ofstream(dir / "more" / "hud.scene.json") << kHudScene;
  // This file raises an error as soon as it is loaded. Its name ends in neither _spec.lua nor
  // _test.lua, so it must be passed over, and any trace of it would break the exact comparison
  // below.
  std::ofstream(dir / "more" / "notes.lua") << "error('not a test file')";
  const std::string counter = (dir / "counter_spec.lua").string(),
                    engine = (dir / "more" / "engine_test.lua").string();

  e2etest::ClientRun run = RunClient({"test", dir.String(), "--junit", (dir / "results.xml").string()});
  EXPECT_EQ(run.code, 1) << Joined(run.lines);
  // The whole output is compared, so order, indentation and padding count as well. The sum is 2 +
  // 3 = 5 passed, one failure in each file, and the pending test counted apart.
  EXPECT_EQ(run.lines,
            (std::vector<std::string>{
                "ok      " + counter + ": a counter counts up",
                "FAIL    " + counter + ": a counter is off by one",
                "        " + counter + ":10: the count is off",
                "        Expected objects to be equal.",
                "        Passed in:",
                "        (number) 1",
                "        Expected:",
                "        (number) 2",
                "ok      " + counter + ": a counter inside runs the outer before_each first",
                "pending " + counter + ": a counter a later test",
                "ok      " + engine + ": the engine steps on the test clock and keeps the log of the test",
                "ok      " + engine + ": the engine finds objects of a loaded scene",
                "FAIL    " + engine + ": the engine gives up waiting within its frame limit",
                "        " + engine + ":16: run_until: the condition did not hold within 5 frames",
                "ok      " + engine + ": the engine runs in the sandbox",
                "5 passed, 2 failed, 1 pending",
            }))
      << Joined(run.lines);

  const std::string xml = Slurp(dir / "results.xml");
  // The tests attribute includes the failed and the pending test: 2 passed + 1 failed + 1 skipped
  // = 4.
  EXPECT_NE(xml.find("<testsuite name=\"" + counter + "\" tests=\"4\" failures=\"1\" skipped=\"1\">"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find("<failure message=\"" + counter + ":10: the count is off\">"), std::string::npos) << xml;

  // Deterministic: the same files, the same output.
  e2etest::ClientRun again = RunClient({"test", dir.String()});
  // The second run leaves out --junit, so equal lines also show that writing the report adds
  // nothing to the output.
  EXPECT_EQ(again.lines, run.lines);
}

TEST(TestCommand, ExitCodesAndBrokenFiles) {
  testsupport::TempDir dir;
  // An `it` outside any `describe` is a test too.
  std::ofstream(dir / "fine_spec.lua") << "it('holds', function() assert.is_true(true) end)\n";
  e2etest::ClientRun fine = RunClient({"test", (dir / "fine_spec.lua").string()});
  EXPECT_EQ(fine.code, 0) << Joined(fine.lines);
  // With no pending tests the sum leaves that part out.
  EXPECT_EQ(fine.lines.back(), "1 passed, 0 failed");

  std::ofstream(dir / "broken_spec.lua") << "describe('x', function()\n  it('y', function() end\nend)\n";
  e2etest::ClientRun broken = RunClient({"test", (dir / "broken_spec.lua").string()});
  EXPECT_EQ(broken.code, 1);
  EXPECT_TRUE(InOrder(broken.lines, {"FAIL    " + (dir / "broken_spec.lua").string() + ": broken_spec.lua",
                                     "0 passed, 1 failed"}))
      << Joined(broken.lines);
  EXPECT_NE(Joined(broken.lines)
                .find((dir / "broken_spec.lua").string() + ":3: ')' expected (to close '(' at line 2)"),
            std::string::npos)
      << Joined(broken.lines);

  // Code 2 means that no test could be run, as against 1 for tests that failed: here for a path
  // that does not exist, below for a folder without test files and for --junit without a file
  // name.
  e2etest::ClientRun missing = RunClient({"test", (dir / "none").string()});
  EXPECT_EQ(missing.code, 2);
  EXPECT_EQ(missing.lines, std::vector<std::string>{"test: " + (dir / "none").string() + " does not exist"});
  std::filesystem::create_directories(dir / "empty");
  EXPECT_EQ(RunClient({"test", (dir / "empty").string()}).code, 2);
  EXPECT_EQ(RunClient({"test", "--junit"}).code, 2);
}

}  // namespace
