// The two ring protocols of the host channels.
//
// Request and response: both ends walk the ring in the same order, and an answer goes into its
// request's slot. The indices alone say which slots an end may write.
// One-way: the sender only writes, the receiver only reads and gives slots back.
#include "vrn/link/IOProcessorChannel.h"

#include <new>

#include "base/bits.h"
#include "base/wire.h"
#include "hal/cache.h"
#include "hal/cpu.h"
#include "vrn/os/os.h"

namespace wire = vrn::wire;
using vrn::ChannelMessage;
using vrn::ChannelStats;
using vrn::DoorBell;
using vrn::IOProcessorHooks;

namespace {

constinit IOProcessorHooks hooks;

class [[nodiscard]] ChannelLock {
 public:
  ChannelLock() {
    if (hooks.lock) hooks.lock(hooks.lock_context);
  }
  ChannelLock(const ChannelLock&) = delete;
  ~ChannelLock() {
    if (hooks.unlock) hooks.unlock(hooks.lock_context);
  }
};

}  // namespace

/// Its callers hold the lock, but for `Ring`.
class IOProcessorChannel {
 public:
  IOProcessorChannel(uint32_t flags, std::span<wire::vrnIOPMessageEntry> slots, DoorBell doorbell)
      : doorbell_(doorbell), flags_(flags), slots_(slots) {
    if (!(flags & wire::slot_flags::kInitiator)) {
      read_ = 0;
      return;
    }
    write_ = 0;
    for (Slot& slot : slots_) {
      slot.address = flags;
      slot.length = 0;
      slot.argument = 0;
      IOProcessorClean(&slot, sizeof(slot));
    }
  }

  bool Send(const ChannelMessage& message) {
    if (write_ == kNone) return false;
    Fill(slots_[write_], message);
    if (read_ == kNone) read_ = write_;  // The answer arrives in this slot.
    write_ = NextUnless(write_, read_);
    return true;
  }

  std::optional<ChannelMessage> Receive() {
    if (!HasMessage()) return std::nullopt;
    const ChannelMessage message = Take(slots_[read_]);
    if (write_ == kNone) write_ = read_;  // The answer goes into this slot.
    read_ = NextUnless(read_, write_);
    return message;
  }

  bool SendOneWay(const ChannelMessage& message) {
    if (!Owns(write_)) return false;
    Fill(slots_[write_], message);
    write_ = Next(write_);
    return true;
  }

  std::optional<ChannelMessage> ReceiveOneWay() {
    if (!HasMessage()) return std::nullopt;
    Slot& slot = slots_[read_];
    const ChannelMessage message = Take(slot);
    base::WriteOnce(slot.address, HandOverFlags());
    IOProcessorClean(&slot, sizeof(slot));
    read_ = Next(read_);
    return message;
  }

  bool HasMessage() const { return Owns(read_); }
  ChannelStats Stats() const { return {sent_, received_, read_, write_}; }
  void set_doorbell(DoorBell doorbell) { doorbell_ = doorbell; }

  void Ring() const {
    if (doorbell_.ring) doorbell_.ring(doorbell_.argument);
  }

 private:
  using Slot = wire::vrnIOPMessageEntry;
  static constexpr int32_t kNone = -1;

  uint32_t HandOverFlags() const { return flags_ ^ wire::slot_flags::kInitiator; }

  int32_t Next(int32_t index) const { return index + 1 == std::ssize(slots_) ? 0 : index + 1; }
  int32_t NextUnless(int32_t index, int32_t limit) const {
    return Next(index) == limit ? kNone : Next(index);
  }

  bool Owns(int32_t index) const {
    if (index == kNone) return false;
    const Slot& slot = slots_[index];
    if (hooks.invalidate) hooks.invalidate(&slot, sizeof(slot));
    return ((base::ReadOnce(slot.address) ^ flags_) & wire::slot_flags::kInitiator) == 0;
  }

  void Fill(Slot& slot, const ChannelMessage& message) {
    slot.length = message.length;
    slot.argument = message.argument;
    hal::MemoryBarrier();
    base::WriteOnce(slot.address, HandOverFlags() | base::Low32(message.address.value()));
    hal::DataBarrier();
    IOProcessorClean(&slot, sizeof(slot));
    ++sent_;
  }

  ChannelMessage Take(const Slot& slot) {
    hal::MemoryBarrier();  // The words are read only after the ownership bit.
    ++received_;
    return {.address = hal::Address(base::ReadOnce(slot.address) & ~wire::slot_flags::kAll),
            .length = base::ReadOnce(slot.length),
            .argument = base::ReadOnce(slot.argument)};
  }

  DoorBell doorbell_;
  const uint32_t flags_;
  const std::span<Slot> slots_;
  int32_t read_ = kNone;
  int32_t write_ = kNone;
  uint32_t received_ = 0;
  uint32_t sent_ = 0;
};

void IOProcessorInit(const IOProcessorHooks& new_hooks) { hooks = new_hooks; }

void IOProcessorClean(const void* start, size_t length) {
  if (hooks.clean) hooks.clean(start, length);
}

void ChannelInterruptLock(void* context) {
  const bool were_enabled = os::MaskInterrupts();
  *static_cast<uint32_t*>(context) = were_enabled;
}

void ChannelInterruptUnlock(void* context) {
  os::RestoreInterrupts(*static_cast<uint32_t*>(context) != 0);
}

void vrnCacheFlush(const void* start, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kClean, start, length);
}

void vrnCacheInvalidate(const void* start, size_t length) {
  hal::MaintainDataCache(hal::CacheOperation::kInvalidate, start, length);
}

IOProcessorChannel* IOProcessorChannelCreate(uint32_t flags,
                                             std::span<wire::vrnIOPMessageEntry> slots,
                                             DoorBell doorbell) {
  void* const memory = hooks.allocate ? hooks.allocate(1, sizeof(IOProcessorChannel)) : nullptr;
  return memory ? new (memory) IOProcessorChannel(flags, slots, doorbell) : nullptr;
}

void IOProcessorChannelDelete(IOProcessorChannel* channel) {
  if (hooks.free) hooks.free(channel);
}

int IOProcessorChannelSend(IOProcessorChannel* channel, const ChannelMessage& message) {
  if (const ChannelLock lock; !channel->Send(message)) return -1;
  channel->Ring();
  return 0;
}

std::optional<ChannelMessage> IOProcessorChannelReceive(IOProcessorChannel* channel) {
  const ChannelLock lock;
  return channel->Receive();
}

int IOProcessorChannelUnidirectionalSend(IOProcessorChannel* channel,
                                         const ChannelMessage& message) {
  if (const ChannelLock lock; !channel->SendOneWay(message)) return -1;
  channel->Ring();
  return 0;
}

std::optional<ChannelMessage> IOProcessorChannelUnidirectionalReceive(IOProcessorChannel* channel) {
  const ChannelLock lock;
  return channel->ReceiveOneWay();
}

bool IOProcessorChannelMessageAvailable(const IOProcessorChannel* channel) {
  const ChannelLock lock;
  return channel->HasMessage();
}

ChannelStats IOProcessorChannelStats(const IOProcessorChannel* channel) {
  const ChannelLock lock;
  return channel->Stats();
}

int IOProcessorRingDoorbellAgain(IOProcessorChannel* channel) {
  channel->Ring();
  return 0;
}

void IOProcessorChannelDoorBellSet(IOProcessorChannel* channel, DoorBell doorbell) {
  const ChannelLock lock;
  channel->set_doorbell(doorbell);
}
