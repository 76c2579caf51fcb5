// Where the encoder's pure logic prints, so that it needs no framework.
#pragma once

#include <cstdarg>

namespace cendro {

class Trace {
 public:
  using VPrint = int (*)(const char* format, va_list arguments);
  using TaskId = int (*)();

  /// Prints nothing.
  constexpr Trace() = default;
  constexpr explicit Trace(VPrint print, TaskId task_id = nullptr)
      : print_(print), task_id_(task_id) {}

  [[gnu::format(printf, 2, 3)]] void operator()(const char* format, ...) const {
    if (!print_) return;
    va_list arguments;
    va_start(arguments, format);
    print_(format, arguments);
    va_end(arguments);
  }

  /// The calling task, for the lines that name it.
  int task_id() const { return print_ && task_id_ ? task_id_() : 0; }

 private:
  VPrint print_ = nullptr;
  TaskId task_id_ = nullptr;
};

}  // namespace cendro
