// The white-balance filter's result. The engine fills the head (gains, matrix, colour
// temperature, calibration), the blocks of matched white balance for the other cameras of a
// session, and the filter the frame fields after them. The capture line copies all 912 bytes into
// each frame's metadata and reads the fields by name.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/common/awb_records.h"

namespace q6isp {

struct sAWBMetaData {
  uint8_t done;  ///< Non-zero: a new result, which also raises the capture line's flash event.
  uint8_t updateSuspended;
  base::Le<uint16_t> resultValid;        ///< 5 from the engine; 0 for a held frame.
  base::Le<uint16_t> wbGain[4];          ///< R, Gr, Gb, B; also the pre-matrix gains.
  base::Le<uint16_t> calWBGain[4];       ///< The gains with the colour calibration applied.
  base::Le<uint16_t> normalizedGain[4];  ///< The calibrated gains over `gainRatio`.
  base::Le<uint16_t> gainRatio;          ///< Largest over smallest calibrated gain, Q12.
  base::Le<uint16_t> ratioUnit;          ///< 16384.
  base::Le<uint32_t> manualGainTag;      ///< 0xDEADBEEF: none.
  base::Le<uint32_t> manualCCTTag;
  base::Le<uint32_t> rgbColorspace;  ///< 0 sRGB, 1 Display P3, 2 BT.2020.
  uint8_t skinOnlyValid;
  base::Le<uint16_t> skinOnlyGain[4];
  uint8_t flashLock;
  std::byte pad54[2];
  base::Le<uint32_t> flashWord;
  base::Le<uint16_t> flashGain[4];
  uint8_t hostSectionPresent;
  base::Le<int16_t> ccm[9];  ///< In the output colour space.
  std::byte pad87;
  base::Le<uint32_t> cct;  ///< Kelvin.
  base::Le<uint16_t> reportedCCT;
  base::Le<uint16_t> appliedColorCalGain[2];  ///< R, B; Q14.
  base::Le<uint16_t> stable;
  uint8_t wpStateByte;
  std::byte pad101;
  base::Le<uint16_t> initialResetFlag;
  base::Le<uint16_t> preCCMGain[3];  ///< R, G, B.
  std::byte pad110[2];
  base::Le<uint32_t> sceneLux;
  base::Le<uint32_t> sceneLuxLow;
  base::Le<uint32_t> sceneLuxHigh;
  base::Le<uint32_t> flashLux;
  base::Le<uint32_t> flashArg2;
  base::Le<uint32_t> flashArg3;
  base::Le<uint32_t> rawHistMean[4];  ///< Mean bin of each raw histogram, in 1/256.
  base::Le<uint16_t> enoughStats;
  base::Le<int16_t> scaledFloat[2];  ///< × 256.
  base::Le<uint16_t> skinStatus;     ///< 0: a skin result is in use.
  base::Le<int32_t> skinWeight;      ///< × 256.
  base::Le<uint32_t> selectedFace[4];
  base::Le<uint16_t> grayWorldGain[3];
  base::Le<uint16_t> rgbFromCCT[3];
  /// Bits 0-7 a byte, 8 a flag, 9-11 a value, 12 a flag, 13 up a 16-bit value of the frame.
  base::Le<uint32_t> frameFlags;
  base::Le<int32_t> wpPair[2];  ///< × 4096.
  uint8_t reserved204;
  std::byte pad205[3];
  base::Le<uint32_t> frameWord;
  base::Le<uint16_t> sensorCalValue[4];  ///< r1, b1, r2, b2 as the host gave them; Q14.
  std::byte pad220[4];
  sSlaveCameraAWBParam slave[kAWBCameras];  ///< One per camera index.
  uint8_t reprocessed;
  uint8_t clearedByte;
  std::byte pad802[2];
  base::Le<uint32_t> frameCounter;
  base::Le<uint32_t> frameNumber;  ///< 24 bits.
  uint8_t frameNumberFlag;
  uint8_t oneFrameValid;
  base::Le<uint16_t> flashMeteringWord;
  sAWBOneFrameResult oneFrame;
  std::byte reserved872[40];
};
static_assert(sizeof(sAWBMetaData) == 912);
static_assert(offsetof(sAWBMetaData, resultValid) == 2 && offsetof(sAWBMetaData, wbGain) == 4 &&
              offsetof(sAWBMetaData, manualGainTag) == 32 &&
              offsetof(sAWBMetaData, skinOnlyGain) == 45 &&
              offsetof(sAWBMetaData, flashWord) == 56 && offsetof(sAWBMetaData, ccm) == 69 &&
              offsetof(sAWBMetaData, cct) == 88 && offsetof(sAWBMetaData, sceneLux) == 112 &&
              offsetof(sAWBMetaData, frameFlags) == 192 &&
              offsetof(sAWBMetaData, sensorCalValue) == 212 &&
              offsetof(sAWBMetaData, slave) == 224 && offsetof(sAWBMetaData, reprocessed) == 800 &&
              offsetof(sAWBMetaData, frameCounter) == 804 &&
              offsetof(sAWBMetaData, flashMeteringWord) == 814 &&
              offsetof(sAWBMetaData, oneFrame) == 816);

}  // namespace q6isp
