// The checks a host calibration passes before any engine reads it. The host's record is outside
// input: every grid must fit the profile planes and the hardware table areas, and every gain that
// any step reads (the profile rows at the row stride, the packed rows of the full-image table and
// of the resampling) must lie inside the bytes that were received.
#include <algorithm>
#include <cstring>

#include "q6isp/drivers/Algorithm/CLensShadingQ3.h"
#include "q6isp/drivers/Algorithm/lens_shading_records.h"

namespace q6isp {
namespace {

using wire::sLSCChannelDescriptor;
using wire::sLSCConfigureHead;

constexpr size_t kMinGrid = 2;

const char* CheckGrid(const sLSCChannelDescriptor& d, bool halfScale) {
  const size_t cols = d.gridCols;
  const size_t rows = d.gridRows;
  if (cols < kMinGrid || cols > wire::kLSCMaxCols) return "grid columns outside 2-72";
  if (rows < kMinGrid || rows > wire::kLSCMaxRows) return "grid rows outside 2-64";
  if (cols * rows > wire::kLSCMaxCells) return "grid above 4608 cells";
  // Two padded lines a grid row must fit one hardware table area.
  if (2 * size_t{CLensShadingQ3::LinePitch(static_cast<uint32_t>(cols))} * rows >
      wire::kLSCHardwareTableSize) {
    return "grid rows exceed the hardware table";
  }
  const size_t minSpacing = halfScale ? 2 : 1;
  if (d.gridSpacingX < minSpacing || d.gridSpacingY < minSpacing) return "grid spacing too small";
  return nullptr;
}

/// One past the last element that a channel's table is read or written at.
size_t TableEnd(const sLSCChannelDescriptor& d, const sLSCChannelDescriptor& packed) {
  const size_t strided = d.tableOffset + (size_t{d.gridRows} - 1) * d.rowStride / 2 + d.gridCols;
  const size_t packedRows = d.tableOffset + size_t{packed.gridRows} * packed.gridCols;
  const size_t resampled =
      d.tableOffset + (size_t{packed.gridRows} - 1) * d.gridCols + packed.gridCols;
  return std::max({strided, packedRows, resampled});
}

}  // namespace

const char* LscCalibration::Check(std::span<const std::byte> record, bool halfScale) {
  if (record.size() < sizeof(sLSCConfigureHead)) return "record shorter than its head";
  sLSCConfigureHead head;
  std::memcpy(&head, record.data(), sizeof(head));
  const size_t elements = (record.size() - sizeof(head)) / 2;
  for (const sLSCChannelDescriptor& d : head.channelDescr) {
    if (const char* reason = CheckGrid(d, halfScale)) return reason;
  }
  for (const sLSCChannelDescriptor& d : head.channelDescr) {
    const size_t end = TableEnd(d, head.channelDescr[0]);
    if (end > elements) return "table ends past the received record";
    if (end > CLensShading::kTableElements) return "table ends past the resampled tables";
  }
  return nullptr;
}

std::optional<LscCalibration> LscCalibration::From(std::span<const std::byte> record,
                                                   bool halfScale) {
  if (Check(record, halfScale) != nullptr) return std::nullopt;
  sLSCConfigureHead head;
  std::memcpy(&head, record.data(), sizeof(head));
  return LscCalibration(head, record.subspan(sizeof(head)));
}

std::optional<LscCalibration> LscCalibration::FlashFrom(std::span<const std::byte> record) {
  if (record.size() < sizeof(sLSCConfigureHead)) return std::nullopt;
  sLSCConfigureHead head;
  std::memcpy(&head, record.data(), sizeof(head));
  const sLSCChannelDescriptor& d = head.channelDescr[0];
  const size_t elements = (record.size() - sizeof(head)) / 2;
  if (CheckGrid(d, false) != nullptr || size_t{d.gridCols} * d.gridRows > elements) {
    return std::nullopt;
  }
  return LscCalibration(head, record.subspan(sizeof(head)));
}

uint16_t LscCalibration::Gain(size_t index) const {
  if (index >= TableElements()) return 0;
  uint16_t value;
  std::memcpy(&value, table_.data() + 2 * index, sizeof(value));
  return value;
}

}  // namespace q6isp
