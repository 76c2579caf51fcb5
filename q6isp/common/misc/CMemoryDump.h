// The host-shared area into which parts of the image write diagnostic words for the host to read
// (each I2C master its completion count, say). Where there is none, `instance` is null and nothing
// is written. The layout of its words belongs to the parts that write them, which do so without a
// lock, some from interrupt context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/core/CObject.h"

class CMemoryDump : public CObject {
 public:
  static inline CMemoryDump* instance = nullptr;

  /// The area's shared-memory tag.
  static constexpr uint32_t kTag = 0x4D45'4D44;

  /// Over `area`, which outlives the object; the object becomes the instance.
  CMemoryDump(const char* name, CObject* parent, std::span<uint32_t> area);
  /// Over `size` bytes of shared memory, rounded up to the cache line and zeroed; the instance
  /// stays null when there is none to take.
  CMemoryDump(const char* name, CObject* parent, size_t size);
  ~CMemoryDump() override;

  /// The area, a line of four words a 16 bytes.
  int Info() const override;

  /// Word `index` of the area; an index past its end is dropped.
  void WordSet(size_t index, uint32_t value) {
    if (index < words_.size()) words_[index] = value;
  }
  uint32_t WordGet(size_t index) const { return index < words_.size() ? words_[index] : 0; }

 private:
  std::span<uint32_t> words_;
  /// What the object took of shared memory and gives back; 0 over a lent area.
  hal::Address shared_{0};
};
