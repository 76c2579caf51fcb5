// Which back-channel records the host still holds. Each record in flight owns one entry; its token
// (the entry's index and a sequence number) comes back with the host's acknowledgement and finds
// the entry.
// Free entries are taken in the order in which they came back. Only the client's task uses it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "vrn/core/CFifo.h"
#include "vrn/os/os.h"

class RPCEventMap {
 public:
  static constexpr uint16_t kSize = 527;
  /// The sequence number runs 0 to kLastSequence and starts again at 0.
  static constexpr uint16_t kLastSequence = 0xFFFE;
  static constexpr base::Field kTokenIndex{.shift = 0, .width = 16};
  static constexpr base::Field kTokenSequence{.shift = 16, .width = 16};

  struct Entry {
    uint16_t index;
    uint16_t cmdId;
    uint32_t token;
    os::Semaphore semaphore;  ///< 0 when nobody waits.
    uint64_t timeCode;
    uint32_t* result;  ///< File information: where the file's length goes.
    bool dirty;
  };

  RPCEventMap();

  /// The new entry's token; asserts when none is free.
  uint32_t Take(uint16_t cmdId, os::Semaphore semaphore, uint32_t* result);
  /// Frees the entry that the acknowledged record names, and answers what it held. A token or id
  /// that matches no record in flight is fatal.
  Entry Release(uint32_t token, uint16_t cmdId);

  size_t InUse() const { return free_.InUseGet(); }
  /// Reports each entry still in use; answers their number.
  size_t ReportDirty() const;

 private:
  Entry map_[kSize] = {};
  CIndexPool free_{kSize};
  uint16_t sequence_ = 0;
};
