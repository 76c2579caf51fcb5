// The hub's side of an inter-processor ring (vrn/wire/ring.h). A view either writes or reads, and
// its owner serialises the calls. A ring whose header or records make no sense stops the processor.
#pragma once

#include <cstdint>
#include <optional>

#include "zizov/SPU/service/HostRegion.h"
#include "zizov/wire/endpoint.h"

/// The words of a record beside its length.
struct iop_ringbuffer_words {
  uint32_t word2 = 0;
  uint32_t word3 = 0;
  uint32_t tag = 0;  ///< 0 is written as the hub's own.
};

struct iop_ringbuffer_record {
  spu::Bytes payload;  ///< In the ring itself, until the release.
  iop_ringbuffer_words words;
};

/// What the writer is told after each write.
struct iop_ringbuffer_progress {
  uint32_t old_write_index;
  uint32_t write_index;
  uint32_t read_index;
  uint32_t data_size;
  iop_ringbuffer_words words;

  bool was_empty() const { return old_write_index == read_index; }
  uint32_t fill() const { return (write_index + data_size - read_index) % data_size; }
};

struct iop_ringbuffer_operations {
  void* owner = nullptr;
  void (*notify)(void* owner, const iop_ringbuffer_progress& progress) = nullptr;
};

struct iop_ringbuffer {
  const spu::HostRegion* region = nullptr;  ///< Null until the view is initialised.
  size_t offset = 0;                        ///< Of the ring in its region.
  size_t size = 0;
  iop_ringbuffer_operations operations;
  uint32_t read_index = 0;  ///< Ahead of the header's, between a read and its release.

  explicit operator bool() const { return region != nullptr; }
};

/// Whether `size` bytes can hold a ring.
constexpr bool iop_ringbuffer_size_is_valid(uint64_t size) {
  return size > sizeof(vrn::wire::RingHeader) && size % vrn::wire::kRingRecordAlignment == 0;
}

/// `create` zeroes the area and writes the header; otherwise the peer has done so.
void iop_ringbuffer_init(iop_ringbuffer& view, const spu::HostRegion& region, size_t offset,
                         size_t size, iop_ringbuffer_operations operations = {}, bool create = true,
                         vrn::wire::RingFormat major = vrn::wire::RingFormat::kCurrent);
/// One record of up to 16 pieces. False when there is no room.
[[nodiscard]] bool iop_ringbuffer_write(iop_ringbuffer& view, spu::Pieces pieces,
                                        iop_ringbuffer_words words = {});
/// The next record; its room stays taken until the release.
std::optional<iop_ringbuffer_record> iop_ringbuffer_read(iop_ringbuffer& view);
void iop_ringbuffer_release(iop_ringbuffer& view);
/// Empties the ring.
void iop_ringbuffer_reset(iop_ringbuffer& view);
