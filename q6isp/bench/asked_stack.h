// What a task asked for of the stack that the framework's task pool gave it.
#pragma once

#include <cstdint>

namespace q6isp_bench {

/// The pool gives six times what a task asks for, but for its own terminator, whose stack stays
/// as it stands (and is no multiple of six).
constexpr double AskedStack(uint64_t given) { return given % 6 == 0 ? given / 6.0 : given; }

}  // namespace q6isp_bench
