// The IMX590 module's calibration image: its identity line and the bias-voltage (VBD)
// calibration record. Two layouts, told apart by byte 4 (above 63: the second). The image is
// read only within its length; a field beyond it reads as not programmed (0xFF bytes).
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "vrn/core/CLogger.h"

namespace {

/// The extent of the second layout: its last field ends at byte 15358.
constexpr size_t kCalibrationImageBytes = 15359;
constexpr uint8_t kUnprogrammed = 0xFF;
constexpr uint8_t kSecondLayoutAbove = 63;
constexpr uint8_t kOldCoefficientVersion = 20;
constexpr uint8_t kNewNvmVersion = 8;
constexpr uint16_t kDefaultVset = 512;
constexpr uint16_t kDefaultDie = 0x3B00;

}  // namespace

// Every field read of the image goes through this bounds check, so the offsets used further down
// need no check of their own. Without an image each byte reads as 0xFF.
uint8_t CImageSensorIMX590::CalByte(uint32_t offset) const {
  return externalNvm != nullptr && offset < externalNvmBytes ? externalNvm[offset] : kUnprogrammed;
}

// High byte first: 0x3B followed by 0x00 gives 0x3B00, and two unprogrammed bytes give 0xFFFF.
uint16_t CImageSensorIMX590::CalWordBE(uint32_t offset) const {
  return static_cast<uint16_t>(CalByte(offset) << 8 | CalByte(offset + 1));
}

uint32_t CImageSensorIMX590::CalWordLE(uint32_t offset) const {
  uint32_t word = 0;
  // Each byte is widened to 32 bits before its shift, so the top one can move up by 24 without
  // touching a sign bit.
  for (uint32_t i = 0; i < 4; ++i) word |= uint32_t{CalByte(offset + i)} << (8 * i);
  return word;
}

