#include "rig/testing/scenario.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace rig {
namespace {

Options scenario_options;

bool TakeOption(std::string_view word) {
  constexpr std::string_view kSeed = "--seed=";
  if (word == "--arm64") {
    scenario_options.core_kind = CoreKind::kEmulated;
  } else if (word == "--log") {
    scenario_options.echo_log = true;
  } else if (word == "--gdb") {
    scenario_options.gdb = true;
  } else if (word.starts_with(kSeed)) {
    scenario_options.seed = std::strtoull(word.data() + kSeed.size(), nullptr, 0);
  } else {
    return false;
  }
  return true;
}

/// With a folder for logs, the boards of each test leave theirs in
/// <folder>/<program>.<suite>.<test>.<core>.log, the name that CTest gives the test ('/' as '_').
class LogFiles : public testing::EmptyTestEventListener {
 public:
  LogFiles(std::filesystem::path folder, std::string program)
      : folder_(std::move(folder)), program_(std::move(program)) {}

 private:
  void OnTestStart(const testing::TestInfo& test) override {
    const char* const core = scenario_options.core_kind == CoreKind::kNative ? "native" : "arm64";
    std::string name = program_ + "." + test.test_suite_name() + "." + test.name() + "." + core;
    std::ranges::replace(name, '/', '_');
    scenario_options.log_path = folder_ / (name + ".log");
    std::filesystem::remove(scenario_options.log_path);
  }
  void OnTestEnd(const testing::TestInfo&) override { scenario_options.log_path.clear(); }

  std::filesystem::path folder_;
  std::string program_;
};

void KeepLogsIn(const char* folder, const char* program) {
  std::filesystem::create_directories(folder);
  testing::UnitTest::GetInstance()->listeners().Append(
      new LogFiles(folder, std::filesystem::path(program).filename()));
}

/// Records each test's wall-clock time, from before its fixture is made to after it is gone, as
/// "wall_us": what a test costs whoever runs it, for the bench's times real time.
class WallTimes : public testing::EmptyTestEventListener {
 private:
  using Clock = std::chrono::steady_clock;
  void OnTestStart(const testing::TestInfo&) override { start_ = Clock::now(); }
  void OnTestEnd(const testing::TestInfo&) override {
    const auto wall = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
    testing::Test::RecordProperty("wall_us", std::to_string(wall.count()));
  }

  Clock::time_point start_;
};

/// Leaves out the tests that are meant for the other core.
void FilterByCore() {
  const bool native = scenario_options.core_kind == CoreKind::kNative;
  std::string filter = GTEST_FLAG_GET(filter);
  filter += filter.contains('-') ? ":" : "-";
  GTEST_FLAG_SET(filter, filter + (native ? "*Arm64Only*" : "*NativeOnly*"));
}

}  // namespace

const Options& ScenarioOptions() { return scenario_options; }

std::string FailureOf(base::FunctionRef<void()> action) {
  try {
    action();
  } catch (const Failure& failure) {
    return failure.what();
  }
  return "";
}

}  // namespace rig

int main(int argc, char** argv) {
  testing::InitGoogleMock(&argc, argv);
  if (const char* const seed = std::getenv("RIG_SEED"))
    rig::TakeOption(std::string("--seed=") + seed);
  for (const char* const word : std::span(argv + 1, argc - 1)) {
    if (rig::TakeOption(word)) continue;
    std::fprintf(stderr, "unknown option %s\n", word);
    return EXIT_FAILURE;
  }
  if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
  rig::FilterByCore();
  testing::UnitTest::GetInstance()->listeners().Append(new rig::WallTimes);
  if (const char* const folder = std::getenv("RIG_LOG_FOLDER")) rig::KeepLogsIn(folder, argv[0]);
  return RUN_ALL_TESTS();
}
