// The host's device-control messages of ring 3, by type. Types outside 4 to 21 are skipped.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/power.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/work.h"
#include "kernel/arch/cache.h"
#include "kernel/core/lock.h"

namespace gpufw {
namespace {

using wire::DeviceControl;

// Copies the arguments out of the start of the raw entry. The load's result is dereferenced
// unchecked, so `Arguments` must fit in the entry's 40 bytes.
template <typename Arguments>
Arguments As(const std::byte (&entry)[40]) {
  return *base::Load<Arguments>(std::span<const std::byte>(entry));
}

void PostPower(uint32_t event) { orvThreads.power.Post(power_event::Bit(event)); }

// A request of zero grows nothing and is answered with 3; otherwise the queue is grown first and
// then answered with 2. Both steps run under the interrupt lock, so its other holders can't come
// between the growth and its answer. The inner scope drops the lock before the interrupt thread is
// posted.
void BufferGrow(const wire::BufferGrowArguments& arguments) {
  {
    kernel::LockGuard interrupts(orvLocks.interrupt);
    if (arguments.request != 0) {
      OrvPBGrow(arguments.queue, arguments.value);
      OrvPBAnswer(2);
    } else {
      OrvPBAnswer(3);
    }
  }
  orvThreads.interrupt.Post(interrupt_event::kBufferAnswer);
}

// Counts one dependency off the host's record and kicks the background thread only on the step
// from 1 to 0. A count of 2 becomes 1 and nothing is posted; the next release makes it 0 and posts
// the data master's kick.
void DependencyRelease(const wire::DependencyReleaseArguments& arguments) {
  auto* count = HostRecord<uint32_t>(arguments.record + wire::kDependencyCountOffset);
  OrvDependencyReleased();
  // `OrvDependencyReleased` has already run by here, so it also sees releases without a usable
  // record. A count already at 0 must stop here, as the decrement below would wrap it to
  // 0xFFFFFFFF.
  if (count == nullptr || *count == 0) return;
  if (--*count != 0) return;
  switch (arguments.data_master) {
    case 1:
      orvThreads.background.Post(background_event::kKick1);
      break;
    case 2:
      orvThreads.background.Post(background_event::kKick2);
      break;
    // Data master 0 and values above 2 share this kick.
    default:
      orvThreads.background.Post(background_event::kKick0);
  }
}

void ImmediatePowerDown(uint32_t value) {
  // The control record is updated before the power-up call, so the zero is already stored when
  // `orvPowerUp` runs.
  base::WriteOnce(orvHost.control->immediate_power_down, value);
  if (value == 0) orvPowerUp();
}

// Writes the same value to the context's flush word in every flush unit. The context isn't checked
// here; both callers compare it with `kContexts` first.
void FlushContext(uint32_t context, uint32_t value) {
  const Registers units = Window(wire::Window::kUnits);
  for (uint32_t unit = 0; unit < wire::unit_regs::kFlushUnits; ++unit)
    units.write32(wire::unit_regs::ContextFlushWord(context, unit), value);
}

// An address that doesn't resolve to a host record drops the reply silently.
void Reply(uint64_t address, uint32_t value) {
  if (auto* reply = HostRecord<uint32_t>(address)) base::WriteOnce(*reply, value);
}

/// The context table's use words. Contexts beyond it are refused.
struct ContextUse {
  uint32_t use = 0;
  uint32_t second = 0;
};
constexpr uint32_t kContexts = 64;
constinit ContextUse context_uses[kContexts];

// The message's value replaces the use word instead of adding to it. The flush happens only when
// it equals the second word: with that at 0, a value of 5 is just stored, while 0 flushes the
// context and clears its entry.
void ContextRelease(const wire::ContextArguments& arguments) {
  if (arguments.context < kContexts) {
    ContextUse& entry = context_uses[arguments.context];
    entry.use = arguments.value;
    if (entry.use == entry.second) {
      FlushContext(arguments.context, wire::unit_regs::kFlushOnRelease);
      entry = {};
    }
  }
  // Sent for a refused context too, and after any flush writes have been issued.
  Reply(arguments.reply, arguments.reply_value);
}

// Unlike a release, this flushes whatever the use words hold, then clears them.
void ContextFlush(const wire::ContextArguments& arguments) {
  if (arguments.context < kContexts) {
    FlushContext(arguments.context, wire::unit_regs::kFlushNow);
    context_uses[arguments.context] = {};
  }
  Reply(arguments.reply, arguments.reply_value);
}

void ReplaceSettings(const wire::ValueArguments& arguments) {
  orvSettings.replaceable_wide = arguments.wide;
  orvSettings.replaceable_narrow = arguments.narrow;
}

void SamplingMessage(DeviceControl type, const std::byte (&entry)[40]) {
  switch (type) {
    case DeviceControl::kSamplingBuffer: {
      const auto arguments = As<wire::SamplingBufferArguments>(entry);
      return orvSamplingBuffer(arguments.ring, arguments.ring_size, arguments.area,
                               arguments.area_size);
    }
    case DeviceControl::kSamplingMode: {
      const auto arguments = As<wire::SamplingModeArguments>(entry);
      return orvSamplingMode(arguments.interval_us, arguments.mode, arguments.tracking,
                             arguments.options);
    }
    case DeviceControl::kSamplingStart:
      return orvSamplingStart();
    case DeviceControl::kSamplingStop:
      return orvSamplingStop();
    case DeviceControl::kRegisterList:
      return orvRegisterListLoad();
    case DeviceControl::kCounterGroups: {
      const auto arguments = As<wire::CounterGroupArguments>(entry);
      return orvSamplingGroups(arguments.keep_running != 0, arguments.descriptors, arguments.count,
                               arguments.group_control, arguments.group_control_wide);
    }
    // Stands for `kSelectionLists`, the one remaining type the dispatcher sends here. A sampling
    // type added there needs its own case above, or it would end up here.
    default:
      return orvSamplingSelections();
  }
}

}  // namespace

void orvDeviceControl(const std::byte (&entry)[40]) {
  const auto type = static_cast<DeviceControl>(As<wire::GfxDeviceControlEntry>(entry).type.get());
  switch (type) {
    case DeviceControl::kSamplingBuffer:
    case DeviceControl::kSamplingMode:
    case DeviceControl::kSamplingStart:
    case DeviceControl::kSamplingStop:
    case DeviceControl::kRegisterList:
    case DeviceControl::kCounterGroups:
    case DeviceControl::kSelectionLists:
      return SamplingMessage(type, entry);
    case DeviceControl::kBufferGrow:
      return BufferGrow(As<wire::BufferGrowArguments>(entry));
    case DeviceControl::kDependencyRelease:
      return DependencyRelease(As<wire::DependencyReleaseArguments>(entry));
    case DeviceControl::kImmediatePowerDown:
      // Only the low 32 bits count: 0x100000000 becomes 0 and so powers up.
      return ImmediatePowerDown(As<wire::ValueArguments>(entry).wide & 0xFFFFFFFF);
    case DeviceControl::kPowerEvent12:
      return PostPower(power_event::kHost12);
    case DeviceControl::kPowerEvent13:
      return PostPower(power_event::kHost13);
    case DeviceControl::kContextRelease:
      return ContextRelease(As<wire::ContextArguments>(entry));
    case DeviceControl::kReplaceSettings:
      return ReplaceSettings(As<wire::ValueArguments>(entry));
    case DeviceControl::kCacheClean:
      // The whole cache, whatever its size: a walk over addresses would touch unmapped memory.
      return MRL_dcache_clean_invalidate_whole();
    case DeviceControl::kContextFlush:
      return ContextFlush(As<wire::ContextArguments>(entry));
    default:
      return;  // Types 18 and 19, and those outside 4 to 21.
  }
}

}  // namespace gpufw
