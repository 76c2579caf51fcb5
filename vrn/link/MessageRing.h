// The record format of an inter-processor ring, free of door-bells and tasks.
//
// One side writes and the other reads, without a lock: each index has one writer. The peer may
// have stored anything in the ring, so each index and length is copied once and checked against the
// size that this side was given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "vrn/wire/ring.h"

namespace vrn {

/// What accompanies a payload. The words are 0 in a legacy ring.
struct RingMessage {
  uint32_t length = 0;
  uint32_t word0 = 0;
  uint32_t word2 = 0;
  wire::RingFormat format = wire::RingFormat::kCurrent;
};

enum class RingReadError : uint8_t {
  kEmpty,
  kTooLarge,  ///< The record did not fit the destination and was dropped.
  /// The header, an index or a length made no sense; nothing was read or moved.
  kCorrupt,
};

class MessageRing {
 public:
  /// A ring that refuses everything.
  MessageRing() = default;
  /// `memory` holds the header and the record area. Too little of it makes the ring unusable.
  explicit MessageRing(std::span<std::byte> memory);

  bool usable() const { return header_ != nullptr; }
  /// Whether the header makes sense for the memory this side was given: a data size that is a
  /// non-zero multiple of the record alignment and fits, and both indices aligned inside it.
  bool Sound() const { return usable() && IsSane(Snapshot()); }
  /// Whether nobody has written the header yet: all of it that is read is zero.
  bool Unwritten() const { return usable() && IsUnwritten(Snapshot()); }

  /// Writes the header of an empty ring. One of the two sides does this, once.
  void Initialize();

  /// False, with nothing published, when there is no room.
  [[nodiscard]] bool Write(std::span<const std::byte> payload, uint32_t word0, uint32_t word2);
  /// A header that nobody has written yet (all zero) reads as empty.
  [[nodiscard]] std::expected<RingMessage, RingReadError> Read(std::span<std::byte> destination);

  /// For the reader: drops all that is pending.
  void Discard();

  struct State {
    uint32_t data_size = 0;
    uint32_t version = 0;
    uint32_t read_index = 0;
    uint32_t write_index = 0;
  };
  /// The header as it is in memory now, unchecked.
  State Snapshot() const;

 private:
  struct Record {
    uint32_t offset;
    RingMessage message;
  };

  bool IsSane(const State& state) const;
  static bool IsUnwritten(const State& state) {
    return state.data_size == 0 && state.read_index == 0 && state.write_index == 0;
  }
  std::optional<uint32_t> Place(const State& state, const wire::RingRecordHeader& record);
  std::optional<Record> Locate(const State& state) const;
  std::optional<Record> RecordAt(uint32_t offset, uint32_t limit) const;
  void Publish(uint32_t& index, uint64_t value, uint32_t data_size);

  wire::RingHeader* header_ = nullptr;
  std::span<std::byte> data_;
};

}  // namespace vrn
