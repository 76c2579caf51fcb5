#include "q6isp/bench/figures.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/scope_exit.h"
#include "q6isp/bench/asked_stack.h"
#include "q6isp/bench/budget_table.h"
#include "rig/bench/profile_cost.h"

namespace q6isp_bench {
namespace {

/// The names in a run expression: "A+B" sums two runs' numbers, "A,B" takes the larger, "A|B" the
/// smaller (the least unused part of a stack over two runs, say), and a name that ends in '*'
/// stands for every run that begins so, the largest taken.
std::vector<std::string_view> NamesOf(std::string_view expression) {
  std::vector<std::string_view> names;
  while (!expression.empty()) {
    const size_t end = expression.find_first_of("+,|");
    names.push_back(expression.substr(0, end));
    if (end == std::string_view::npos) break;
    expression.remove_prefix(end + 1);
  }
  return names;
}

/// A program run under callgrind: the camera image's own instructions and its calls to its heap's
/// allocator, counted while the test had the count on. "callgrind=F;G" counts only while inside
/// the functions that callgrind's patterns F and G name.
constexpr std::string_view kProfiled = "callgrind", kProfiledImage = "q6isp",
                           kAllocator = "_vrnMalloc";

/// A hostile host runs under the sanitizers, from the sanitized build beside this one, and writes
/// its own report: a benchmark report whose one run, "Messages", gives its rate.
constexpr std::string_view kHostile = "hostile_";
constexpr char kSanitizedPrograms[] = "../../asan/bin";

/// Whether `program` is a scenario program, whose tests are read, rather than a benchmark's.
bool IsScenarioProgram(std::string_view program) {
  if (program.starts_with(kProfiled)) program.remove_prefix(program.find(' ') + 1);
  return program.substr(0, program.find(' ')).ends_with("_scenario");
}

/// The runs that `sources` read of `program`, as one filter: a regular expression of benchmarks,
/// or a test filter (a disabled test taken by its name too).
std::string FilterFor(std::string_view program, std::span<const FigureSource> sources) {
  const bool tests = IsScenarioProgram(program);
  std::string filter;
  for (const FigureSource& source : sources) {
    if (source.program != program) continue;
    std::vector<std::string_view> names = NamesOf(source.run);
    for (std::string_view name : NamesOf(source.baseline)) names.push_back(name);
    for (std::string_view name : names) {
      std::string run(name);
      if (tests) {
        const size_t dot = run.find('.');
        filter += (filter.empty() ? "" : ":") + run + ":" + run.substr(0, dot + 1) + "DISABLED_" +
                  run.substr(dot + 1);
        continue;
      }
      const bool prefix = run.ends_with('*');
      if (prefix) run.pop_back();
      filter += (filter.empty() ? "^(" : "|") + run + (prefix ? ".*" : "(/.*)?$");
    }
  }
  return tests ? filter : filter + ")";
}

bool Matches(const BenchmarkRun& run, std::string_view wanted) {
  if (wanted.ends_with('*')) return run.name.starts_with(wanted.substr(0, wanted.size() - 1));
  return run.name == wanted;
}

/// A run's number: a counter (whose name may hold a '/'), "a+b" the sum of two numbers, "a/b" one
/// over another, its time, the unused part of a task's asked stack, or "least_unused", the least
/// of those over every task of the run.
std::optional<double> NumberOf(const BenchmarkRun& run, std::string_view field) {
  if (field == "real_time") return run.RealMicroseconds();
  if (const std::optional<double> counter = run.Number(field)) return counter;
  constexpr std::string_view kUnused = "unused:";
  if (field.starts_with(kUnused)) {
    // With no task named, the run's counters are "stack" and "used".
    const std::string task(field.substr(kUnused.size()));
    const std::string prefix = task.empty() ? "" : task + "_";
    const std::optional<double> given = run.Number(prefix + "stack");
    const std::optional<double> used = run.Number(prefix + "used");
    if (!given || !used || *given <= 0) return std::nullopt;
    const double asked = AskedStack(static_cast<uint64_t>(*given));
    return 1 - *used / asked;
  }
  // A run that gives each task's stack ("<task>_stack" and "<task>_used") but not their least.
  constexpr std::string_view kLeastUnused = "least_unused", kStackSuffix = "_stack";
  if (field == kLeastUnused) {
    std::optional<double> least;
    for (const auto& [name, given] : run.numbers) {
      if (!name.ends_with(kStackSuffix)) continue;
      const std::string task = name.substr(0, name.size() - kStackSuffix.size());
      if (const std::optional<double> unused = NumberOf(run, std::string(kUnused) + task))
        least = std::min(least.value_or(*unused), *unused);
    }
    return least;
  }
  if (const size_t plus = field.find('+'); plus != std::string_view::npos) {
    const std::optional<double> left = NumberOf(run, field.substr(0, plus));
    const std::optional<double> right = NumberOf(run, field.substr(plus + 1));
    if (!left || !right) return std::nullopt;
    return *left + *right;
  }
  if (const size_t over = field.find('/'); over != std::string_view::npos) {
    const std::optional<double> top = NumberOf(run, field.substr(0, over));
    const std::optional<double> bottom = NumberOf(run, field.substr(over + 1));
    if (!top || !bottom || *bottom == 0) return std::nullopt;
    return *top / *bottom;
  }
  return std::nullopt;
}

/// The run's number, or none, with `why` said, if the run failed or lacks the field.
std::optional<double> NumberOrWhy(const BenchmarkRun& run, std::string_view field,
                                  std::string& why) {
  const std::optional<double> number = run.error.empty() ? NumberOf(run, field) : std::nullopt;
  if (!number)
    why = run.name + (run.error.empty() ? " has no " + std::string(field) : ": " + run.error);
  return number;
}

/// The number of the runs that `name` stands for, the largest if several; none, with `why` said,
/// if no run matches or one failed or lacks the field.
std::optional<double> NumberOfRuns(std::string_view name, std::string_view field,
                                   std::span<const BenchmarkRun> runs, std::string& why) {
  std::optional<double> largest;
  for (const BenchmarkRun& run : runs) {
    if (!Matches(run, name)) continue;
    const std::optional<double> number = NumberOrWhy(run, field, why);
    if (!number) return std::nullopt;
    largest = std::max(largest.value_or(*number), *number);
  }
  if (!largest) why = "no run " + std::string(name);
  return largest;
}

/// The numbers that a scenario program's tests record of their time, in microseconds.
constexpr std::string_view kVirtualTime = "virtual_us", kWallTime = "wall_us";

/// The sum of `field` over every run that the names of `expression` stand for; none, with `why`
/// said, if a name matches no run or a run lacks the field.
std::optional<double> SumOfRuns(std::string_view expression, std::string_view field,
                                std::span<const BenchmarkRun> runs, std::string& why) {
  double sum = 0;
  for (std::string_view name : NamesOf(expression)) {
    bool found = false;
    for (const BenchmarkRun& run : runs) {
      if (!Matches(run, name)) continue;
      const std::optional<double> number = NumberOrWhy(run, field, why);
      if (!number) return std::nullopt;
      sum += *number;
      found = true;
    }
    if (!found) {
      why = "no run " + std::string(name);
      return std::nullopt;
    }
  }
  return sum;
}

/// "12.0 ms virtual in 3.50 ms" for the runs of a figure that reads their times; else empty.
std::string TimesOf(const FigureSource& source, std::span<const BenchmarkRun> runs) {
  const bool timed = source.field == kVirtualTime || source.field == kWallTime ||
                     source.per == kVirtualTime || source.per == kWallTime;
  std::string unused;
  const std::optional<double> virtual_us = SumOfRuns(source.run, kVirtualTime, runs, unused);
  const std::optional<double> wall_us = SumOfRuns(source.run, kWallTime, runs, unused);
  if (!timed || !virtual_us || !wall_us) return "";
  return Describe(*virtual_us, Unit::kMicroseconds) + " virtual in " +
         Describe(*wall_us, Unit::kMicroseconds);
}

}  // namespace

std::vector<BenchmarkRun> RunProgram(const std::filesystem::path& folder, std::string_view program,
                                     const std::string& filter, std::string& failure) {
  // The program's name, then any options of its own ("q6isp_core_scenario --arm64").
  std::vector<std::string> words;
  for (size_t at = 0; at < program.size();) {
    const size_t end = std::min(program.find(' ', at), program.size());
    words.emplace_back(program.substr(at, end - at));
    at = end + 1;
  }
  // Under callgrind, counting only while the test turns the count on.
  const bool profiled = words[0].starts_with(kProfiled);
  std::vector<std::string> functions;
  if (profiled) {
    for (std::string_view patterns = std::string_view(words[0]).substr(kProfiled.size());
         patterns.size() > 1;) {
      patterns.remove_prefix(1);  // The '=' or ';' before each pattern.
      const size_t end = std::min(patterns.find(';'), patterns.size());
      functions.emplace_back(patterns.substr(0, end));
      patterns.remove_prefix(end);
    }
    words.erase(words.begin());
  }
  const bool tests = IsScenarioProgram(program);
  const std::filesystem::path profile =
      std::filesystem::temp_directory_path() /
      ("q6isp-bench-" + words[0] + "." + std::to_string(getpid()) + ".callgrind");
  const base::ScopeExit remove_profile([&] { std::filesystem::remove(profile); });
  const std::filesystem::path report =
      std::filesystem::temp_directory_path() /
      ("q6isp-bench-" + words[0] + "." + std::to_string(getpid()) + ".json");
  const base::ScopeExit remove([&] { std::filesystem::remove(report); });
  const bool hostile = words[0].starts_with(kHostile);
  words[0] = ((hostile ? folder / kSanitizedPrograms : folder) / words[0]).lexically_normal();
  if (hostile) {
    words.insert(words.end(), {"--report", report.string()});
  } else if (tests) {
    words.insert(words.end(), {"--gtest_filter=" + filter, "--gtest_also_run_disabled_tests",
                               "--gtest_output=json:" + report.string()});
  } else {
    words.insert(words.end(), {"--benchmark_filter=" + filter, "--benchmark_out=" + report.string(),
                               "--benchmark_out_format=json"});
  }
  if (profiled) {
    const std::vector<std::string> callgrind = rig::CallgrindCommand(profile.string(), functions);
    words.insert(words.begin(), callgrind.begin(), callgrind.end());
  }
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  // The program's own table goes nowhere; what it says of trouble, to this program's.
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  const base::ScopeExit destroy([&] { posix_spawn_file_actions_destroy(&quiet); });
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);

