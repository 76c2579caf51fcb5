// One end of a host channel: a ring of slots that two processors pass back and forth.
//
// The only synchronisation between the processors is the ownership bit of a slot, which is written
// last. Within the image, the lock hooks serialise all operations on all channels.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "vrn/wire/channel.h"

namespace vrn {

/// What a slot carries. The address is a multiple of 4, and only its low 32 bits travel.
struct ChannelMessage {
  hal::Address address;
  uint32_t length = 0;
  uint32_t argument = 0;
};

/// Tells the other processor to look at its channels.
struct DoorBell {
  void (*ring)(void* argument) = nullptr;
  void* argument = nullptr;
};

/// What the channels need of their surroundings. A null hook is skipped.
struct IOProcessorHooks {
  void* (*allocate)(size_t count, size_t size) = nullptr;  ///< Zeroes what it gives.
  void (*free)(void* block) = nullptr;
  void (*lock)(void* context) = nullptr;
  void (*unlock)(void* context) = nullptr;
  void* lock_context = nullptr;
  void (*clean)(const void* start, size_t length) = nullptr;
  void (*invalidate)(const void* start, size_t length) = nullptr;
};

struct ChannelStats {
  uint32_t sent;
  uint32_t received;
  int32_t read_index;   ///< -1: nothing to read until this end has written.
  int32_t write_index;  ///< -1: nothing to write into until this end has read.
};

}  // namespace vrn

class IOProcessorChannel;

/// Replaces all hooks at once.
void IOProcessorInit(const vrn::IOProcessorHooks& hooks);

/// The lock hooks of the framework. Their context is a `uint32_t` that keeps the previous mask.
void ChannelInterruptLock(void* context);
void ChannelInterruptUnlock(void* context);

/// The cache hooks, for rings in cached memory.
void vrnCacheFlush(const void* start, size_t length);
void vrnCacheInvalidate(const void* start, size_t length);

/// `flags` are `wire::slot_flags`; an initiator initialises the slots. Null without memory.
[[nodiscard]] IOProcessorChannel* IOProcessorChannelCreate(
    uint32_t flags, std::span<vrn::wire::vrnIOPMessageEntry> slots, vrn::DoorBell doorbell);
void IOProcessorChannelDelete(IOProcessorChannel* channel);

/// Sends a request, or the answer to the oldest unanswered one. 0, or -1 without a slot.
int IOProcessorChannelSend(IOProcessorChannel* channel, const vrn::ChannelMessage& message);
[[nodiscard]] std::optional<vrn::ChannelMessage> IOProcessorChannelReceive(
    IOProcessorChannel* channel);

/// The same on a one-way channel, where receiving gives the slot back.
int IOProcessorChannelUnidirectionalSend(IOProcessorChannel* channel,
                                         const vrn::ChannelMessage& message);
[[nodiscard]] std::optional<vrn::ChannelMessage> IOProcessorChannelUnidirectionalReceive(
    IOProcessorChannel* channel);

[[nodiscard]] bool IOProcessorChannelMessageAvailable(const IOProcessorChannel* channel);
[[nodiscard]] vrn::ChannelStats IOProcessorChannelStats(const IOProcessorChannel* channel);

/// Rings the door-bell with nothing new to send. Answers 0.
int IOProcessorRingDoorbellAgain(IOProcessorChannel* channel);

/// Replaces the door-bell of an end that exists already.
void IOProcessorChannelDoorBellSet(IOProcessorChannel* channel, vrn::DoorBell doorbell);

/// Publishes what this processor wrote into channel memory, through the clean hook.
void IOProcessorClean(const void* start, size_t length);
