// Colour-shading blocks: the lens-shading table, with a CRC-8 in byte 1 when either of the two
// low bits of byte 0 is set. The table is copied only into a buffer that holds it.
#include <algorithm>
#include <cstring>

#include "q6isp/bases/crc8.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"

namespace {
constexpr uint8_t kChecksumFlags = 0x03;
constexpr size_t kTableStart = 4;
/// The checksum covers the two dimension bytes and the table.
constexpr size_t kChecksumStart = 2;

// Logs before constructing, straight from the block's first byte, which must therefore be
// readable. The headerRev1 argument affects only this log line; it has to match the flag the
// parser's constructor passes on, or the logged version will differ from VersionField.
template <typename Parser>
CObject* CreateShading(const char* format, const char* className, const char* name, CObject* parent,
                       const void* block, bool headerRev1) {
  const uint8_t first = static_cast<const uint8_t*>(block)[0];
  CLogger::Print(format, className, block, headerRev1 ? first >> 2 : (first >> 2) & 0x1F);
  return new Parser(name, parent, block);
}
constexpr char kCreated[] = "%s pColorShading = %p version = 0x%x\n";
}  // namespace

CNVMParserColorShading::CNVMParserColorShading(const char* name, CObject* parent, const void* block,
                                               bool headerRev1)
    : CNVMParserColorShadingBase(name, parent, block), headerRev1_(headerRev1) {}

// Header revision 1 uses the upper six bits of byte 0, later headers only bits 2 to 6. A first
// byte of 0x85 thus gives 0x21 under revision 1 and 0x01 otherwise.
uint8_t CNVMParserColorShading::VersionField() const {
  return headerRev1_ ? pNVM[0] >> 2 : (pNVM[0] >> 2) & 0x1F;
}

// The larger of the table's end and the checksum's end. With no extra bytes both are table size
// plus 4; extra bytes push the checksum's end past the table.
size_t CNVMParserColorShading::BlockLength() const {
  return std::max(kTableStart + TableSize(), kChecksumStart + TableSize() + 2 + ChecksumExtra());
}

// Returns 1 only when a checksum is present and matches. A result of 0 does not mean the buffer is
// untouched: a null or too small buffer gets nothing, but a table with no checksum, or with a
// wrong one, has already been copied.
uint32_t CNVMParserColorShading::GetLSC(uint8_t* table, size_t capacity) {
  const size_t size = TableSize();
  if (table == nullptr || size > capacity) return 0;
  std::memcpy(table, pNVM + kTableStart, size);
  if ((pNVM[0] & kChecksumFlags) == 0) return 0;
  // Starts after byte 1, which holds the expected CRC, and so leaves bytes 0 and 1 out of the sum.
  // ChecksumExtra bytes are summed too, though they are never copied to the caller.
  const uint8_t crc =
      ComputeCRC8(pNVM + kChecksumStart, size + 2 + ChecksumExtra(), kCalibrationCrcPolynomial);
  return crc == pNVM[1] ? 1 : 0;
}

uint32_t CNVMParserColorShading::GetLSCRevision(uint8_t* revision) {
  *revision = VersionField();
  // Only later headers log the revision; the value is stored for both kinds.
  if (!headerRev1_) CLogger::Print("%d,%s, 0x%x\n", __LINE__, "GetLSCRevision", *revision);
  return 0;
}

int CNVMParserColorShading::Info() const {
  return InfoPrint("\n") + InfoPrint("  pColorShading       %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] >> 2 : -1);
}

CNVMParserColorShadingV1::CNVMParserColorShadingV1(const char* name, CObject* parent,
                                                   const void* block)
    : CNVMParserColorShading(name, parent, block, true) {}
CNVMParserColorShadingV2::CNVMParserColorShadingV2(const char* name, CObject* parent,
                                                   const void* block)
    : CNVMParserColorShading(name, parent, block, true) {}
CNVMParserColorShading_H2V1::CNVMParserColorShading_H2V1(const char* name, CObject* parent,
                                                         const void* block)
    : CNVMParserColorShading(name, parent, block, false) {}
CNVMParserColorShading_H2V2::CNVMParserColorShading_H2V2(const char* name, CObject* parent,
                                                         const void* block)
    : CNVMParserColorShading(name, parent, block, false) {}

// Bytes 2 and 3 are the dimensions, with four bytes for each entry: 17 by 13 gives 884 bytes and,
// without extra checksum bytes, a block of 888. If either is 0 the table is empty and GetLSC
// copies nothing.
size_t CNVMParserColorShading_H2V2::TableSize() const { return size_t{pNVM[2]} * pNVM[3] * 4; }

// For build 80 of project 53 the checksum runs 640 bytes past the table. GetLSC and BlockLength
// both use this value, so the sum and the reported length stay in step.
size_t CNVMParserColorShading_H2V3::ChecksumExtra() const {
  CNVMParserBase* directory = Directory();
  return directory->GetBuildInfoCameraProject() == 53 && directory->GetBuildInfoCameraBuild() == 80
             ? 640
             : 0;
}

CObject* CNVMParserColorShadingV1::Create(const char* name, CObject* parent, const void* block) {
  return CreateShading<CNVMParserColorShadingV1>(kCreated, "CNVMParserColorShadingV1", name, parent,
                                                 block, true);
}
CObject* CNVMParserColorShadingV2::Create(const char* name, CObject* parent, const void* block) {
  // This format already contains the class name, so the argument that normally carries it supplies
  // the method name.
  return CreateShading<CNVMParserColorShadingV2>(
      "CNVMParserColorShadingV2::%s pColorShading = %p version = 0x%x\n", "Create", name, parent,
      block, true);
}
CObject* CNVMParserColorShading_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateShading<CNVMParserColorShading_H2V1>(kCreated, "CNVMParserColorShading_H2V1", name,
                                                    parent, block, false);
}
CObject* CNVMParserColorShading_H2V2::Create(const char* name, CObject* parent, const void* block) {
  return CreateShading<CNVMParserColorShading_H2V2>(kCreated, "CNVMParserColorShading_H2V2", name,
                                                    parent, block, false);
}
CObject* CNVMParserColorShading_H2V3::Create(const char* name, CObject* parent, const void* block) {
  return CreateShading<CNVMParserColorShading_H2V3>(kCreated, "CNVMParserColorShading_H2V3", name,
                                                    parent, block, false);
}
