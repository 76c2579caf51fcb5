// The figures of the budgets: each source's program run once for the runs that the budgets read,
// and each budget's number taken from its run.
#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "q6isp/bench/benchmark_runs.h"
#include "q6isp/bench/figure_sources.h"

namespace q6isp_bench {

struct Figure {
  std::optional<double> value;
  /// Why there is no value: what the source says, or how its run failed.
  std::string why;
  /// What the value stands for, if not the budget's path exactly.
  std::string note;
};

/// By budget key.
using Figures = std::map<std::string, Figure, std::less<>>;

/// Runs `program` (in `folder`) for the runs whose names match `filter` and answers its report;
/// none, with `failure` said, if it could not run or its report could not be read.
std::vector<BenchmarkRun> RunProgram(const std::filesystem::path& folder, std::string_view program,
                                     const std::string& filter, std::string& failure);

/// The figure that `source` reads from `runs`, its program's report.
Figure FigureOf(const FigureSource& source, std::span<const BenchmarkRun> runs);

/// Every source's figure, its programs run from `folder`.
Figures MeasureFigures(const std::filesystem::path& folder, std::span<const FigureSource> sources);

}  // namespace q6isp_bench
