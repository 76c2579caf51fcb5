// Reads the task pool's list of tasks, as its Info prints it, for scenarios that judge the stacks
// that the drivers' tasks asked for and used. The pool gives each task six times the bytes asked
// for; what the task used is the kernel's high-water mark of its stack, which only the emulated
// core keeps (a native task runs on a fiber's stack of its own).
#pragma once

#include <cstddef>
#include <optional>
#include <regex>
#include <string>

namespace task_stacks {

inline constexpr size_t kPoolScale = 6;

struct Task {
  int priority;
  size_t asked;  ///< Bytes: the pool's stack over its scale.
  size_t used;   ///< The high-water mark, bytes.
};

/// The last line of the task named `name` in `list`, if there is one.
inline std::optional<Task> Find(const std::string& list, const std::string& name) {
  const std::regex line("\\| *(-?[0-9]+) \\| 0x[0-9a-f]+ \\| \\S+ (\\S+) (\\S+) \\| " + name +
                        "\n");
  std::optional<Task> found;
  for (auto it = std::sregex_iterator(list.begin(), list.end(), line); it != std::sregex_iterator();
       ++it) {
    found = Task{.priority = std::stoi((*it)[1]),
                 .asked = std::stoul((*it)[2], nullptr, 0) / kPoolScale,
                 .used = std::stoul((*it)[3], nullptr, 0)};
  }
  return found;
}

/// Whether a quarter of the bytes asked for stayed untouched.
inline bool KeepsAQuarter(const Task& task) { return task.used * 4 <= task.asked * 3; }

}  // namespace task_stacks
