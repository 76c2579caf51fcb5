// What the image supplies to its task kernel: the object tables, the tick rate, and a look at a
// task's stack and state.
#pragma once

#include <cstddef>
#include <cstdint>

#include "rtxc/rtxc.h"

// Each takes its table from the framework heap, before rtxcinit(): 0, or -1 without memory.
int rtxc_mailbox_create(size_t count);
int rtxc_partition_create(size_t count);
int rtxc_queue_create(size_t count);
int rtxc_resource_create(size_t count);
int rtxc_semaphore_create(size_t count);
int rtxc_signal_create(size_t count);
int rtxc_task_create(size_t count);
int rtxc_timer_create(size_t count);

void rtxc_timer_ticks_per_second_set(uint32_t rate);
/// Rounds down. The product of rate and time must fit in 32 bits.
uint32_t rtxc_timer_convert_ms_to_ticks(uint32_t milliseconds);

/// How many bytes of its stack the task has ever used, in steps of 16.
size_t rtxc_task_stack_watermark(TASK task);
/// The rtxc::Status bits.
uint32_t rtxc_task_state(TASK task);
const void* rtxc_task_tcb(TASK task);

// The kernel keeps no event log, so its clocks are not kept.
inline void rtxc_logger_timestamp_register(uint64_t (*)()) {}
inline void rtxc_logger_timestamp_within_isr_register(uint64_t (*)()) {}
