// The ring of the motion log: 512 words of records, each its argument words and then a header word
// (count << 24 | the format's 24-bit name). A record that would not fit before the end leaves pad
// words (count 0, the pad format) and starts again at word 0. It takes no lock: its owner does.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tz::log {

class TZLogRing {
 public:
  static constexpr uint32_t kWords = 512;
  static constexpr uint32_t kNameMask = 0xFFFFFF;

  TZLogRing() { clear(); }
  void clear();

  /// Threshold for levels 2 and up; 0 and 1 always pass.
  void setThreshold(int8_t threshold) { threshold_ = threshold; }
  int8_t threshold() const { return threshold_; }

  /// Room for `count` words (at most 255), or the scratch area when the level is filtered out.
  uint32_t* begin(size_t count, int level, uint32_t pad_name);
  /// False when the record was filtered out.
  bool commit(uint32_t name);

  uint32_t read() const { return read_; }
  uint32_t write() const { return write_; }
  bool overflowed() const { return overflow_; }
  uint32_t word(uint32_t index) const { return words_[index % kWords]; }
  /// The unread words in ring order, as up to two pieces.
  std::array<std::span<const uint32_t>, 2> unread() const;
  /// Everything unread is taken; the overflow flag clears.
  void discard() {
    read_ = write_;
    overflow_ = false;
  }

 private:
  std::array<uint32_t, kWords> words_;
  uint32_t write_ = 0, read_ = 0;
  bool overflow_ = false;
  bool dropped_ = false;
  int8_t threshold_ = 1;
  uint32_t header_ = 0;  ///< Index of the pending record's header word.
  std::array<uint32_t, 16> scratch_{};
};

}  // namespace tz::log
