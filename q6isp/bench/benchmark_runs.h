// The runs of a benchmark program as its JSON report gives them: each run's name, every number it
// carries (its times, iterations and counters) and its error, if it had one. A scenario program's
// tests read the same way, their recorded properties as their numbers.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q6isp_bench {

struct BenchmarkRun {
  /// The run's name without the "/iterations:N" of a fixed count or a "/real_time".
  std::string name;
  std::map<std::string, double, std::less<>> numbers;
  /// "ns", "us", "ms" or "s": the unit of "real_time" and "cpu_time".
  std::string time_unit;
  std::string error;

  std::optional<double> Number(std::string_view field) const;
  /// The run's wall-clock time in microseconds.
  std::optional<double> RealMicroseconds() const;
};

/// The runs of `report`, a program's `--benchmark_format=json` output; none for text that is not
/// such a report.
std::vector<BenchmarkRun> ParseBenchmarkReport(std::string_view report);

/// The tests of `report`, a scenario program's `--gtest_output=json` report, as runs named
/// "Suite.Test" (a disabled test without its "DISABLED_"), whose numbers are the properties that
/// each test recorded, and whose error is its first failure.
std::vector<BenchmarkRun> ParseTestReport(std::string_view report);

}  // namespace q6isp_bench
