// The trace ring and its filter.
//
// Writers, in any context, claim slots by compare-and-swap and write a record's time last. The rest
// is for the endpoint work loop alone.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kernel/endpoints/trace.h"

namespace kernel {

class TraceRing {
 public:
  void Configure(const mrl_trace_config& config);
  void SetEarlyBuffer(std::span<mrl_trace_record> records) { early_records_ = records; }

  using Arguments = std::array<uint32_t, 4>;

  /// True when the ring now needs the host's attention. Inline: every trace event passes here, and
  /// most of them leave at a filter or a full ring.
  bool Record(uint32_t code, const Arguments& arguments) {
    ++writers_;
    bool attention = false;
    if (!paused_ && Passes(code)) {
      if (!records_.empty()) {
        // A full ring, which stays full while no host reads it, drops the event here.
        const uint32_t slot = write_;
        attention = enabled_ && (Next(slot) == read_ || Append(slot, code, arguments));
      } else if (!early_records_.empty()) {
        StoreEarly(code, arguments);
      }
    }
    --writers_;
    return attention;
  }

  /// Both wait for writers that are under way, so the memory that they replace can be unmapped. An
  /// empty span removes the ring, or lets everything pass.
  void SetRecords(std::span<mrl_trace_record> records);
  void SetFilter(std::span<const std::byte> filter);

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  void Reset();
  /// Frees the slots up to `read_index`. False for an index that is not among the written ones.
  bool Consume(uint64_t read_index);

  bool needs_attention() const;
  uint32_t entries() const { return entries_; }
  uint32_t write_index() const { return write_; }
  std::span<const mrl_trace_record> records() const { return records_; }

 private:
  class Pause;

  bool Passes(uint32_t code) const {
    if (filter_.empty()) return true;
    const unsigned bit = wire::trace::kCodeClass.in(code);
    return ((std::to_integer<unsigned>(filter_[bit / 8]) >> (bit % 8)) & 1) != 0;
  }
  /// Claims `slot`, or the next one that is free, and writes the record there. The caller has
  /// seen `slot` free; true when the ring then needs attention, or it was full.
  ///
  /// Both stay out of line even where the whole image is optimised at once, so that an event
  /// that is dropped, the common case, costs its caller no saved registers or stack frame.
  [[gnu::noinline]] bool Append(uint32_t slot, uint32_t code, Arguments arguments);
  [[gnu::noinline]] void StoreEarly(uint32_t code, Arguments arguments);
  uint32_t Next(uint32_t index) const { return index + 1 < entries_ ? index + 1 : 0; }
  uint32_t Distance(uint32_t from, uint32_t to) const {
    return to >= from ? to - from : to + entries_ - from;
  }
  /// Counts the slot that always stays free, so a full ring has one.
  uint32_t FreeSlots(uint32_t write_index) const { return entries_ - Distance(read_, write_index); }

  std::span<mrl_trace_record> records_;
  std::span<const std::byte> filter_;
  std::span<mrl_trace_record> early_records_;
  std::atomic<uint32_t> early_index_ = 0;
  uint32_t entries_ = 0;
  uint32_t threshold_ = 0;
  uint32_t overflow_code_ = 0;
  std::atomic<uint32_t> read_ = 0;
  std::atomic<uint32_t> write_ = 0;
  std::atomic<uint32_t> writers_ = 0;
  std::atomic<bool> enabled_ = false;
  std::atomic<bool> paused_ = false;
};

}  // namespace kernel
