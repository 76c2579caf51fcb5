// Advertisers that keep failing their sessions: seven strikes within 2 s block an address until
// 2 s after its first strike. The owner serialises the calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace zerith {

class ZerithBlockList {
 public:
  static constexpr size_t kEntries = 25;
  static constexpr uint16_t kStrikesToBlock = 7;
  static constexpr uint64_t kWindowUs = 2'000'000;

  /// False when the address is new and there is no room.
  [[nodiscard]] bool strike(uint64_t address, uint64_t now_us);
  /// Whether the address is blocked now; an entry past its window is released.
  bool blocked(uint64_t address, uint64_t now_us);
  void release(uint64_t address);
  void clear() { entries_ = {}; }

 private:
  struct Entry {
    uint64_t address = 0;
    uint64_t first_strike = 0;
    uint16_t strikes = 0;  ///< 0 for a free entry.
  };
  Entry* Find(uint64_t address);

  std::array<Entry, kEntries> entries_{};
};

}  // namespace zerith
