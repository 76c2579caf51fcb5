#include <set>
#include <string>

#include <gtest/gtest.h>

#include "q6isp/bench/benchmark_runs.h"
#include "q6isp/bench/budget_table.h"
#include "q6isp/bench/budgets.h"
#include "q6isp/bench/figure_sources.h"
#include "q6isp/bench/figures.h"

namespace q6isp_bench {
namespace {

TEST(BenchTables, EveryBudgetHasOneSourceAndEverySourceABudget) {
  std::set<std::string_view> sources;
  for (const FigureSource& source : FigureSources()) {
    EXPECT_TRUE(sources.insert(source.key).second) << source.key << " has two sources";
    EXPECT_NE(FindBudget(source.key), nullptr) << source.key << " is no budget";
    // A source either names a run and what to read of it, or says why there is none.
    if (source.program.empty()) {
      EXPECT_FALSE(source.note.empty()) << source.key;
    } else {
      EXPECT_FALSE(source.run.empty() || source.field.empty()) << source.key;
    }
  }
  for (const Budget& budget : Budgets()) EXPECT_TRUE(sources.contains(budget.key)) << budget.key;
}

constexpr char kReport[] = R"({
  "context": {"date": "x", "caches": [{"type": "Data", "level": 1}], "library_build_type": "release"},
  "benchmarks": [
    {"name": "Inside/ten/iterations:1", "run_name": "Inside/ten/iterations:1", "iterations": 1,
     "real_time": 2.5e+06, "cpu_time": 2.4e+06, "time_unit": "ns", "instructions": 1.2e+04,
     "RPC_used": 1536, "RPC_stack": 24576, "deep_used": 2048, "deep_stack": 6144},
    {"name": "Inside/none/iterations:1", "iterations": 1, "real_time": 1, "time_unit": "ms",
     "instructions": 2000, "stack": 6144, "used": 1024},
    {"name": "Broken/iterations:1", "error_occurred": true, "error_message": "no \"board\""}
  ]
})";

TEST(BenchTables, AReportGivesEachRunsNumbersUnderItsBareName) {
  const std::vector<BenchmarkRun> runs = ParseBenchmarkReport(kReport);
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].name, "Inside/ten");
  EXPECT_EQ(runs[0].Number("instructions"), 12000);
  EXPECT_EQ(runs[0].RealMicroseconds(), 2500);
  EXPECT_EQ(runs[1].RealMicroseconds(), 1000);
  EXPECT_EQ(runs[2].error, "no \"board\"");
  EXPECT_TRUE(ParseBenchmarkReport("not a report").empty());
}

TEST(BenchTables, ATestReportGivesEachTestsPropertiesAndFailure) {
  const std::vector<BenchmarkRun> runs = ParseTestReport(R"({"tests": 2, "testsuites": [
    {"name": "Six", "testsuite": [
      {"name": "DISABLED_PhaseA", "status": "RUN", "time": "2s", "classname": "Six",
       "wall_s": "1.25", "label": "phase A"},
      {"name": "Boots", "classname": "Six", "failures": [{"failure": "six_scenario.cpp:3", "type": ""}]}
    ]}]})");
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].name, "Six.PhaseA");
  EXPECT_EQ(runs[0].Number("wall_s"), 1.25);
  EXPECT_EQ(runs[0].Number("label"), std::nullopt);
  EXPECT_EQ(runs[1].name, "Six.Boots");
  EXPECT_EQ(runs[1].error, "six_scenario.cpp:3");
}

