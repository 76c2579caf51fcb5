// The packed static defect table and its records: see static_defects.h.
#include "q6isp/drivers/SENSOR/static_defects.h"

#include <algorithm>

namespace sensor_kit {
namespace {

int32_t Fold(int32_t v) { return 2 * (v / 4) + (v & 1); }

uint32_t WordOf(uint16_t y, uint16_t x) {
  return uint32_t{y} << kDefectColumnBits | (x & ((1U << kDefectColumnBits) - 1));
}

/// The mode's unique positions as unmasked words sorted by (row, column), into `words`.
uint32_t SortedWords(const CDefectPositionList& list, const DefectWindow& window, uint32_t* words,
                     uint32_t capacity) {
  uint32_t count = 0;
  for (const DefectPosition& defect : list) {
    uint16_t y = 0;
    uint16_t x = 0;
    if (count == capacity || !MapDefect(window, defect.row, defect.column, &y, &x)) continue;
    words[count++] = WordOf(y, x);
  }
  std::sort(words, words + count, [](uint32_t a, uint32_t b) { return a < b; });
  return static_cast<uint32_t>(std::unique(words, words + count) - words);
}

}  // namespace

CPackedDefectBuffer::~CPackedDefectBuffer() { delete[] raw_; }

bool CPackedDefectBuffer::Allocate(uint32_t defects) {
  delete[] raw_;
  bytes_ = size_t{defects} * 4 + kDefectBufferAlignment;
  raw_ = new uint8_t[bytes_];
  if (raw_ == nullptr) {
    words_ = nullptr;
    capacityWords_ = 0;
    bytes_ = 0;
    return false;
  }
  const auto start = reinterpret_cast<uintptr_t>(raw_);
  const uintptr_t aligned = (start + kDefectBufferAlignment - 1) & ~(kDefectBufferAlignment - 1);
  words_ = reinterpret_cast<uint32_t*>(aligned);
  capacityWords_ = static_cast<uint32_t>((bytes_ - (aligned - start)) / 4);
  return true;
}

bool MapDefect(const DefectWindow& window, int32_t row, int32_t column, uint16_t* y, uint16_t* x) {
  int32_t my = row - window.originY;
  int32_t mx = column - window.originX;
  if (my < 0 || mx < 0) return false;
  if (window.foldY) my = Fold(my);
  if (window.foldX) mx = Fold(mx);
  my -= window.cropY;
  mx -= window.cropX;
  if (my < 0 || mx < 0 || my >= window.height || mx >= window.width) return false;
  *y = static_cast<uint16_t>(my);
  *x = static_cast<uint16_t>(mx);
  return true;
}

uint32_t PackStaticDefects(const CDefectPositionList& list, const DefectWindow& window,
                           CPackedDefectBuffer& buffer, sCImageSensorStaticDefecTableInfo* info) {
  uint32_t* words = buffer.Words();
  if (words == nullptr) return 0;
  // One word stays free for the marker.
  const uint32_t capacity = buffer.CapacityWords() - 1;
  const uint32_t count = SortedWords(list, window, words, capacity);
  const uint32_t* first =
      std::lower_bound(words, words + count, kDefectMarkerRow << kDefectColumnBits);
  const auto below = static_cast<uint32_t>(first - words);
  uint32_t total = count;
  if (below < count) {
    std::copy_backward(words + below, words + count, words + count + 1);
    words[below] = kDefectRowMarker;
    ++total;
    for (uint32_t i = below + 1; i < total; ++i) words[i] &= kDefectWordMask;
  }
  if (info != nullptr) {
    info->entries = words;
    info->bytes = uint64_t{total} * 4;
    info->count = total;
  }
  return total;
}

uint32_t StaticDefectRecords(const CDefectPositionList& list, const DefectWindow& window,
                             sCIspStaticDPCData* records, uint32_t capacity) {
  // The records reuse their own array as the word scratch: a word takes 4 of a record's 10 bytes,
  // so record i overlaps only words i and later, and the records are written from the last.
  static_assert(sizeof(sCIspStaticDPCData) >= sizeof(uint32_t));
  if (records == nullptr || capacity == 0) return 0;
  auto* words = reinterpret_cast<uint32_t*>(records);
  const uint32_t count = SortedWords(list, window, words, capacity);
  for (uint32_t i = count; i > 0; --i) {
    const uint32_t word = words[i - 1];
    records[i - 1] = {.column = static_cast<uint16_t>(word & ((1U << kDefectColumnBits) - 1)),
                      .row = static_cast<uint16_t>(word >> kDefectColumnBits),
                      .kind = 0,
                      .levels = {255, 255}};
  }
  return count;
}

uint32_t CountStaticDefects(const CDefectPositionList& list, const DefectWindow& window) {
  uint32_t count = 0;
  for (uint32_t i = 0; i < list.Count(); ++i) {
    uint16_t y = 0;
    uint16_t x = 0;
    if (!MapDefect(window, list[i].row, list[i].column, &y, &x)) continue;
    bool seen = false;
    for (uint32_t j = 0; j < i && !seen; ++j) {
      uint16_t py = 0;
      uint16_t px = 0;
      seen = MapDefect(window, list[j].row, list[j].column, &py, &px) && py == y && px == x;
    }
    count += seen ? 0 : 1;
  }
  return count;
}

}  // namespace sensor_kit
