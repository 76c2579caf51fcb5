// A program that the rig runs beside itself. It never outlives the rig: the destructor kills it,
// and so does the kernel if the rig ends in any other way.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace rig::emulator {

class ChildProcess {
 public:
  struct Options {
    /// The program, looked up in PATH, and its arguments.
    std::vector<std::string> command;
    /// The child gets these descriptors as its numbers 3, 4 and so on.
    std::vector<int> descriptors;
    /// Whether it shares the terminal. If not, it reads no input and sees no Ctrl-C.
    bool interactive = false;
  };
  static constexpr int kFirstDescriptor = 3;

  explicit ChildProcess(const Options& options);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  /// Returns when the program has ended.
  void Wait() const;

  /// Processor time used so far, which does not grow while a loaded machine keeps it waiting.
  std::chrono::nanoseconds ProcessorTime() const;

 private:
  pid_t id_;
};

}  // namespace rig::emulator
