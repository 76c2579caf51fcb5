// The way into the kernel for a native image's interrupt vector.
#pragma once

namespace rtxc::port {

/// Calls `handler` with the running task's frame and resumes the frame that it answers.
void RunInterrupt(void* (*handler)(void* frame));

}  // namespace rtxc::port
