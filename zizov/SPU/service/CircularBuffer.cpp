/*
 * Copies records in at write_ and out at read_, byte offsets that move by whole records and wrap
 * at the end of the storage. Equal offsets mean an empty ring, so a write that would make them
 * equal either gives up or first drops the oldest record.
 */
#include "zizov/SPU/service/CircularBuffer.h"

#include <algorithm>
#include <cstring>

void CircularBuffer::reset() {
  std::ranges::fill(storage_, std::byte{0});
  clear();
}

uint32_t CircularBuffer::Advance(uint32_t position, uint32_t records) const {
  // The product is widened to 64 bits, so a large record count cannot overflow before the
  // remainder is taken.
  return static_cast<uint32_t>((position + uint64_t{records} * record_size_) % storage_.size());
}

uint32_t CircularBuffer::fill() const {
  if (record_size_ == 0 || storage_.empty()) return 0;
  // In 16 bytes of 4-byte records, write_ 4 and read_ 12 give 4 + 16 - 12 = 8 bytes, or 2 records.
  const uint64_t used = write_ >= read_ ? write_ - read_ : write_ + storage_.size() - read_;
  return static_cast<uint32_t>(used / record_size_);
}

std::byte* CircularBuffer::write(const void* record, bool overwrite) {
  if (storage_.empty()) return nullptr;
  const uint32_t next = Advance(write_, 1);
  if (next == read_) {
    if (!overwrite) return nullptr;
    read_ = Advance(read_, 1);
  }
  std::byte* const slot = storage_.data() + write_;
  std::memcpy(slot, record, record_size_);
  write_ = next;
  return slot;
}

void CircularBuffer::read(void* out) {
  std::memcpy(out, storage_.data() + read_, record_size_);
  read_ = Advance(read_, 1);
}

spu::Bytes CircularBuffer::oldestRun() const {
  // Once the records wrap, this run stops at the storage's end. After a skip over it, a second
  // call gives the rest.
  const uint32_t end = write_ >= read_ ? write_ : static_cast<uint32_t>(storage_.size());
  return spu::Bytes(storage_).subspan(read_, end - read_);
}

void CircularBuffer::skip(uint32_t records) { read_ = Advance(read_, std::min(records, fill())); }
