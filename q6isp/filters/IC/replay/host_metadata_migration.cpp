// The host-metadata migration table, step by step, and the layout move.
#include "q6isp/filters/IC/replay/host_metadata_migration.h"

#include <cstring>
#include <string_view>

#include "vrn/os/heap.h"

namespace q6isp::replay {
namespace {

// Sections by index.
constexpr uint32_t kInput = 0;
constexpr uint32_t kAE = 1;
constexpr uint32_t kExposure = 2;
constexpr uint32_t kAWB = 7;
constexpr uint32_t kSection9 = 9;
constexpr uint32_t kSection19 = 19;

// Section 0's fields.
constexpr size_t kSensorId = 0;
constexpr size_t kOutputWidth = 24;
constexpr size_t kOutputHeight = 26;
constexpr size_t kBinningKind = 43;
constexpr size_t kRawPixelBits = 45;
constexpr size_t kWord52 = 52;
constexpr size_t kSize56 = 56;
constexpr size_t kFwVersion = 96;
constexpr size_t kBlackLevel = 376;
constexpr size_t kCaptureMode = 400;
constexpr size_t kSensorCrop = 404;  ///< x, y, width, height, second width, second height.
constexpr size_t kWindow492 = 492;   ///< x, y, width, height.
constexpr size_t kSensorRect = 508;  ///< x, y, width, height.

constexpr uint16_t kReprocessMode = 5;
constexpr uint32_t kUnity = 256;
constexpr uint32_t kShadingMarker = 0xDEFF00;
constexpr uint32_t kFullScale = 0xFFFF;
constexpr const char* kOlderBuilds[] = {"D5AVE-14.64.00", "Q5ISP-14.63.03"};

// Places the crop at the origin and gives both size pairs the same width and height.
void SensorCropSet(HostRecord& r, uint16_t width, uint16_t height) {
  const uint16_t values[] = {0, 0, width, height, width, height};
  for (size_t i = 0; i < std::size(values); ++i) r.SetU16(kInput, kSensorCrop + 2 * i, values[i]);
}

bool OlderBuild(const HostRecord& r) {
  const uint32_t section = r.SectionOffset(kInput);
  // Offset 0 means the section is absent; without this test the text would be read from the
  // record's own header.
  if (section == 0) return false;
  for (const char* build : kOlderBuilds) {
    // The terminating zero is compared too, so a longer version text that merely starts with one
    // of these does not match.
    const size_t length = std::char_traits<char>::length(build) + 1;
    const auto text = r.Span(size_t{section} + kFwVersion, length);
    if (text && std::memcmp(text->data(), build, length) == 0) return true;
  }
  return false;
}

/// Step 14: the shading marker over the black level at 16 bits. The shift is 16 - bits: only
/// depths of 1 to 16 bits give one.
void ShadingMarker(HostRecord& r) {
  const uint8_t bits = r.U8(kInput, kRawPixelBits);
  if (bits < 1 || bits > 16) return;
  // At 10 bits a black level of 64 becomes 64 << 6 = 4,096, the divisor 61,439 and the stored
  // quotient 237. A missing section reads as 0 bits and has already returned.
  const uint32_t black = r.U32(kInput, kBlackLevel) << (16 - bits);
  const uint32_t divisor = kFullScale - black;
  r.SetU16(kAWB, 216, static_cast<uint16_t>(divisor == 0 ? 0 : kShadingMarker / divisor));
}

/// Step 17: the crops of builds before the sensor crop rectangle was kept.
void BinnedCrops(HostRecord& r) {
  // With binning, both crops and the size fields are rebuilt from the sensor rectangle's size, at
  // the origin.
  if (r.U8(kInput, kBinningKind) != 0) {
    const uint16_t width = r.U16(kInput, kSensorRect + 4);
    const uint16_t height = r.U16(kInput, kSensorRect + 6);
    SensorCropSet(r, width, height);
    const uint16_t window[] = {0, 0, width, height};
    for (size_t i = 0; i < 4; ++i) r.SetU16(kInput, kWindow492 + 2 * i, window[i]);
    r.SetU32(kInput, kWord52, 0);
    r.SetU16(kInput, kSize56, width);
    r.SetU16(kInput, kSize56 + 2, height);
    return;
  }
  // Without binning the crop's position is made relative to the sensor rectangle: x 108 in a
  // rectangle at 8 becomes 100. A second run would subtract again, so a record must pass through
  // here only once.
  r.SetU16(kInput, kSensorCrop,
           static_cast<uint16_t>(r.U16(kInput, kSensorCrop) - r.U16(kInput, kSensorRect)));
  r.SetU16(kInput, kSensorCrop + 2,
           static_cast<uint16_t>(r.U16(kInput, kSensorCrop + 2) - r.U16(kInput, kSensorRect + 2)));
}

}  // namespace

// Each step tests the version as first read, so an old record takes all the steps from its version
// on: version 290 skips those up to 282 and takes the later ones. Absent sections need no test,
// since reads from them give 0 and writes do nothing.
void HostMetadataUpdate(HostRecord& r) {
  const uint16_t v = r.Version();
  if (v <= 256) r.SetU16(kInput, kCaptureMode, kReprocessMode);
  if (v <= 29) r.SetU32(kExposure, 1700, kUnity);
  if (v <= 23) {
    for (size_t i = 0; i < 3; ++i) r.SetU16(kAWB, 134 + 2 * i, r.U16(kAWB, 88 + 2 * i));
  }
  if (v <= 29) r.SetU32(kAWB, 140, kUnity);
  if (v <= 30) r.SetU32(kAWB, 144, 0);
  if (v <= 258) SensorCropSet(r, r.U16(kInput, kOutputWidth), r.U16(kInput, kOutputHeight));
  if (v <= 259) r.SetU32(kAWB, 148, kUnity);
  if (v <= 263) {
    r.SetU16(kAWB, 152, r.U16(kExposure, 4));
    r.SetU16(kAWB, 154, r.U16(kExposure, 8));
  }
  if (v <= 282) r.SetU16(kSection9, 160, kUnity);
  if (v <= 290) r.SetU16(kAWB, 80, 0);
  if (v <= 294) {
    r.SetU16(kAE, 4130, 0);
    r.SetU16(kAE, 4132, 0);
    r.SetU16(kAE, 4134, r.U16(kAE, 4));
    r.SetU16(kAE, 4136, r.U16(kAE, 6));
  }
  // One 16-bit write sets two neighbouring bytes to 1.
  if (v <= 513) r.SetU16(kAE, 4138, 0x0101);
  if (v <= 773) {
    r.SetU32(kSection9, 176, r.U32(kExposure, 28));
    r.SetU32(kSection9, 180, r.U32(kExposure, 32));
  }
  if (v <= 782) ShadingMarker(r);
  if (r.Has(kSection19) && v <= 805) {
    const uint16_t w = r.U16(kSection19, 2);
    const uint16_t h = r.U16(kSection19, 4);
    // The last value is rounded down to a multiple of 64: for w = 64 and h = 48 the four are 0,
    // 67, 51 and 4,480, from 4,485.
    const uint16_t values[] = {0, static_cast<uint16_t>(w + 3), static_cast<uint16_t>(h + 3),
                               static_cast<uint16_t>((w * 66 + 261) & 0xFFC0)};
    for (size_t i = 0; i < 4; ++i) r.SetU16(kSection19, 35334 + 2 * i, values[i]);
  }
  const uint32_t sensor = r.U32(kInput, kSensorId);
  // Depends on the sensor alone and applies to records of every version.
  if (sensor == 583 || sensor == 567) r.SetU8(kAWB, 160, 0);
  // Version 1047 does not settle the question by itself, so the firmware text decides.
  if (v < 1047 || (v == 1047 && OlderBuild(r))) BinnedCrops(r);
  if (v <= 2076) {
    for (size_t i = 0; i < 4; ++i) r.SetU32(kAWB, 312 + 4 * i, 0);
  }
}

bool HostMetadataOffsetAdjust(HostRecord& record, size_t size, const FilterSections& filter) {
  if (size > record.Bytes().size()) return false;
  auto* scratch = static_cast<std::byte*>(_vrnMalloc(size));
  if (scratch == nullptr && size != 0) return false;
  // The move reads from a copy because a section's new place may cover another that has not been
  // moved yet.
  std::memcpy(scratch, record.Bytes().data(), size);
  // Spans only `size` bytes, so a section starting beyond them counts as absent.
  const HostRecord source(std::span<std::byte>(scratch, size));
  const uint32_t count = source.SectionCount();
  // The filter's table: its own sections and those the record brings, in index order.
  std::array<uint32_t, kSections> rows{};
  uint32_t running = sizeof(wire::sCIspMetaDataShared);
  for (uint32_t k = 0; k < kSections; ++k) {
    // The row stays 0, which marks the section as absent in the new table.
    if (!filter.present[k] && !(k < count && source.Has(k))) continue;
    rows[k] = running;
    // Rounds up to a multiple of 4, so a size of 10 takes 12 bytes.
    running += (filter.size[k] + 3) / 4 * 4;
  }
  for (uint32_t k = 0; k < count; ++k) {
    const uint32_t from = source.SectionOffset(k);
    // A section already in place needs no copy, and the other moves leave it alone because none
    // writes past its own row.
    if (from == 0 || from == rows[k]) continue;
    // The section runs to the next one the record has, or to its end.
    uint32_t end = static_cast<uint32_t>(size);
    // Offsets need not rise with the index, so the nearest higher one is searched for: with 1,000,
    // 3,000 and 2,000 the first section ends at 2,000.
    for (uint32_t j = 0; j < count; ++j) {
      const uint32_t other = source.SectionOffset(j);
      if (other > from && other < end) end = other;
    }
    // Capped at the filter's size, so a longer section cannot run into the next row.
    const size_t length = std::min<size_t>(end - from, filter.size[k]);
    if (const auto to = record.Span(rows[k], length))
      std::memcpy(to->data(), scratch + from, length);
  }
  _vrnFree(scratch);
  // The table is replaced only after all the moves, with the count covering every index and 0 for
  // absent sections.
  record.SectionCountSet(kSections);
  for (uint32_t k = 0; k < kSections; ++k) record.SectionOffsetSet(k, rows[k]);
  return true;
}

}  // namespace q6isp::replay
