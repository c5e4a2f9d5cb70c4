// Faults of a run: each report is logged as given and noted in every record alive, the first line only,
// with the first ones kept and the rest counted.
#include "engine/run_faults.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::FaultKind;
using engine::FaultRecord;
using engine::LogLevel;

TEST(RunFaults, AReportIsLoggedAndNotedInEveryRecordAlive) {
  engine::LogCapture log;
  FaultRecord outer;
  {
    FaultRecord inner;
    // The text before the first newline is what the summary below shows; the log must keep all
    // three lines.
    engine::ReportFault(FaultKind::Error, LogLevel::Error, "main.lua:3: boom\nstack traceback:\n\t[C]: in ?");
    engine::ReportFault(FaultKind::AssetRequest, LogLevel::Warning, "Do not contain bundle:{}", "map");
    EXPECT_EQ(inner.Count(), 2u);
  }
  // The inner record has gone out of scope, so this report reaches outer alone: inner stopped at
  // 2, outer ends at 3.
  engine::ReportFault(FaultKind::UnknownType, LogLevel::Error,
                      "Cannot add component 'X' to 'A': unknown component type");
  EXPECT_EQ(outer.Count(), 3u);
  EXPECT_TRUE(log.Contains(LogLevel::Error, "main.lua:3: boom\nstack traceback:\n\t[C]: in ?"));
  EXPECT_TRUE(log.Contains(LogLevel::Warning, "Do not contain bundle:map"));
  EXPECT_EQ(outer.Summary(2),
            (std::vector<std::string>{"3 faults during the run", "  error: main.lua:3: boom",
                                      "  asset: Do not contain bundle:map", "  ... and 1 more"}));
  // With room for five, each of the three faults gets a line and no "more" line follows: 1 + 3 = 4
  // entries. Summary(2) also has 4, as 1 + 2 + 1.
  EXPECT_EQ(outer.Summary(5).size(), 4u);
}

TEST(RunFaults, ARecordKeepsTheFirstOnesAndCountsTheRest) {
  FaultRecord record;
  // An empty record gives no lines at all, not a header with a zero count.
  EXPECT_EQ(record.Summary(5), std::vector<std::string>{});
  engine::LogCapture quiet;
  for (std::size_t i = 0; i < FaultRecord::kKept + 10; ++i)
    engine::ReportFault(FaultKind::MissingScript, LogLevel::Error, "fault {}", i);
  EXPECT_EQ(record.Count(), FaultRecord::kKept + 10);
  ASSERT_EQ(record.First().size(), FaultRecord::kKept);
  EXPECT_EQ(record.First().back().text, "fault " + std::to_string(FaultRecord::kKept - 1));
  // The literal 74 is kKept + 10, so it holds only while kKept is 64. One fault is shown, which
  // leaves 73.
  EXPECT_EQ(record.Summary(1), (std::vector<std::string>{"74 faults during the run",
                                                         "  missing script: fault 0", "  ... and 73 more"}));
}

}  // namespace
