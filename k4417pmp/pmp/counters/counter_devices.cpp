#include "k4417pmp/pmp/counters/counter_devices.h"

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "k4417pmp/pmp/counters/counters.h"

namespace k4417pmp {
namespace {

constexpr uint64_t kScaleWhenZero = 10000;
constexpr uint64_t kDefaultStride = 64;

struct Selector {
  uint32_t group;
  uint32_t index;
};
Selector Select(mrl_argument argument) {
  const uint32_t word = argument.number<uint32_t>();
  return {static_cast<uint32_t>(counter_argument::kGroup.in(word)),
          static_cast<uint32_t>(counter_argument::kIndex.in(word))};
}

/// Maps the window once; a device without an address has nothing to map.
MRL_status Initialise(mrl_device& device) {
  if (device.is_mapped() || !device.register_range().base) return MRL_ST_OK;
  return device.MapRegisters();
}

/// The 64-bit counter at `offset` read as two halves, the high half read until it holds still.
uint64_t ReadHalves(const mrl_device& device, uint64_t offset) {
  if (!device.is_mapped() || offset + 8 > device.register_range().size) return 0;
  return ReadCounterHalves(device.registers(), offset);
}

uint64_t Divide(uint64_t raw, int32_t divisor) {
  if (divisor > 0) return raw / static_cast<uint64_t>(divisor);
  return base::WrappingMultiply<uint64_t>(raw, static_cast<uint64_t>(-int64_t{divisor}));
}

/// Stores a kept value or a base so that a reader on another loop sees it whole and in order.
void Publish(uint64_t& slot, uint64_t value) {
  hal::MemoryBarrier();
  slot = value;
  hal::MemoryBarrier();
}

MRL_status Answer(mrl_argument out, uint64_t value) {
  auto* result = out.pointer<uint64_t>();
  if (result == nullptr) return MRL_ST_BAD_ARGUMENT;
  *result = value;
  return MRL_ST_OK;
}

/// Operations that these devices take without a step of their own.
MRL_status Idle(mrl_dev_operation operation) {
  const bool known = operation == MRL_DEV_STOP || operation == MRL_DEV_REINIT ||
                     operation == MRL_DEV_IDLE || operation == MRL_DEV_WAKE ||
                     operation == kCounterConfigure;
  return known ? MRL_ST_OK : MRL_ST_BAD_REQUEST;
}

}  // namespace

uint64_t ScaledCounter::Read() const {
  if (!is_mapped() || offset_ + 8 > register_range().size) return 0;
  const uint64_t value = registers().read64(offset_);
  if (scale_ > 0) return value / static_cast<uint64_t>(scale_);
  if (scale_ < 0) return base::WrappingMultiply<uint64_t>(value, -int64_t{scale_});
  return value / kScaleWhenZero;
}

MRL_status ScaledCounter::OnControl(mrl_dev_operation operation, mrl_argument, mrl_argument out) {
  if (operation == MRL_DEV_INIT) return Initialise(*this);
  if (operation == kCounterRead) return Answer(out, Read());
  return Idle(operation);
}

MRL_status SumCounter::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                 mrl_argument out) {
  if (operation == MRL_DEV_INIT) return Initialise(*this);
  if (operation != kCounterRead) return Idle(operation);
  const uint32_t index = Select(argument).index;
  if (index < kFirstIndex || index > kLastIndex) return MRL_ST_BAD_ARGUMENT;
  const uint64_t stride = layout_.stride != 0 ? layout_.stride : kDefaultStride;
  uint64_t sum = 0;
  for (uint64_t i = 0, offset = layout_.starts[index]; i < layout_.count; ++i, offset += stride)
    if (is_mapped() && offset + 8 <= register_range().size) sum += registers().read64(offset);
  return Answer(out, sum);
}

uint64_t ExtendedCounter::Value(uint32_t index) const {
  if (index >= layout_.count) return 0;
  return Divide(ReadHalves(*this, layout_.offsets[index]), layout_.divisor);
}

uint64_t ExtendedCounter::Read(uint32_t group, uint32_t index) const {
  if (index >= layout_.count) return 0;
  if (group == 1) return bases_[index];
  const KeepPolicy& p = layout_.policy;
  const bool without_base = p.persistent && !p.accumulate;
  return Value(index) + (without_base ? 0 : bases_[index]);
}

void ExtendedCounter::Save(uint32_t group, uint32_t index) {
  if (index >= layout_.count) return;
  const KeepPolicy& p = layout_.policy;
  if (group == 0 && !p.persistent) {
    const uint64_t value = Value(index);
    Publish(kept_, value);
    Publish(bases_[index], bases_[index] + value);
  } else if (group == 1 && p.persistent && p.accumulate) {
    Publish(kept_, Value(index));
  }
}

void ExtendedCounter::Restore(uint32_t group, uint32_t index) {
  if (index >= layout_.count) return;
  const KeepPolicy& p = layout_.policy;
  const uint64_t now = Value(index);
  if (group == 0 && !p.persistent) {
    // It kept counting through the sleep: what the save added to the base is counted twice.
    if (now >= kept_) Publish(bases_[index], bases_[index] - kept_);
  } else if (group == 1 && p.persistent && p.accumulate) {
    // It was reset: what it had counted goes into the base.
    if (now < kept_) Publish(bases_[index], bases_[index] + kept_);
  }
}

MRL_status ExtendedCounter::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                      mrl_argument out) {
  const Selector s = Select(argument);
  switch (operation) {
    case MRL_DEV_INIT:
      return Initialise(*this);
    case MRL_DEV_IDLE:
      Save(s.group, s.index);
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      Restore(s.group, s.index);
      return MRL_ST_OK;
    case kCounterRead:
      return Answer(out, Read(s.group, s.index));
    default:
      return Idle(operation);
  }
}

uint64_t PairedCounter::Value(uint32_t which) const {
  return Divide(ReadHalves(*this, layout_.offsets[which]), layout_.divisor);
}

uint64_t PairedCounter::Read(uint32_t group, uint32_t index) const {
  const uint32_t which = index & 1;
  switch (group) {
    case 0:
      return Value(which);
    case 1:
      return offsets_[which];
    case 2: {
      const uint64_t extra = layout_.persistent ? 0 : offsets_[0] + offsets_[1];
      return Value(0) + Value(1) + extra;
    }
    default:
      return 0;
  }
}

MRL_status PairedCounter::OnControl(mrl_dev_operation operation, mrl_argument argument,
                                    mrl_argument out) {
  switch (operation) {
    case MRL_DEV_INIT:
      return Initialise(*this);
    case MRL_DEV_IDLE:
      if (layout_.persistent) return MRL_ST_OK;
      for (uint32_t c = 0; c < 2; ++c) {
        const uint64_t value = Value(c);
        Publish(kept_[c], value);
        Publish(offsets_[c], offsets_[c] + value);
      }
      return MRL_ST_OK;
    case MRL_DEV_WAKE:
      if (layout_.persistent) return MRL_ST_OK;
      for (uint32_t c = 0; c < 2; ++c)
        if (Value(c) >= kept_[c]) Publish(offsets_[c], offsets_[c] - kept_[c]);
      return MRL_ST_OK;
    case kCounterRead: {
      const Selector s = Select(argument);
      return Answer(out, Read(s.group, s.index));
    }
    default:
      return Idle(operation);
  }
}

}  // namespace k4417pmp
