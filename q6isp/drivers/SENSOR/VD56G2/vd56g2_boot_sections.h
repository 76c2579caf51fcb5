// The VD56G2 MI's built-in boot sections. The clock section is the chip's; the certificate and
// patch values come with the sensor, and vd56g2_synthetic_sections.cpp holds generated stand-ins
// of the right addresses and lengths.
#pragma once

#include <cstdint>

namespace vd56g2_sections {

inline constexpr uint16_t kClockPairs = 7;
/// 1,002 bytes from 0x0900, 8 from 0x0268, then (0x0200, 0x02).
inline constexpr uint16_t kCertificatePairs = 1011;
/// 2,690 bytes from 0x0F00, then (0x0200, 0x04).
inline constexpr uint16_t kPatchPairs = 2691;
inline constexpr uint16_t kSecondPatchPairs = 1;

extern const unsigned short kClock[kClockPairs * 2];
extern const unsigned short* const kCertificate;
extern const unsigned short* const kPatch;
extern const unsigned short kSecondPatch[kSecondPatchPairs * 2];

}  // namespace vd56g2_sections
