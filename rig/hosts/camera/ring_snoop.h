// The rig's own reader of the inter-processor rings: it sees every record that a side publishes,
// with the board time, and consumes nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "rig/board/board.h"
#include "rig/board/timer.h"

namespace rig {

/// Reads what each side publishes on a set of rings in host memory, with a ring reader of its own
/// (192-byte header, 64-byte records, formats 7 and 6, wrap markers), from a cursor of its own:
/// it writes nothing into the rings. It looks whenever `Look` is called (the doorbells call it) and
/// at every `period` besides, so a record's time is when it was published, within the period when
/// no doorbell told of it.
class RingSnoop {
 public:
  using RingId = size_t;

  struct Record {
    Time at;
    RingId ring;
    uint16_t format;  ///< The header's high half: 7, or 6 for the older layout.
    uint32_t word0;   ///< Format 7 only, as word 2.
    uint32_t word2;
    std::vector<std::byte> payload;
  };

  explicit RingSnoop(Board& board, Duration period = std::chrono::microseconds(250));

  /// From now on, the ring whose header lies at `bytes` (the whole ring, header included). The
  /// cursor starts at the ring's write index: what was there before is not seen.
  RingId Watch(std::string name, std::span<std::byte> bytes);
  /// After the ring was laid out or reset afresh: the cursor goes back to 0 and reads what was
  /// published since.
  void Restart(RingId ring);
  /// Reads every ring's records published since the last look.
  void Look();

  const std::string& name(RingId ring) const { return rings_.at(ring).name; }
  const std::vector<Record>& records() const { return records_; }
  std::vector<const Record*> RecordsOf(RingId ring) const;
  /// Records whose layout made no sense (a zero length, a record past the write index); the
  /// cursor then jumps to the write index.
  unsigned errors() const { return errors_; }
  void Clear() { records_.clear(); }

 private:
  struct Watched {
    std::string name;
    std::span<std::byte> bytes;
    uint32_t cursor = 0;
  };
  void LookAt(RingId id, Watched& ring);

  Board& board_;
  Timer timer_;
  std::vector<Watched> rings_;
  std::vector<Record> records_;
  unsigned errors_ = 0;
};

}  // namespace rig