  std::fprintf(stderr, "q6isp_bench: measuring with %.*s\n", static_cast<int>(program.size()),
               program.data());
  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, words[0].c_str(), &quiet, nullptr, arguments.data(), environ) != 0) {
    failure = "cannot start " + std::string(program);
    return {};
  }
  const bool exited = waitpid(child, &status, 0) == child && WIFEXITED(status);
  // A failed test still reports, with its failure; a failed benchmark program has crashed.
  if (!exited || (!tests && WEXITSTATUS(status) != 0)) {
    failure = std::string(program) + " failed";
    return {};
  }
  std::ifstream file(report);
  std::stringstream text;
  text << file.rdbuf();
  std::vector<BenchmarkRun> runs =
      tests ? ParseTestReport(text.str()) : ParseBenchmarkReport(text.str());
  if (runs.empty()) failure = std::string(program) + " gave no report";
  if (profiled && !runs.empty()) {
    const rig::ImageCost cost = rig::CostInProfile(profile.string(), kProfiledImage, kAllocator);
    for (BenchmarkRun& run : runs) {
      run.numbers["instructions"] = static_cast<double>(cost.instructions);
      run.numbers["allocator_calls"] = static_cast<double>(cost.calls);
    }
  }
  return runs;
}

Figure FigureOf(const FigureSource& source, std::span<const BenchmarkRun> runs) {
  Figure figure{.note = std::string(source.note)};
  if (const std::string times = TimesOf(source, runs); !times.empty())
    figure.note = figure.note.empty() ? times : times + "; " + figure.note;
  if (!source.per.empty()) {
    const std::optional<double> top = SumOfRuns(source.run, source.field, runs, figure.why);
    const std::optional<double> bottom =
        top ? SumOfRuns(source.run, source.per, runs, figure.why) : std::nullopt;
    if (!bottom) return figure;
    if (*bottom <= 0) {
      figure.why = std::string(source.per) + " is 0";
      return figure;
    }
    figure.value = *top / *bottom * source.scale;
    return figure;
  }
  const bool sum = source.run.contains('+'), least = source.run.contains('|');
  std::optional<double> combined;
  for (std::string_view name : NamesOf(source.run)) {
    const std::optional<double> number = NumberOfRuns(name, source.field, runs, figure.why);
    if (!number) return figure;
    combined = !combined ? *number
               : sum     ? *combined + *number
               : least   ? std::min(*combined, *number)
                         : std::max(*combined, *number);
  }
  double total = combined.value_or(0);
  for (std::string_view name : NamesOf(source.baseline)) {
    const std::optional<double> number = NumberOfRuns(name, source.field, runs, figure.why);
    if (!number) return figure;
    total -= *number;
  }
  figure.value = total * source.scale;
  return figure;
}

