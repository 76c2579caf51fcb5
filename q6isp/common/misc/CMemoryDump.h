// The host-shared area into which parts of the image write diagnostic words for the host to read
// (each I2C master its completion count, say). Where there is none, `instance` is null and nothing
// is written. The layout of its words belongs to the parts that write them, which do so without a
// lock, some from interrupt context.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "vrn/core/CObject.h"

class CMemoryDump : public CObject {
 public:
  static inline CMemoryDump* instance = nullptr;

  /// Over `area`, which outlives the object; the object becomes the instance.
  CMemoryDump(const char* name, CObject* parent, std::span<uint32_t> area);
  ~CMemoryDump() override;

  /// Word `index` of the area; an index past its end is dropped.
  void WordSet(size_t index, uint32_t value) {
    if (index < words_.size()) words_[index] = value;
  }
  uint32_t WordGet(size_t index) const { return index < words_.size() ? words_[index] : 0; }

 private:
  std::span<uint32_t> words_;
};
