// A framework image's command channel, as a hostile host uses it: each command record lies in one
// of a few host buffers, used in turn, and goes by reference on "IO"; its bytes, its slot, or both
// are bent, or the record is rewritten while the firmware may be reading it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "rig/board/board.h"
#include "rig/fuzz/mutator.h"
#include "rig/hosts/vrn/vrn_host.h"

namespace rig {

class CommandSender {
 public:
  enum class Bend { kNothing, kRecord, kSlot, kRewrite };

  /// `record_size`: the largest record. `zero_argument`: whether a slot's argument of 0 still gets
  /// its slot back; where it asks for no answer, the slot would stay the firmware's.
  CommandSender(VrnHost& host, uint32_t record_size, bool zero_argument);

  void Send(Mutator& m, std::vector<std::byte> record, Bend bend);
  /// Called with each slot as it goes to the firmware, and again, `rewritten`, once the record it
  /// was sent with has been rewritten. What the firmware takes is what then lies at the slot's
  /// address, for the slot's length: a bent slot can name bytes that the host never wrote as one
  /// record.
  using SlotObserver = std::function<void(const Slot& slot, bool rewritten)>;
  void OnSlot(SlotObserver observer) { on_slot_ = std::move(observer); }
  /// Mutations fall into the first bytes of a record, where most of its fields are; now and then
  /// it is cut short.
  static void MutateHead(Mutator& m, std::vector<std::byte>& record);

 private:
  /// More than the ring holds.
  static constexpr size_t kRecords = 32;

  Slot BentSlot(Mutator& m, Slot slot) const;

  VrnHost& host_;
  bool zero_argument_;
  std::array<uint32_t, kRecords> records_{};
  size_t next_ = 0;
  SlotObserver on_slot_;
};

/// The `length` bytes at `address` as the firmware may read them: in host memory, and no part of a
/// firmware heap's free space placed there, which the sanitized build poisons.
std::optional<std::span<const std::byte>> ReadableHostBytes(HostMemory& memory, uint32_t address,
                                                            size_t length);
/// The same where the board backs the host's window beyond `memory`, from its base up to `end`.
std::optional<std::span<const std::byte>> ReadableHostBytes(HostMemory& memory, uint64_t end,
                                                            uint32_t address, size_t length);
/// A framework image that the host told to power down or to suspend stops its processor and waits
/// for the power to go, or for a resume: a run that then waits for it has met that stop.
std::optional<std::string> PowerDownStop(std::string_view failure);
/// Fails the run as soon as the image says that it has stopped so, rather than let every later
/// message wait for an answer that cannot come.
void FailIfStopped(VrnHost& host);

}  // namespace rig
