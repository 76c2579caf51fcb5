// `q6isp_bench`: every budget of the camera image beside its figure, its issue and its path, each
// over-budget figure marked. The figures come from the benchmark programs that measure them (run
// here, each once, for the runs that the budgets read) and from this program's own measurements,
// which it runs as a child of itself like any other. With a `--benchmark_...` option it is only
// a benchmark program: that is how it runs as that child, and how callgrind runs it again.
// Other words are the beginnings of budget keys ("run."): only the budgets whose keys begin so are
// measured and printed.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "q6isp/bench/budget_table.h"
#include "q6isp/bench/budgets.h"
#include "q6isp/bench/figure_sources.h"
#include "q6isp/bench/figures.h"

namespace {

bool AsBenchmarkProgram(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--benchmark_", 12) == 0) return true;
  }
  return false;
}

/// The items of `all` whose keys begin with one of `prefixes`; all of them without a prefix.
template <typename Row>
std::vector<Row> Chosen(std::span<const Row> all, const std::vector<std::string>& prefixes) {
  std::vector<Row> chosen;
  for (const Row& row : all) {
    const bool wanted = prefixes.empty() || std::ranges::any_of(prefixes, [&](const auto& prefix) {
                          return row.key.starts_with(prefix);
                        });
    if (wanted) chosen.push_back(row);
  }
  return chosen;
}

}  // namespace

int main(int argc, char** argv) {
  if (AsBenchmarkProgram(argc, argv)) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  const std::filesystem::path programs =
      std::filesystem::read_symlink("/proc/self/exe").parent_path();
  const std::vector<std::string> prefixes(argv + 1, argv + argc);
  const auto sources = Chosen(q6isp_bench::FigureSources(), prefixes);
  const auto budgets = Chosen(q6isp_bench::Budgets(), prefixes);
  const q6isp_bench::Figures figures = q6isp_bench::MeasureFigures(programs, sources);
  const q6isp_bench::TableSummary summary = q6isp_bench::PrintBudgetTable(stdout, budgets, figures);
  return summary.unknown_keys == 0 ? 0 : 1;
}