Figures MeasureFigures(const std::filesystem::path& folder, std::span<const FigureSource> sources) {
  std::vector<std::string_view> programs;
  for (const FigureSource& source : sources) {
    if (!source.program.empty() && std::ranges::find(programs, source.program) == programs.end())
      programs.push_back(source.program);
  }
  std::map<std::string_view, std::vector<BenchmarkRun>> reports;
  std::map<std::string_view, std::string> failures_by_key;
  for (std::string_view program : programs) {
    std::string failure;
    reports[program] = RunProgram(folder, program, FilterFor(program, sources), failure);
    if (failure.empty()) continue;
    // One failed run takes the program's report with it: run each of its sources alone, so that
    // only the failing one goes without its figure.
    std::map<std::string, std::string> tried;  // Each filter's failure, once run alone.
    for (const FigureSource& source : sources) {
      if (source.program != program) continue;
      const std::string filter = FilterFor(program, {&source, 1});
      if (!tried.contains(filter)) {
        std::vector<BenchmarkRun> runs = RunProgram(folder, program, filter, tried[filter]);
        reports[program].insert(reports[program].end(), runs.begin(), runs.end());
      }
      if (!tried[filter].empty()) failures_by_key[source.key] = tried[filter];
    }
  }

  Figures figures;
  for (const FigureSource& source : sources) {
    Figure& figure = figures[std::string(source.key)];
    if (source.program.empty()) {
      figure.why = source.note;
    } else if (failures_by_key.contains(source.key)) {
      figure.why = failures_by_key[source.key];
    } else {
      figure = FigureOf(source, reports[source.program]);
    }
  }
  return figures;
}

}  // namespace q6isp_bench
