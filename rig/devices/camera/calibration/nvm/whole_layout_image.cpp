#include "rig/devices/camera/calibration/nvm/whole_layout_image.h"

#include "rig/devices/camera/calibration/checksums.h"

namespace rig::camera::calibration {

WholeLayoutImage::WholeLayoutImage(uint8_t revision, uint8_t flag, uint8_t type) {
  Put8(0, flag);
  Put8(1, type);
  Put8(2, revision);
}

size_t WholeLayoutImage::Place(Entry entry, size_t offset, uint8_t revision) {
  Put16(entry, static_cast<uint16_t>(offset));
  Put8(offset, revision);
  return offset;
}

void WholeLayoutImage::PlaceBuildInfo(size_t offset, const WholeLayoutBuildInfo& info) {
  Place(kBuildInfo, offset, info.revision);
  Put8(offset + 2, info.project);
  Put8(offset + 3, info.version);
  Put8(offset + 4, info.plantByte);
  Put8(offset + 5, info.build);
  Put8(offset + 6, info.config);
  PutBytes(offset + 7, info.codes);
  const uint8_t tail[] = {info.ircf,     info.byte19,   info.byte20,       info.actuatorByte,
                          info.lensByte, info.driver,   info.tilvarSensor, info.aps,
                          info.flex,     info.stiffener};
  PutBytes(offset + 18, tail);
}

void WholeLayoutImage::PlaceColorAFCal(size_t offset, const WholeLayoutColorAFCal& block,
                                       Entry entry) {
  Place(entry, offset, block.revision);
  Put16(offset + 2, block.aRG);
  Put16(offset + 4, block.aBG);
  Put16(offset + 6, block.d50RG);
  Put16(offset + 8, block.d50BG);
  Put16(offset + 10, block.lowerLimit);
  Put16(offset + 12, block.upperLimit);
  Put16(offset + 16, block.lowerPeak);
  Put16(offset + 18, block.upperPeak);
}

void WholeLayoutImage::PlaceColorShading(size_t offset, uint8_t flagsAndRevision,
                                         std::span<const uint8_t, kShadingTableBytes> table) {
  Place(kColorShading, offset, flagsAndRevision);
  PutBytes(offset + 4, table);
  SealCrc8(offset, offset + 4 + kShadingTableBytes);
}

void WholeLayoutImage::PlaceFPDC(size_t offset, std::span<const uint32_t, 14> coefficients) {
  Place(kFPDC, offset, 1);
  for (size_t k = 0; k < coefficients.size(); ++k) Put32(offset + 2 + 4 * k, coefficients[k]);
  SealCrc8(offset, offset + 2 + 4 * coefficients.size());
}

void WholeLayoutImage::SetFirstDualEntry(FirstDualEntry entry, uint16_t offset) {
  Put16(kFirstDualHeaderOffset + entry, offset);
}

void WholeLayoutImage::PlaceDualHeader(size_t offset, uint8_t revision) {
  Place(kDualHeader, offset, revision);
  dualHeader_ = offset;
}

void WholeLayoutImage::PlaceDualHeaderAtFirst(uint8_t revision) {
  Put8(kFirstDualHeaderOffset, revision);
  dualHeader_ = kFirstDualHeaderOffset;
}

void WholeLayoutImage::SetDualEntry(DualEntry entry, uint16_t offset) {
  Put16(dualHeader_ + entry, offset);
}

void WholeLayoutImage::SealCrc8(size_t offset, size_t end) {
  Put8(offset + 1, Crc8D5(bytes().subspan(offset + 2, end - offset - 2)));
}

}  // namespace rig::camera::calibration
