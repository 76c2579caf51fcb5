// What an exception pushes on the running stack. The vectors of the board support build it; the
// kernel builds one for each new task, and resumes a task through its frame's `link`.
#pragma once

#include <cstdint>

namespace rtxc {

struct ExceptionFrame {
  uint64_t link;  ///< The routine that unwinds this frame.
  uint64_t flags;
  uint64_t lr;
  uint64_t sp;  ///< Informative: the frame's own address minus 16.
  uint64_t esr;
  uint64_t far;
  uint64_t elr;
  uint64_t spsr;
  uint64_t x[30];
};
static_assert(sizeof(ExceptionFrame) == 38 * sizeof(uint64_t));

}  // namespace rtxc
