#include "rig/bench/instructions.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

#include "base/scope_exit.h"
#include "rig/bench/profile_cost.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

/// `function`: only while inside it, or everything when empty.
void ProfileCopy(std::string_view benchmark, const std::string& profile,
                 std::string_view function) {
  const std::string functions[] = {std::string(function)};
  std::vector<std::string> words =
      CallgrindCommand(profile, std::span(functions, function.empty() ? 0 : 1));
  words.insert(words.end(),
               {std::filesystem::read_symlink("/proc/self/exe"),
                "--benchmark_filter=^" + std::string(benchmark) + "(/iterations:.*)?$"});
  std::vector<char*> arguments;
  for (std::string& word : words) arguments.push_back(word.data());
  arguments.push_back(nullptr);

  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  const base::ScopeExit destroy([&] { posix_spawn_file_actions_destroy(&quiet); });
  posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, STDOUT_FILENO, STDERR_FILENO);

  pid_t child = 0;
  int status = 0;
  if (posix_spawnp(&child, "valgrind", &quiet, nullptr, arguments.data(), environ) != 0 ||
      waitpid(child, &status, 0) != child || status != 0) {
    Fail("could not run %s under callgrind", std::string(benchmark).c_str());
  }
}

/// A profile lists "position cost" lines under "ob=" headings. The line after "calls=" is the cost
/// of a callee, which is also listed under its own object; a "cfn=" line names that callee.
ImageCost CostOf(const std::string& profile, const std::string& module, std::string_view callee) {
  std::ifstream lines(profile);
  ImageCost cost;
  bool in_module = false, counted = false;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("ob=")) {
      in_module = line.ends_with(module);
    } else if (line.starts_with("cfn=")) {
      counted = !callee.empty() && line.contains(callee);
    } else if (line.starts_with("calls=")) {
      // Only the module's own calls: the rig allocates as it likes.
      if (std::exchange(counted, false) && in_module) cost.calls += std::stoull(line.substr(6));
      std::getline(lines, line);
    } else if (in_module && line.find_first_of("0123456789+-*") == 0 && line.contains(' ')) {
      cost.instructions += std::stoull(line.substr(line.find(' ')));
    }
  }
  return cost;
}

}  // namespace

uint64_t CountInstructions(std::string_view benchmark, std::string_view image,
                           base::FunctionRef<void()> work) {
  return MeasureImage(benchmark, image, {}, work).instructions;
}

namespace {

ImageCost Measure(std::string_view benchmark, std::string_view image, std::string_view callee,
                  std::string_view function, base::FunctionRef<void()> work) {
  if (RUNNING_ON_VALGRIND) {
    CALLGRIND_START_INSTRUMENTATION;
    work();
    _exit(EXIT_SUCCESS);  // Callgrind writes its profile now.
  }
  work();

  const std::string profile =
      std::filesystem::temp_directory_path() / Format("rig-callgrind.%d", getpid());
  const base::ScopeExit remove([&] { std::filesystem::remove(profile); });
  ProfileCopy(benchmark, profile, function);
  const ImageCost cost = CostInProfile(profile, image, callee);
  if (cost.instructions == 0)
    Fail("callgrind saw no instructions of %s", std::string(image).c_str());
  return cost;
}

}  // namespace

ImageCost CostInProfile(const std::string& profile, std::string_view image,
                        std::string_view callee) {
  return CostOf(profile, "/" + std::string(image) + ".so", callee);
}

std::vector<std::string> CallgrindCommand(const std::string& profile,
                                          std::span<const std::string> functions) {
  std::vector<std::string> words = {"valgrind",
                                    "--quiet",
                                    "--tool=callgrind",
                                    "--instr-atstart=no",
                                    "--compress-strings=no",
                                    "--max-stackframe=1000000",
                                    "--callgrind-out-file=" + profile};
  if (!functions.empty()) words.push_back("--collect-atstart=no");
  for (const std::string& function : functions) words.push_back("--toggle-collect=" + function);
  return words;
}

ImageCost MeasureImage(std::string_view benchmark, std::string_view image, std::string_view callee,
                       base::FunctionRef<void()> work) {
  return Measure(benchmark, image, callee, {}, work);
}

uint64_t CountInstructionsIn(std::string_view benchmark, std::string_view image,
                             std::string_view function, base::FunctionRef<void()> work) {
  return Measure(benchmark, image, {}, function, work).instructions;
}

}  // namespace rig
