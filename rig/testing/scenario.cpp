#include "rig/testing/scenario.h"

#include <cstdio>
#include <cstdlib>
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
  if (!GTEST_FLAG_GET(list_tests)) rig::FilterByCore();
  return RUN_ALL_TESTS();
}
