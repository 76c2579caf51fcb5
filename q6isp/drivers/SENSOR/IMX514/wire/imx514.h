// The IMX514 as the bus sees it: the IMX414's family register map (imx414.h) with the values and
// registers where the two chips part.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"

namespace imx514 {

inline constexpr uint8_t kAddress = imx414::kAddress;
inline constexpr uint16_t kChipNumber = 0x514;

namespace identity {
inline constexpr uint8_t kModelHigh = 0x05;
inline constexpr uint8_t kModelLow = 0x14;
/// frev1 of the only silicon; frev0 0 or 9 is a YB module, 0xC9 a UW module.
inline constexpr uint8_t kFrev1 = 0;
inline constexpr uint8_t kFrev0YbA = 0x00;
inline constexpr uint8_t kFrev0YbB = 0x09;
inline constexpr uint8_t kFrev0Uw = 0xC9;
}  // namespace identity

namespace reg {
inline constexpr uint16_t kReadoutOffsetY = 0x0176;  ///< 16-bit.
/// One 4-byte write: y start (high, low), y end (high, low).
inline constexpr uint16_t kReadoutWindowY = 0x0164;
inline constexpr uint16_t kEvmBlackTotal = 0x0402;
inline constexpr uint16_t kEvmBlackChannels = 0x040C;
inline constexpr uint16_t kChargePumpA = 0x0328;     ///< 16-bit divider.
inline constexpr uint16_t kChargePumpB = 0x032C;     ///< 16-bit divider.
inline constexpr uint16_t kMasterSyncFlag = 0x0658;  ///< 2 on modules whose NVM asks for it.
inline constexpr uint16_t kPrbsA = 0x05D2;
inline constexpr uint16_t kPrbsB = 0x05D3;
inline constexpr uint16_t kPrbsC = 0x05D8;
inline constexpr uint16_t kPrbsD = 0x05D9;
inline constexpr uint16_t kD102 = 0x05DA;
}  // namespace reg

namespace boot {
/// The IMX514 keeps 8 progress bytes; byte 7 (0x1337) is bits 32-39 of the state word.
inline constexpr uint8_t kProgressBytes = 8;
}  // namespace boot

namespace nvm {
inline constexpr uint8_t kReadMode = 0x21;
/// The module header: ECC, type, revision, CRC, then 16-bit little-endian bases.
inline constexpr uint16_t kHeader = 0x300;
}  // namespace nvm

}  // namespace imx514