// Reinterprets the four bytes as an IEEE float; the copy avoids an aliasing or misaligned access,
// as the offsets are not multiples of four. Bytes 00 00 98 41 give 19.0, while four unprogrammed
// bytes give a NaN, which the range checks in TofCalDataGet have to catch.
float CImageSensorIMX590::CalFloat(uint32_t offset) const {
  const uint32_t bits = CalWordLE(offset);
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// The caller passes no length, so the image must hold the full extent of the second layout.
uint32_t CImageSensorIMX590::TofSetExternalNVM(void* nvm) {
  SetCalibrationImage(static_cast<const uint8_t*>(nvm), kCalibrationImageBytes);
  return 0;
}

// Keeps the pointer and not a copy: the image has to outlive its use here. A null image forces the
// length to zero.
void CImageSensorIMX590::SetCalibrationImage(const uint8_t* image, size_t bytes) {
  externalNvm = image;
  externalNvmBytes = image != nullptr ? bytes : 0;
  PrintIdentity();
}

void CImageSensorIMX590::PrintIdentity() const {
  if (IsES1()) {
    CLogger::Print("IMX590ES1 C%02X%02X EEPROM=%02X\n", CalByte(4), CalByte(5), CalByte(0));
    return;
  }
  // An unprogrammed byte 4 reads as 0xFF and so selects the second layout. The two lines differ in
  // where the CAL bytes lie and in their number, six here and five below.
  if (CalByte(4) > kSecondLayoutAbove) {
    CLogger::Print(
        "IMX590ES2 C%02X%02X EEPROM=%02X Proj=%02X,%02X,%02X Ven=%02X,%02X,%02X,%02X,%02X,%02X "
        "CAL=%02X,%02X,%02X,%02X,%02X,%02X\n",
        CalByte(4), CalByte(5), CalByte(0), CalByte(1), CalByte(2), CalByte(3), CalByte(8),
        CalByte(9), CalByte(7), CalByte(11), CalByte(12), CalByte(13), CalByte(2698), CalByte(2699),
        CalByte(2700), CalByte(2701), CalByte(2727), CalByte(2728));
    return;
  }
  CLogger::Print(
      "IMX590ES2 C%02X%02X EEPROM=%02X Proj=%02X,%02X,%02X Ven=%02X,%02X,%02X,%02X,%02X,%02X "
      "CAL=%02X,%02X,%02X,%02X,%02X\n",
      CalByte(4), CalByte(5), CalByte(0), CalByte(1), CalByte(2), CalByte(3), CalByte(8),
      CalByte(9), CalByte(7), CalByte(11), CalByte(12), CalByte(13), CalByte(382), CalByte(4777),
      CalByte(4776), CalByte(386), CalByte(4775));
}

// Fills the record from the fields that the silicon and the layout call for, then replaces
// implausible coefficients by defaults. It returns 1 only for a missing record or image; bad
// contents still return 0.
uint32_t CImageSensorIMX590::TofCalDataGet(sTofCalData* record) {
  if (record == nullptr || externalNvm == nullptr) return 1;
  std::memset(record, 0, sizeof *record);
  record->scale = 1.0F;
  // Only the low four bits count, so a byte of 0xA8 is version 8 and an unprogrammed one is
  // version 15.
  record->version = static_cast<uint8_t>(CalByte(0) & 0x0F);
  record->layout = CalByte(4);
  const bool secondLayout = record->layout > kSecondLayoutAbove;
  if (!IsES1()) {
    if (!secondLayout) {
      CLogger::Print("VBD coefficient version: %d\n", CalByte(382));
      for (uint32_t i = 0; i < 3; ++i) record->words[i] = CalWordLE(329 + 4 * i);
      record->calibrationByte = CalByte(341);
      record->p0 = CalFloat(342);
      record->p1 = CalFloat(346);
      record->p2 = CalFloat(350);
    } else {
      const uint8_t coefficientVersion = CalByte(2698);
      CLogger::Print("VBD coefficient version: %d\n", coefficientVersion);
      record->p0 = CalFloat(2686);
      record->p1 = CalFloat(2690);
      record->p2 = CalFloat(2694);
      record->calibrationByte = kUnprogrammed;
      // The offset goes in before the range check, which therefore judges the corrected value:
      // 18.9 becomes 19.5 and passes. An unprogrammed version reads as 255 and gets no offset.
      if (coefficientVersion <= kOldCoefficientVersion) {
        CLogger::Print("Bad VBD coefficient version! Applying 0.6v offset...\n");
        record->p0 += 0.6F;
      }
      // Compares with the character '4' (0x34), not with the number 4.
      if (CalByte(8) == '4') record->scale = 1.25F;
    }
  } else {
    CLogger::Print("VBD NVM version: %d\n", record->version);
    if (record->version >= kNewNvmVersion) {
      record->p0 = CalFloat(2686);
      record->p1 = CalFloat(2690);
      record->p2 = CalFloat(2694);
      record->calibrationByte = kUnprogrammed;
    } else {
      record->VSET = CalWordBE(15357);
      CLogger::Print("VBD-VSET value from NVM: %u\n", unsigned{record->VSET});
      record->VSET = kDefaultVset;
      CLogger::Print("VBD-VSET: Illegal value or NVM not programmed, using default: %u\n",
                     unsigned{record->VSET});
      record->DIE = CalWordBE(2680);
      CLogger::Print("VBD-DIE value from NVM: 0x%x\n", unsigned{record->DIE});
      record->DIE = kDefaultDie;
      CLogger::Print("VBD-DIE: NVM not programmed, using default: 0x%x\n", unsigned{record->DIE});
    }
  }
  // Below version 8 the second layout returns here, without the range checks. On ES1 such a record
  // still has p0 to p2 at the zeros of the memset.
  if (record->version < kNewNvmVersion && secondLayout) return 0;
  CLogger::Print("VBD coefficient values from NVM: p0=%f, p1=%f, p2=%f\n",
                 static_cast<double>(record->p0), static_cast<double>(record->p1),
                 static_cast<double>(record->p2));
  // Written as a negated range so that a NaN from unprogrammed bytes, which fails every
  // comparison, also lands on the default. Both limits are accepted.
  if (!(record->p0 >= 17.0F && record->p0 <= 23.0F)) {
    record->p0 = 19.0F;
    CLogger::Print("vbd_coeff_p0: NVM not programmed, using default: %f\n",
                   static_cast<double>(record->p0));
  }
  if (!(record->p1 >= 0.005F && record->p1 <= 0.1F)) {
    record->p1 = 0.025F;
    CLogger::Print("vbd_coeff_p1: NVM not programmed, using default: %f\n",
                   static_cast<double>(record->p1));
  }
  // Any value but zero, a NaN included, is replaced, so a record that gets this far leaves with p2
  // equal to zero.
  if (record->p2 != 0.0F) {
    record->p2 = 0.0F;
    CLogger::Print("vbd_coeff_p2: NVM not programmed, using default: %f\n",
                   static_cast<double>(record->p2));
  }
  return 0;
}
