// Focus-pixel defect-correction coefficients (fourteen f32 words under a CRC-8) and the defects
// tagged under D50 light and in the dark.
#include <bit>
#include <cstring>

#include "q6isp/bases/crc8.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"

using nvm_block::U32At;

namespace {
constexpr size_t kCoefficients = 2;  ///< Fourteen words from here; the CRC covers them.
// Fourteen words of four bytes, so the CRC runs over bytes 2 to 57 of the block.
constexpr size_t kCoefficientBytes = 56;
// Each list starts right behind its count byte: the D50 list fills bytes 5 to 23 and the dark list
// bytes 27 to 45.
constexpr size_t kD50Count = 4, kD50List = 5, kDarkCount = 26, kDarkList = 27;
constexpr size_t kListBytes = 19;
}  // namespace

CObject* CNVMParserFPDCV1::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserFPDCV1(name, parent, block);
}
CObject* CNVMParserFPDC_H3V1::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserFPDC_H3V1(name, parent, block);
}

// Byte 0 (version) and byte 1 (stored CRC) lie outside the sum. pNVM must point at a block here;
// Info() tests that before it calls.
uint8_t CNVMParserFPDCV1::ComputedCrc() const {
  return ComputeCRC8(pNVM + kCoefficients, kCoefficientBytes, kCalibrationCrcPolynomial);
}

// Fills whichever outputs are given, yet returns 0 only when all three are. A CRC mismatch changes
// neither the return value nor the copy, so a caller has to look at crcGood itself.
uint32_t CNVMParserFPDCV1::GetCoeffs(uint32_t* version, uCIspFPDCCoeff* coefficients,
                                     uint32_t* crcGood) {
  const uint8_t crc = ComputedCrc();
  if (version != nullptr) *version = pNVM[0];
  if (crcGood != nullptr) *crcGood = crc == pNVM[1] ? 1 : 0;
  if (coefficients != nullptr) {
    // The words are copied as raw 32-bit patterns, with no float conversion; word 13 comes from
    // byte 54. Info() reads the same bytes as f32.
    for (size_t i = 0; i < 14; ++i) coefficients->words[i] = U32At(pNVM, kCoefficients + 4 * i);
  }
  return version != nullptr && coefficients != nullptr && crcGood != nullptr ? 0 : 1;
}

int CNVMParserFPDCV1::Info() const {
  int printed = InfoPrint("\n");
  if (pNVM == nullptr) return printed;
  printed += InfoPrint(InfoLabel(), static_cast<const void*>(pNVM), pNVM[0]);
  printed +=
      InfoPrint("  crc                 read 0x%02x expected 0x%02x\n", pNVM[1], ComputedCrc());
  // Position in this table picks the word: entries 0 to 9 label the coefficients, 10 to 13 the
  // residual errors.
  static constexpr const char* kLines[14] = {
      "  coeff01             %10.6f\n", "  coeff02             %10.6f\n",
      "  coeff03             %10.6f\n", "  coeff04             %10.6f\n",
      "  coeff05             %10.6f\n", "  coeff06             %10.6f\n",
      "  coeff07             %10.6f\n", "  coeff08             %10.6f\n",
      "  coeff09             %10.6f\n", "  coeff10             %10.6f\n",
      "  coeffResErr01       %10.6f\n", "  coeffResErr02       %10.6f\n",
      "  coeffResErr03       %10.6f\n", "  coeffResErr04       %10.6f\n"};
  for (size_t i = 0; i < 14; ++i) {
    printed +=
        InfoPrint(kLines[i], static_cast<double>(nvm_block::F32At(pNVM, kCoefficients + 4 * i)));
  }
  return printed;
}

CObject* CNVMParserMultiDPCTagging_H2V1::Create(const char* name, CObject* parent,
                                                const void* block) {
  // The log line reads the block's first byte, so block must not be null.
  CLogger::Print("%s pMultiDPCTagging = %p version = 0x%x\n", "CNVMParserMultiDPCTagging_H2V1",
                 block, static_cast<const uint8_t*>(block)[0]);
  return new CNVMParserMultiDPCTagging_H2V1(name, parent, block);
}

uint32_t CNVMParserMultiDPCTagging_H2V1::GetD50HermitDefectCount() { return pNVM[kD50Count]; }
uint32_t CNVMParserMultiDPCTagging_H2V1::GetDarkHermitDefectCount() { return pNVM[kDarkCount]; }

// Copies the full 19 bytes whatever the count says, so list needs room for 19, and the caller uses
// the count getter to know how many entries matter.
uint32_t CNVMParserMultiDPCTagging_H2V1::GetD50HermitDefecList(uint8_t* list) {
  std::memcpy(list, pNVM + kD50List, kListBytes);
  return 0;
}
uint32_t CNVMParserMultiDPCTagging_H2V1::GetDarkHermitDefecList(uint8_t* list) {
  std::memcpy(list, pNVM + kDarkList, kListBytes);
  return 0;
}

// A parser without a block prints -1 as its revision, which no stored byte can equal.
int CNVMParserMultiDPCTagging_H2V1::Info() const {
  return InfoPrint("\n") + InfoPrint("  pMultiDPCTagging       %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}