TEST(BenchTables, AFigureReadsSumsLargestsBaselinesAndStacks) {
  const std::vector<BenchmarkRun> runs = ParseBenchmarkReport(kReport);
  struct Case {
    FigureSource source;
    std::optional<double> figure;
  };
  const Case cases[] = {
      {{.key = "k", .run = "Inside/ten", .field = "instructions"}, 12000},
      {{.key = "k",
        .run = "Inside/ten",
        .field = "instructions",
        .scale = 0.1,
        .baseline = "Inside/none"},
       1000},
      {{.key = "k", .run = "Inside/ten+Inside/none", .field = "instructions"}, 14000},
      {{.key = "k", .run = "Inside/none,Inside/ten", .field = "instructions"}, 12000},
      {{.key = "k", .run = "Inside/ten|Inside/none", .field = "instructions"}, 2000},
      {{.key = "k", .run = "Inside/*", .field = "instructions"}, 12000},
      {{.key = "k", .run = "Inside/ten", .field = "real_time"}, 2500},
      {{.key = "k", .run = "Inside/ten", .field = "instructions/real_time"}, 12000 / 2500.0},
      {{.key = "k", .run = "Inside/ten", .field = "instructions+RPC_used"}, 12000 + 1536},
      // Asked 4,096 (a sixth of what was given), used 1,536: 62.5 % unused.
      {{.key = "k", .run = "Inside/ten", .field = "unused:RPC"}, 0.625},
      {{.key = "k", .run = "Inside/none", .field = "unused:"}, 0.0},
      // A stack used past what was asked leaves less than none unused, alone or in a list.
      {{.key = "k", .run = "Inside/ten", .field = "unused:deep"}, -1.0},
      {{.key = "k", .run = "Inside/ten,Inside/ten", .field = "unused:deep"}, -1.0},
      {{.key = "k", .run = "Inside/none|Inside/ten", .field = "unused:"}, std::nullopt},
      {{.key = "k", .run = "Inside/ten|Inside/ten", .field = "unused:RPC"}, 0.625},
      // The least over the run's tasks: "deep" past what it asked, not "RPC".
      {{.key = "k", .run = "Inside/ten", .field = "least_unused"}, -1.0},
      {{.key = "k", .run = "Inside/none", .field = "least_unused"}, std::nullopt},
      {{.key = "k", .run = "Inside/ten", .field = "calls"}, std::nullopt},
      {{.key = "k", .run = "Missing", .field = "instructions"}, std::nullopt},
      {{.key = "k", .run = "Broken", .field = "instructions"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const Figure figure = FigureOf(c.source, runs);
    EXPECT_EQ(figure.value, c.figure) << c.source.run << " " << c.source.field;
    if (!c.figure) EXPECT_FALSE(figure.why.empty()) << c.source.run;
  }
}

/// Times real time over several tests is their virtual time over their wall time, each summed: a
/// long test that runs fast must not hide a short one that runs slow, as a mean of ratios would.
TEST(BenchTables, ATimedFigureDividesTheSumsOfItsTestsAndSaysBoth) {
  const std::vector<BenchmarkRun> runs = ParseTestReport(R"({"tests": 3, "testsuites": [
    {"name": "Cmd", "testsuite": [
      {"name": "Long", "classname": "Cmd", "virtual_us": "10000", "wall_us": "100"},
      {"name": "Short", "classname": "Cmd", "virtual_us": "1000", "wall_us": "1000"},
      {"name": "Broken", "classname": "Cmd", "virtual_us": "5", "wall_us": "5",
       "failures": [{"failure": "cmd_scenario.cpp:9", "type": ""}]}]}]})");
  const FigureSource both{.key = "k",
                          .program = "cmd_scenario",
                          .run = "Cmd.Long+Cmd.Short",
                          .field = "virtual_us",
                          .per = "wall_us",
                          .note = "boots included"};
  const Figure figure = FigureOf(both, runs);
  EXPECT_EQ(figure.value, 10.0);
  EXPECT_EQ(figure.note, "11.00 ms virtual in 1.10 ms; boots included");
  EXPECT_EQ(
      FigureOf({.key = "k", .run = "Cmd.*", .field = "virtual_us", .per = "wall_us"}, runs).value,
      std::nullopt);
  const Figure wall = FigureOf({.key = "k", .run = "Cmd.Short", .field = "wall_us"}, runs);
  EXPECT_EQ(wall.value, 1000.0);
  EXPECT_EQ(wall.note, "1.00 ms virtual in 1.00 ms");
}

TEST(BenchTables, LimitsJudgeTheirBoundAndAnAboutLimitHasAQuarterMore) {
  struct Case {
    Limit limit;
    double figure;
    Verdict verdict;
  };
  const Case cases[] = {
      {limits::Instructions(600), 600, Verdict::kMet},
      {limits::Instructions(600), 601, Verdict::kOver},
      {limits::Faster(100), 99, Verdict::kOver},
      {limits::Faster(100), 100, Verdict::kMet},
      {limits::AboutBytes(1000), 1250, Verdict::kMet},
      {limits::AboutBytes(1000), 1251, Verdict::kOver},
      {limits::Unused(0.25), 0.2, Verdict::kOver},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Judge(c.limit, Figure{.value = c.figure}), c.verdict) << c.figure;
  }
  EXPECT_EQ(Judge(limits::AtMost(0), Figure{}), Verdict::kNoFigure);
}

TEST(BenchTables, NumbersPrintInTheirUnitsWords) {
  EXPECT_EQ(Describe(12345, Unit::kInstructions), "12,345 instr");
  EXPECT_EQ(Describe(2716, Unit::kBytes), "2,716 B");
  EXPECT_EQ(Describe(26e6, Unit::kBytes), "26.00 MB");
  EXPECT_EQ(Describe(0.15, Unit::kMicroseconds), "150 ns");
  EXPECT_EQ(Describe(1500, Unit::kMicroseconds), "1.50 ms");
  EXPECT_EQ(Describe(120, Unit::kTimes), "120x");
  EXPECT_EQ(Describe(0.25, Unit::kFraction), "25 %");
}

TEST(BenchTables, TheTableMarksWhatIsOverAndWhatHasNoFigure) {
  const Budget budgets[] = {
      {"a", 23, Port::kNative, "path a", limits::Instructions(100)},
      {"b", 24, Port::kNative, "path b", limits::Instructions(100)},
      {"c", 25, Port::kArm64, "path c", limits::Unused(0.25)},
  };
  Figures figures;
  figures["a"] = {.value = 50};
  figures["b"] = {.value = 150};
  figures["c"] = {.why = "not yet"};
  figures["d"] = {.value = 1};
  char* text = nullptr;
  size_t size = 0;
  std::FILE* out = open_memstream(&text, &size);
  const TableSummary summary = PrintBudgetTable(out, budgets, figures);
  std::fclose(out);
  const std::string printed(text, size);
  free(text);
  EXPECT_EQ(summary.budgets, 3);
  EXPECT_EQ(summary.measured, 2);
  EXPECT_EQ(summary.over, 1);
  EXPECT_EQ(summary.unknown_keys, 1);  // "d"
  EXPECT_NE(printed.find("OVER  path b"), std::string::npos) << printed;
  EXPECT_NE(printed.find("[no figure: not yet]"), std::string::npos) << printed;
  EXPECT_NE(printed.find("#24 path b: 150 instr against <= 100 instr"), std::string::npos)
      << printed;
}

}  // namespace
}  // namespace q6isp_bench
