// The static defect table of one sensor mode, as the front end takes it: 32-bit words holding
// the column in bits 0-12 and the row in bits 13-23, sorted by row and column, with one word
// 0xFFFFFF before the first row of 2048 or more (whose rows are then stored less 2048), in a
// buffer of count x 4 + 64 bytes whose start is aligned to 64 bytes. The same defects can be
// given as per-pixel records instead.
//
// A mode sees the sensor's defect list through a window: its origin is subtracted first (what
// falls below 0 is dropped), a binned direction then folds v to 2 x floor(v / 4) + (v odd), the
// crop is subtracted, and what lies outside width x height is dropped. Two defects that land on
// one position are emitted once.
#pragma once

#include <cstddef>
#include <cstdint>

#include "q6isp/bases/image_sensor_types.h"
#include "q6isp/drivers/SENSOR/defect_positions.h"

/// One defect of a per-pixel defect list: column, row, 0, 255, 255.
struct sCIspStaticDPCData {
  uint16_t column;
  uint16_t row;
  uint16_t kind;       ///< 0.
  uint16_t levels[2];  ///< 255, 255.
};
static_assert(sizeof(sCIspStaticDPCData) == 10 && offsetof(sCIspStaticDPCData, levels) == 6);

namespace sensor_kit {

inline constexpr uint32_t kDefectRowMarker = 0xFF'FFFF;
inline constexpr uint32_t kDefectMarkerRow = 2048;
inline constexpr uint32_t kDefectColumnBits = 13;
inline constexpr uint32_t kDefectWordMask = 0xFF'FFFF;
inline constexpr size_t kDefectBufferAlignment = 64;

/// The buffer handed to the front end: count x 4 + 64 bytes, used from its 64-byte aligned start.
class CPackedDefectBuffer {
 public:
  CPackedDefectBuffer() = default;
  ~CPackedDefectBuffer();
  CPackedDefectBuffer(const CPackedDefectBuffer&) = delete;
  CPackedDefectBuffer& operator=(const CPackedDefectBuffer&) = delete;

  /// Room for `defects` words and the marker; false when the heap has none.
  [[nodiscard]] bool Allocate(uint32_t defects);
  uint32_t* Words() const { return words_; }
  /// Words that fit from the aligned start: at least defects + 1.
  uint32_t CapacityWords() const { return capacityWords_; }
  size_t AllocatedBytes() const { return bytes_; }

 private:
  uint8_t* raw_ = nullptr;
  uint32_t* words_ = nullptr;
  uint32_t capacityWords_ = 0;
  size_t bytes_ = 0;
};

/// How one mode sees the defect list.
struct DefectWindow {
  int32_t originX = 0;  ///< Subtracted first.
  int32_t originY = 0;
  bool foldX = false;  ///< Binned horizontally.
  bool foldY = false;
  int32_t cropX = 0;  ///< Subtracted after the fold.
  int32_t cropY = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

/// The position of one defect in the mode; false when it falls outside.
[[nodiscard]] bool MapDefect(const DefectWindow& window, int32_t row, int32_t column, uint16_t* y,
                             uint16_t* x);

/// Fills `buffer` with the mode's packed table and `info` with its address, bytes and words (the
/// marker included). Answers the word count. The caller hands the table over with
/// WriteBackStaticDefects.
uint32_t PackStaticDefects(const CDefectPositionList& list, const DefectWindow& window,
                           CPackedDefectBuffer& buffer, sCImageSensorStaticDefecTableInfo* info);

/// Writes the table that `info` describes back from the data cache, for the front end to read.
void WriteBackStaticDefects(const sCImageSensorStaticDefecTableInfo& info);

/// The mode's defects as records sorted by (row, column), at most `capacity`; answers the count.
uint32_t StaticDefectRecords(const CDefectPositionList& list, const DefectWindow& window,
                             sCIspStaticDPCData* records, uint32_t capacity);

/// What a driver's StaticDefectTableGet answers for a mode it reports defects for: the packed
/// table (written back) when `info` is given, the records when `data` is; `count` the words of
/// the table, else the records, else what either would hold.
void StaticDefectsOfMode(const CDefectPositionList& list, const DefectWindow& window,
                         CPackedDefectBuffer& buffer, sCImageSensorStaticDefecTableInfo* info,
                         unsigned int* count, sCIspStaticDPCData* data);

/// The mode's defects without writing any: what the two above would count (the marker aside).
uint32_t CountStaticDefects(const CDefectPositionList& list, const DefectWindow& window);

}  // namespace sensor_kit
