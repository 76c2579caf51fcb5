// I/O reporting: counters and residencies that the host reads from a shared buffer.
//
// Channels last as long as the buffer, which the host supplies anew at each power-up from a cold
// state: add them from a power callback. Adding blocks until the host has seen the channel. The
// callbacks run on the endpoint work loop whenever the host asks for fresh values.
#pragma once

#include <cstdint>
#include <span>

#include "kernel/status.h"

struct mrl_ioreport_descriptor {
  uint64_t id;
  const char* group = nullptr;  ///< Both names are cut to 16 characters.
  const char* subgroup = nullptr;
  uint32_t attributes = 0;
  uint64_t unit = 0;
  uint32_t value_count = 1;  ///< States or elements.
};

using mrl_ioreport_simple_callback = uint64_t (*)(void* argument);
using mrl_ioreport_state_callback = uint64_t (*)(void* argument, uint32_t index,
                                                 uint64_t* second_value);
using mrl_ioreport_array_callback = uint64_t (*)(void* argument, uint32_t index);

/// Each answers `MRL_ST_NOT_READY` without a buffer and `MRL_ST_NO_MEMORY` when it is full.
MRL_status MRL_ioreport_add_simple_channel(const mrl_ioreport_descriptor& descriptor,
                                           mrl_ioreport_simple_callback callback, void* argument);
/// Needs at least two states.
MRL_status MRL_ioreport_add_state_channel(const mrl_ioreport_descriptor& descriptor,
                                          mrl_ioreport_state_callback callback, void* argument);
/// Needs at least one element.
MRL_status MRL_ioreport_add_array_channel(const mrl_ioreport_descriptor& descriptor,
                                          mrl_ioreport_array_callback callback, void* argument);

/// Names a channel's states or elements from `first_index` on, in up to eight characters each.
/// Names beyond the channel's end are ignored. May be called from a channel's callback.
MRL_status _mrl_ioreport_set_values(uint64_t channel_id, uint32_t first_index,
                                    std::span<const char* const> names);

inline MRL_status _mrl_ioreport_set_value(uint64_t channel_id, uint32_t index, const char* name) {
  return _mrl_ioreport_set_values(channel_id, index, {&name, 1});
}

inline MRL_status _mrl_ioreport_set_values_from_start(uint64_t channel_id,
                                                      std::span<const char* const> names) {
  return _mrl_ioreport_set_values(channel_id, 0, names);
}
