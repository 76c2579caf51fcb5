// A ring of fixed-size records over the caller's storage. One record of it always stays free. It
// takes no lock.
#pragma once

#include <cstdint>

#include "zizov/SPU/service/bytes.h"

class CircularBuffer {
 public:
  constexpr CircularBuffer() = default;
  /// What is left over after the last whole record is not used.
  constexpr CircularBuffer(spu::MutableBytes storage, uint32_t record_size)
      : storage_(record_size == 0 ? storage.first(0)
                                  : storage.first(storage.size() - storage.size() % record_size)),
        record_size_(record_size) {}

  /// Empties it; `reset` also zeroes the storage.
  void clear() { read_ = write_ = 0; }
  void reset();

  /// In records.
  uint32_t fill() const;
  bool empty() const { return read_ == write_; }
  size_t capacityBytes() const { return storage_.size(); }

  /// Where the record was stored. A full ring drops its oldest with `overwrite`, else answers null.
  std::byte* write(const void* record, bool overwrite);
  /// Takes the oldest record out. The ring must not be empty.
  void read(void* out);

  /// The oldest records, as many as lie in one piece.
  spu::Bytes oldestRun() const;
  /// Drops at most `fill()` records.
  void skip(uint32_t records);

 private:
  uint32_t Advance(uint32_t position, uint32_t records) const;

  spu::MutableBytes storage_;
  uint32_t record_size_ = 0;
  uint32_t write_ = 0;
  uint32_t read_ = 0;
};
