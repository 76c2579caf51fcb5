// Counts the instructions that a native image itself executes, without the rig's. Unlike a time,
// the figure is the same on every run and on a loaded machine.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/function_ref.h"

namespace rig {

/// Runs `work` and answers the instructions spent in the module of `image` meanwhile.
///
/// The count comes from a second copy of this program, run under callgrind with only the benchmark
/// named `benchmark` selected, so that benchmark must reach this call, its only one, in the same
/// state every time. Register it with Iterations(1).
uint64_t CountInstructions(std::string_view benchmark, std::string_view image,
                           base::FunctionRef<void()> work);

/// What `work` cost the module of `image`: its own instructions, and the calls that it made to
/// the functions whose names contain `callee` (a heap's allocator, say).
struct ImageCost {
  uint64_t instructions = 0;
  uint64_t calls = 0;
};
/// As CountInstructions, with the calls to `callee` counted too.
ImageCost MeasureImage(std::string_view benchmark, std::string_view image, std::string_view callee,
                       base::FunctionRef<void()> work);

/// As CountInstructions, but only the instructions spent while inside a function whose name
/// matches `function` (callgrind's pattern, `*` for any text), with what it calls in the module:
/// an interrupt handler's cost apart from the task that it interrupted, say.
uint64_t CountInstructionsIn(std::string_view benchmark, std::string_view image,
                             std::string_view function, base::FunctionRef<void()> work);

}  // namespace rig
