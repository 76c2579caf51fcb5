#include "zizov/SPU/service/ResidencyChannel.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "kernel/endpoints/ioreport.h"
#include "zizov/SPU/service/spu.h"

void ResidencyChannel::reset() {
  std::ranges::fill(states_, Residency{});
  last_change_ = SPU_get_current_timestamp();
  if (current_ < states_.size()) ++states_[current_].entries;
}

void ResidencyChannel::setState(uint32_t state) {
  if (states_.empty() || state >= states_.size()) return;
  const base::Micros now = SPU_get_current_timestamp();
  states_[current_].microseconds += static_cast<uint32_t>((now - last_change_).count());
  last_change_ = now;
  if (state == current_) return;
  ++states_[state].entries;
  current_ = state;
}

void ResidencyChannel::setByValue(uint32_t value) {
  const uint32_t off = static_cast<uint32_t>(thresholds_.size());
  if (value == 0 || thresholds_.empty()) return setState(off);
  const auto found = std::ranges::find_if(thresholds_, [&](uint32_t t) { return t <= value; });
  setState(found != thresholds_.end() ? static_cast<uint32_t>(found - thresholds_.begin())
                                      : off - 1);
}

bool ResidencyChannel::Register(uint64_t id, const char* name, const char* group, size_t count,
                                uint32_t initial) {
  auto* states = new (std::nothrow) Residency[count]{};
  if (states == nullptr) return false;
  states_ = {states, count};
  current_ = initial;
  reset();
  const mrl_ioreport_descriptor descriptor{
      .id = id, .group = group, .subgroup = name, .value_count = static_cast<uint32_t>(count)};
  return MRL_ioreport_add_state_channel(
             descriptor,
             [](void* channel, uint32_t state, uint64_t* entries) {
               return static_cast<ResidencyChannel*>(channel)->Report(state, *entries);
             },
             this) == MRL_ST_OK;
}

bool ResidencyChannel::setUp(uint64_t id, const char* name, const char* group,
                             std::span<const char* const> states) {
  if (!Register(id, name, group, states.size(), 0)) return false;
  _mrl_ioreport_set_values_from_start(id, states);
  return true;
}

void ResidencyChannel::setUpByValue(uint64_t id, const char* name, const char* group,
                                    std::span<const uint32_t> thresholds) {
  auto* copy = new (std::nothrow) uint32_t[thresholds.size()];
  if (copy == nullptr) return;
  std::ranges::copy(thresholds, copy);
  thresholds_ = {copy, thresholds.size()};
  if (!Register(id, name, group, thresholds.size() + 1, static_cast<uint32_t>(thresholds.size()))) {
    delete[] copy;
    thresholds_ = {};
    return;
  }
  for (uint32_t index = 0; index < thresholds.size(); ++index) {
    char label[12];
    std::snprintf(label, sizeof label, "%d", static_cast<int>(thresholds[index]));
    _mrl_ioreport_set_value(id, index, label);
  }
  _mrl_ioreport_set_value(id, static_cast<uint32_t>(thresholds.size()), "off");
}

uint64_t ResidencyChannel::Report(uint32_t state, uint64_t& entries) {
  if (states_.empty()) SPU_assert_failed("dravelin", 59, state);
  setState(current_);
  if (state >= states_.size()) return 0;
  entries = states_[state].entries;
  return states_[state].microseconds;
}
