// The module's defective pixels as (row, column) pairs in sensor coordinates: unique, with a
// capacity fixed when the list is allocated (at module-information time, never per frame), and
// sorted by row, then column, once the module data has been read.
#pragma once

#include <cstdint>

namespace sensor_kit {

struct DefectPosition {
  uint16_t row;
  uint16_t column;
};
static_assert(sizeof(DefectPosition) == 4);

class CDefectPositionList {
 public:
  CDefectPositionList() = default;
  ~CDefectPositionList();
  CDefectPositionList(const CDefectPositionList&) = delete;
  CDefectPositionList& operator=(const CDefectPositionList&) = delete;

  /// Room for `capacity` pairs, emptied; false when the heap has none.
  [[nodiscard]] bool Allocate(uint32_t capacity);
  /// Appends the pair unless it is present already or the list is full; true when appended.
  bool Add(uint16_t row, uint16_t column);
  /// By row, then column.
  void Sort();

  uint32_t Count() const { return count_; }
  uint32_t Capacity() const { return capacity_; }
  const DefectPosition& operator[](uint32_t index) const { return positions_[index]; }
  const DefectPosition* begin() const { return positions_; }
  const DefectPosition* end() const { return positions_ + count_; }

 private:
  DefectPosition* positions_ = nullptr;
  uint32_t capacity_ = 0;
  uint32_t count_ = 0;
};

}  // namespace sensor_kit
