// The fields of the frame record that the frame history reads and writes and that no earlier
// stage placed: how the host metadata was produced, the capture and pass words, the bracketing
// marks, the SIFR exposure, the focus scores of the best-frame rule, the multi-camera pairing
// marks and the slave white-balance blocks. The capture line fills the producer's half; the frame
// history writes the pass half into its copies. A new record starts as a copy of the previous
// one, like the rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/bits.h"
#include "base/wire.h"

class CBuffer;

namespace q6isp {

/// Bits of the sync word (`sMetaDataSensor::frameTag`): the frame's sync tag and its history
/// state, whose bits 1-3 mark a synchronised frame and whose value is the group's frame count.
namespace sync_word {
inline constexpr base::Field kSyncTag{.shift = 0, .width = 24};
inline constexpr base::Field kHistoryState{.shift = 24, .width = 4};
}  // namespace sync_word

/// A slave camera's white balance, as the group's white-balance master hands it on: tone words,
/// colour temperature, two gain sets (R, G, B), a 4.12 colour matrix and three extra words.
struct sSlaveAwbState {
  base::Le<uint16_t> toneWord[2];
  base::Le<uint32_t> colourTemperature;
  base::Le<uint32_t> gains[3];
  base::Le<uint32_t> secondGains[3];
  base::Le<int32_t> colourMatrix[9];
  base::Le<uint32_t> extra[3];
};
static_assert(sizeof(sSlaveAwbState) == 80 && offsetof(sSlaveAwbState, colourMatrix) == 32);

/// One channel's slave block in the white-balance master's record.
struct sSlaveAwbBlock {
  uint8_t valid;
  std::byte pad1[3];
  sSlaveAwbState state;
};
static_assert(sizeof(sSlaveAwbBlock) == 84);

/// Which channels of a group store the frame, and how each slave is processed.
struct sEnqueueConfig {
  static constexpr size_t kPairs = 4;
  uint8_t present;
  uint8_t enqueue;
  struct Pair {
    uint8_t channel;
    uint8_t slaveProcMode;
  } pairs[kPairs];
};
static_assert(sizeof(sEnqueueConfig) == 10);

struct [[gnu::packed]] sMetaDataHistory {
  static constexpr size_t kFocusWindows = 16;
  static constexpr size_t kChannels = 6;
  static constexpr size_t kSettingBuffers = 4;

  // How the host metadata was produced and which pass this record belongs to.
  base::Le<uint32_t> hostMetaDataMode;  ///< 1: the producer filled the host metadata.
  base::Le<uint32_t> hostMetaDataPass;  ///< The pass carries host metadata of its own.
  base::Le<uint32_t> passMode;          ///< 1, or 2 with the store flag: a host-metadata pass.
  base::Le<uint32_t> settingId;         ///< Changes when the setting buffers change.
  uint8_t stillRequest;
  uint8_t still;
  uint8_t captureFrameType;  ///< `eCIspCaptureFrameType`, low byte.
  uint8_t ltmReplace;        ///< The pass takes the captured frame's tone mapping.
  base::Le<uint32_t> captureFrameType32;
  // Bracketing beside `sMetaDataLTM::brM` and `sMetaDataToneShading::bracketFlag`.
  uint8_t bracketingSubMode;
  uint8_t secondBracketing;  ///< `PB`.
  uint8_t bracketLast;
  uint8_t bracketIndex;
  base::Le<int16_t> bracketEV;
  // The SIFR readout of the frame.
  uint8_t sifrOutput;  ///< The SIFR image goes to its own consumer.
  uint8_t sifrOn;      ///< A SIFR image was read out with the frame.
  base::Le<uint32_t> integrationLines;
  base::Le<uint32_t> gainRatio;  ///< 8.8: the main exposure over the pass's.
  base::Le<uint32_t> sifrIntegrationLines;
  base::Le<uint32_t> sifrIntegrationTime;  ///< µs.
  base::Le<uint16_t> sifrGain[3];          ///< 8.8: analogue, digital, ISP.
  base::Le<uint16_t> rangeExpansionGain;
  base::Le<uint16_t> noiseModelGain;
  std::byte pad58[2];
  // The focus scores of the best-frame rule.
  base::Le<int64_t> focusValues[kFocusWindows];
  base::Le<uint16_t> focusFullScale;  ///< 0: the values are four times full scale.
  std::byte pad190[2];
  base::Le<uint32_t> focusMode;           ///< 1 halves the score, 2 quarters it.
  base::Le<uint64_t> focusMetaSemaphore;  ///< Signalled once the focus part is filled; 0 none.
  // Multi-camera pairing.
  uint8_t groupMaster;  ///< The group's storing master; 255 none.
  uint8_t pairingBypass;
  uint8_t aeMulti;
  uint8_t fmulti;
  uint8_t awbMaster;  ///< This camera provides the group's white balance.
  uint8_t awbHold;
  uint8_t slaveAwbApplied;
  uint8_t captureFlagCopy;            ///< A slave's second capture byte.
  base::Le<uint32_t> awbFrameNumber;  ///< Of the white-balance result.
  sEnqueueConfig enqueueConfig;
  std::byte pad226[2];
  sSlaveAwbBlock slaveAwb[kChannels];
  // What a general-processing request leaves in its record.
  base::Le<uint32_t> requestId;
  CBuffer* request;
  CBuffer* settingBuffers[kSettingBuffers];
  base::Le<uint16_t> inputGain;       ///< 8.8: the sensor range over the range above black.
  base::Le<uint16_t> sensorGains[2];  ///< 8.8, as the request gives them.
  base::Le<uint16_t> curveGain;       ///< 8.8: of the range-expansion curve.
  uint8_t rangeExpansionOn;
  uint8_t blackLevelValid;
  uint8_t tuningByte;
  uint8_t exposureValid;
  base::Le<uint16_t> exposureGain;  ///< 8.8.
  base::Le<uint16_t> aeTargets[2];
  base::Le<uint16_t> toneWords[2];
  base::Le<uint16_t> largestToneWord;
  base::Le<uint16_t> scaledGains[4];  ///< R, G, G, B << shift.
  base::Le<uint32_t> gainRatioMax;    ///< 4.12: the largest gain over the smallest.
  base::Le<uint16_t> ltmStrength[2];
  base::Le<uint16_t> furtherGain;  ///< 8.8.
  uint8_t regenerationBytes[5];
  uint8_t regenerationFlag;
  base::Le<uint32_t> colourTemperature;
  std::byte outputs[5][40];  ///< The request's output descriptors, by slot.
  /// The gain table's first half (the second is `sMetaDataLTM::frameWbGains`).
  base::Le<uint16_t> gainTable[4];
  base::Le<uint32_t> awbExtra[3];  ///< The white balance's three extra words.
  base::Le<uint32_t> sensorId;     ///< Of a general-processing request's sensor section.
};
static_assert(sizeof(sMetaDataHistory) == 1052 && offsetof(sMetaDataHistory, focusValues) == 60 &&
              offsetof(sMetaDataHistory, focusMetaSemaphore) == 196 &&
              offsetof(sMetaDataHistory, slaveAwb) == 228 &&
              offsetof(sMetaDataHistory, request) == 736);

}  // namespace q6isp
