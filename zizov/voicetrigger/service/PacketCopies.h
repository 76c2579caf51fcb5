// Room for the packets that wait in the queue or are being processed. The audio service reuses
// its packet slots after four blocks while up to eight may wait here, so each is copied in.
//
// Callers hold the controller's lock.
#pragma once

#include <array>
#include <cstddef>
#include <span>

#include "zizov/voicetrigger/service/VelmoAOPVoiceTriggerMRLQueue.h"
#include "zizov/wire/voicetrigger.h"

namespace voicetrigger {

class PacketCopies {
 public:
  /// The header and 60 ms of samples.
  static constexpr size_t kCapacity = sizeof(spu::audio::AudioPacketHeader) + 1'920;

  /// A copy of `packet`, or empty when it is too long or every slot is taken.
  std::span<const std::byte> Copy(std::span<const std::byte> packet);
  /// Gives back the slot that holds `copy`.
  void Release(const std::byte* copy);

 private:
  struct Slot {
    alignas(8) std::array<std::byte, kCapacity> bytes;
    bool taken;
  };

  /// As many as the queue holds, and the one being processed.
  std::array<Slot, VelmoAOPVoiceTriggerMRLQueue::kDepth + 1> slots_{};
};

}  // namespace voicetrigger
