// Exceptions other than interrupts and directives. None is recoverable: the registered handler may
// report it, then the processor stops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "rtxc/exception_frame.h"

namespace bsp {
using ExceptionHandler = int (*)(int type, const rtxc::ExceptionFrame* frame);
}

/// Both make the processor use the image's vectors.
void BSP_init();
inline void BSP_remap() { BSP_init(); }

/// Answers the previous handler.
bsp::ExceptionHandler BSP_exception_register(bsp::ExceptionHandler handler);

/// Called by the vectors. Returns only when the handler answers non-zero.
extern "C" void CommonCExceptionHandler(int type, const rtxc::ExceptionFrame* frame);

/// Called by the vectors for an IRQ, with the interrupted task's frame. Answers the one to resume.
extern "C" void* irqc(void* frame);

/// The name of a frame's word; null past the last.
const char* ARM_GetContextString(size_t index);
const char* ARM_GetExceptionString(int type);

/// Fills `table` with the return addresses that lead here, but for the three of the exception
/// path, and answers their number. A broken chain of frames gives a short answer, never a fault.
size_t backtrace(std::span<uint64_t> table);

/// Where backtrace() accepts frames outside the image's RAM; anywhere while they are not set.
extern hal::Address _heapbot, _heaptop;
