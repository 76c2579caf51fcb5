// The sorted unique defect list: see defect_positions.h.
#include "q6isp/drivers/SENSOR/defect_positions.h"

#include <algorithm>

namespace sensor_kit {

CDefectPositionList::~CDefectPositionList() { delete[] positions_; }

bool CDefectPositionList::Allocate(uint32_t capacity) {
  delete[] positions_;
  positions_ = new DefectPosition[capacity];
  capacity_ = positions_ != nullptr ? capacity : 0;
  count_ = 0;
  return positions_ != nullptr;
}

bool CDefectPositionList::Add(uint16_t row, uint16_t column) {
  if (count_ >= capacity_) return false;
  for (const DefectPosition& kept : *this) {
    if (kept.row == row && kept.column == column) return false;
  }
  positions_[count_++] = {.row = row, .column = column};
  return true;
}

void CDefectPositionList::Sort() {
  std::sort(positions_, positions_ + count_, [](const DefectPosition& a, const DefectPosition& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
}

}  // namespace sensor_kit
