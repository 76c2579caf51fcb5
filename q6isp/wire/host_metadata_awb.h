// Section 4 of the host's per-frame metadata, white balance (`sCIspMetaDataSharedAWB`): what the
// white-balance engine and filter tell the host about the frame. The engine base fills the head
// (gains, matrix, colour temperature, lux, faces, scene hints); the engine adds its one-frame,
// flash, photometer and slave-camera parts; the filter the flash-hold word. The filter saves the
// whole section before a flash sequence and puts it back afterwards.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/wire.h"
#include "q6isp/wire/host_metadata.h"

namespace q6isp::wire {

/// The white balance of one other camera of the session, as the host sees it.
struct sCIspMetaDataSharedAWBSlave {
  Le<uint16_t> sensorCalGain[2];  ///< R, B; Q14.
  Le<uint32_t> cct;
  Le<uint32_t> gain[3];
  Le<uint32_t> calGain[3];
  Le<int32_t> ccm[9];
};
static_assert(sizeof(sCIspMetaDataSharedAWBSlave) == 68);

struct sCIspMetaDataSharedAWB {
  static constexpr size_t kSlaves = 3;

  Le<uint16_t> valid;  ///< 1.
  Le<uint16_t> initialResetFlag;
  Le<uint16_t> stable;
  std::byte pad6[2];
  Le<uint32_t> cct;
  Le<uint16_t> wbGain[3];      ///< R, G, B; Q12.
  Le<uint16_t> secondGain[3];  ///< R, G, B; Q12.
  Le<int16_t> ccm[9];          ///< In the output colour space.
  Le<uint16_t> appliedColorCalGain[2];
  Le<uint16_t> sceneHintEnable;
  Le<uint32_t> zero48;
  Le<uint32_t> relativeEntropy;  ///< Q12.
  Le<uint32_t> sceneLux;
  std::byte pad60[8];
  Le<uint16_t> wpStateByte;
  std::byte pad70[22];
  Le<uint32_t> flashLux;
  Le<uint32_t> rawHistMean[4];
  Le<uint16_t> enoughStats;
  Le<int16_t> scaledFloat[2];  ///< × 256.
  Le<int16_t> skinStatus;
  Le<int32_t> skinWeight;  ///< × 256.
  Le<uint32_t> selectedFace[4];
  Le<uint16_t> grayWorldGain[3];
  Le<uint16_t> one146;
  std::byte pad148[8];
  Le<uint32_t> sceneLuxLow;
  Le<uint32_t> sceneLuxHigh;
  Le<uint32_t> flashArg2;
  Le<uint32_t> flashArg3;
  Le<uint16_t> rgbFromCCT[3];
  std::byte pad178;
  uint8_t rgbColorspace;
  // Skin results, written only while faces are held and the skin-only state word is 0.
  Le<uint16_t> skinByte;
  Le<int16_t> skinWord;
  Le<uint16_t> skinPointCount;
  Le<int16_t> skinFloat[7];  ///< × 256.
  Le<int32_t> wpPair[2];     ///< × 4096.
  // The white balance of this frame alone (digital flash).
  uint8_t oneFrameValid;
  std::byte pad209;
  Le<int16_t> oneFrameX;  ///< × 256.
  Le<int16_t> oneFrameY;
  Le<uint16_t> oneFrameCalGain[2];
  Le<uint16_t> oneFrameGain[3];  ///< R, 4096, B.
  Le<int16_t> oneFrameCCM[9];
  std::byte pad242[2];
  Le<uint32_t> flashHold;
  Le<uint16_t> ccmDesatFactor;       ///< × 256.
  Le<int16_t> digitalFlashValue[8];  ///< × 256.
  std::byte pad266[2];
  Le<uint32_t> photometer[14];  ///< Strengths × 65536, then the estimates.
  Le<uint32_t> overallGain;     ///< × 256.
  std::byte pad328[20];
  Le<uint16_t> sceneHint[32];
  Le<uint16_t> sceneHintIndex;
  std::byte pad414;
  uint8_t flickerStatus;
  Le<int32_t> flickerValue[3];  ///< × 65536.
  std::byte pad428[120];
  Le<int16_t> skinFloat548;   ///< × 256.
  Le<int16_t> previousWP[2];  ///< x, y × 256.
  std::byte pad554[2];
  Le<uint16_t> skinOnlyGain[3];  ///< R, G, B.
  Le<uint16_t> flashLock;
  Le<uint16_t> flashGain[3];  ///< R, Gr, B.
  std::byte pad570[2];
  uint8_t slaveCount;
  uint8_t slaveCameraIndex[kSlaves];
  sCIspMetaDataSharedAWBSlave slave[kSlaves];
  std::byte reserved780[96];
};
static_assert(sizeof(sCIspMetaDataSharedAWB) == kHostMetaDataSectionSize[kSectionAWB]);
static_assert(offsetof(sCIspMetaDataSharedAWB, cct) == 8 &&
              offsetof(sCIspMetaDataSharedAWB, secondGain) == 18 &&
              offsetof(sCIspMetaDataSharedAWB, ccm) == 24 &&
              offsetof(sCIspMetaDataSharedAWB, appliedColorCalGain) == 42 &&
              offsetof(sCIspMetaDataSharedAWB, zero48) == 48 &&
              offsetof(sCIspMetaDataSharedAWB, sceneLux) == 56 &&
              offsetof(sCIspMetaDataSharedAWB, wpStateByte) == 68 &&
              offsetof(sCIspMetaDataSharedAWB, flashLux) == 92 &&
              offsetof(sCIspMetaDataSharedAWB, enoughStats) == 112 &&
              offsetof(sCIspMetaDataSharedAWB, skinWeight) == 120 &&
              offsetof(sCIspMetaDataSharedAWB, grayWorldGain) == 140 &&
              offsetof(sCIspMetaDataSharedAWB, sceneLuxLow) == 156 &&
              offsetof(sCIspMetaDataSharedAWB, rgbFromCCT) == 172 &&
              offsetof(sCIspMetaDataSharedAWB, rgbColorspace) == 179 &&
              offsetof(sCIspMetaDataSharedAWB, skinByte) == 180 &&
              offsetof(sCIspMetaDataSharedAWB, wpPair) == 200 &&
              offsetof(sCIspMetaDataSharedAWB, oneFrameValid) == 208 &&
              offsetof(sCIspMetaDataSharedAWB, flashHold) == 244 &&
              offsetof(sCIspMetaDataSharedAWB, photometer) == 268 &&
              offsetof(sCIspMetaDataSharedAWB, sceneHint) == 348 &&
              offsetof(sCIspMetaDataSharedAWB, sceneHintIndex) == 412 &&
              offsetof(sCIspMetaDataSharedAWB, flickerStatus) == 415 &&
              offsetof(sCIspMetaDataSharedAWB, flickerValue) == 416 &&
              offsetof(sCIspMetaDataSharedAWB, skinFloat548) == 548 &&
              offsetof(sCIspMetaDataSharedAWB, skinOnlyGain) == 556 &&
              offsetof(sCIspMetaDataSharedAWB, flashLock) == 562 &&
              offsetof(sCIspMetaDataSharedAWB, slaveCount) == 572 &&
              offsetof(sCIspMetaDataSharedAWB, slave) == 576);

}  // namespace q6isp::wire
