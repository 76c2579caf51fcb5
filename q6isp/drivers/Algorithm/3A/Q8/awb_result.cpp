// The engine base's part of each frame's result: calibrated and normalised gains, the matrix in
// the output colour space, and the fields of the result record and of the host's section. The
// engine keeps its matrix in camera space; only the copies that leave it are converted, so a
// frame that the engine does not recompute reports the same matrix again.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "base/wire.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/awb_math.h"
#include "q6isp/wire/host_metadata.h"
#include "q6isp/wire/host_metadata_awb.h"

namespace q6isp {
namespace {
/// gain × calibration >> 14, 65535 once the product reaches 2^30.
uint16_t Calibrated(uint32_t gain, uint16_t cal) {
  // The product is taken in 64 bits because a 32-bit gain times a 16-bit calibration can need 48.
  // A calibration of 16384 stands for one, so 8192 × 16384 >> 14 gives 8192 back. A product of
  // 2^30 would shift down to 65536, one more than the result type holds, hence the limit.
  const uint64_t product = uint64_t{gain} * cal;
  return product >= (1ull << 30) ? 65535 : static_cast<uint16_t>(product >> 14);
}

int16_t Scaled256(float v) { return base::SaturateCast<int16_t>(std::trunc(v * 256.0f)); }
// Unlike Scaled256, this rounds to nearest: 0.999 becomes 256 here and 255 there. The two are not
// interchangeable, since record and host fields depend on which one is used.
int16_t Rounded256(float v) { return base::SaturateCast<int16_t>(std::round(v * 256.0f)); }
}  // namespace

// Runs in a fixed order: pick the colour calibration pair, calibrate the gains, take their ratio,
// convert the matrix, then fill the outputs. Both fill methods read the members set here, so they
// have to come last. Either pointer may be null; the members are updated all the same.
void CAWBAFE::GetMetaData(sAWBMetaData* record, wire::sCIspMetaDataSharedAWB* host) {
  if (!manualColorCalActive) {
    // The calculated pair is stored in the manual fields themselves. If the manual flag is raised
    // later and nothing else writes those fields, the last calculated pair stays in force.
    GetNewCSensorCalGains(&manualColorCalGain[0], &manualColorCalGain[1], newCCTEstimate,
                          SensorCalOf(sensorCalGain));
    std::copy_n(manualColorCalGain, 2, appliedColorCalGain);
  } else {
    std::copy_n(manualColorCalGain, 2, appliedColorCalGain);
  }
  // The calibration pair is indexed red, blue. Green passes through uncalibrated, which makes it
  // the reference for the other two.
  calWBGain[0] = Calibrated(wbGain[0], appliedColorCalGain[0]);
  calWBGain[1] = wbGain[1];
  calWBGain[2] = Calibrated(wbGain[2], appliedColorCalGain[1]);
  const uint32_t mx = std::max({calWBGain[0], calWBGain[1], calWBGain[2]});
  const uint32_t mn = std::min({calWBGain[0], calWBGain[1], calWBGain[2]});
  // Largest over smallest gain with 12 fraction bits: gains of 8192 and 4096 give 8192, meaning
  // 2.0.
  const uint32_t ratio = static_cast<uint32_t>(base::DivideOrZero(uint64_t{mx} << 12, mn));
  // The conversion works in place, so the copy is refreshed on each call. Without that, a second
  // call would convert a matrix that was already converted.
  std::copy_n(ccm, 9, ccmOutput);
  RGBColorSpaceConversion(rgbColorspace, ccmOutput);
  if (record != nullptr) FillRecord(*record, host != nullptr, ratio);
  if (host != nullptr) FillHostSection(*host);
}

void CAWBAFE::FillRecord(sAWBMetaData& r, bool hostPresent, uint32_t ratio) const {
  const auto normalised = [ratio](uint32_t gain) {
    // Divides the max/min ratio out of a gain. With gains 8192 and 4096 the ratio is 8192, and the
    // results are 4096 and 2048: the largest gain lands on the former smallest value.
    return static_cast<uint16_t>(base::DivideOrZero(uint64_t{gain} << 12, ratio));
  };
  const uint16_t calR = appliedColorCalGain[0];
  const uint16_t calB = appliedColorCalGain[1];
  r.resultValid = 5;
  // Four slots in the order red, green, green, blue. Readers that want three channels must take
  // indices 0, 1 and 3, as GetHostMetaData4Reprocess does.
  const uint16_t gains[4] = {static_cast<uint16_t>(wbGain[0]), static_cast<uint16_t>(wbGain[1]),
                             static_cast<uint16_t>(wbGain[1]), static_cast<uint16_t>(wbGain[2])};
  const uint16_t cal[4] = {static_cast<uint16_t>(calWBGain[0]), static_cast<uint16_t>(calWBGain[1]),
                           static_cast<uint16_t>(calWBGain[1]),
                           static_cast<uint16_t>(calWBGain[2])};
  for (int i = 0; i < 4; ++i) {
    r.wbGain[i] = gains[i];
    r.calWBGain[i] = cal[i];
    r.normalizedGain[i] = normalised(cal[i]);
  }
  r.gainRatio = static_cast<uint16_t>(ratio);
  r.ratioUnit = 16384;
  r.manualGainTag = manualGainTag;
  r.manualCCTTag = manualCCTTag;
  r.rgbColorspace = rgbColorspace;
  // With the spatial matrix enabled the field is 1 whatever the flash does; otherwise it follows
  // flashLock.
  r.skinOnlyValid = spatialCCMEnable ? 1 : flashLock;
  r.skinOnlyGain[0] = Calibrated(skinOnlyGain[0], calR);
  r.skinOnlyGain[1] = static_cast<uint16_t>(skinOnlyGain[1]);
  r.skinOnlyGain[2] = static_cast<uint16_t>(skinOnlyGain[1]);
  r.skinOnlyGain[3] = Calibrated(skinOnlyGain[2], calB);
  r.flashLock = flashLock;
  // Without the lock these fields are not written and keep what the caller's record held, so a
  // reader has to test flashLock first.
  if (flashLock) {
    r.flashWord = flashWord;
    r.flashGain[0] = Calibrated(flashGain[0], calR);
    r.flashGain[1] = static_cast<uint16_t>(flashGain[1]);
    r.flashGain[2] = static_cast<uint16_t>(flashGain[1]);
    r.flashGain[3] = Calibrated(flashGain[2], calB);
  }
  r.hostSectionPresent = hostPresent;
  for (int k = 0; k < 9; ++k) r.ccm[k] = base::SaturateCast<int16_t>(ccmOutput[k]);
  r.cct = newCCTEstimate;
  r.reportedCCT = reportedCCT;
  r.appliedColorCalGain[0] = calR;
  r.appliedColorCalGain[1] = calB;
  r.stable = stable;
  r.wpStateByte = wpStateByte;
  r.initialResetFlag = initialResetFlag;
  // These are the uncalibrated gains, one per channel, not the four-slot layout used above.
  for (int i = 0; i < 3; ++i) r.preCCMGain[i] = static_cast<uint16_t>(wbGain[i]);
  r.sceneLux = sceneLux;
  r.sceneLuxLow = sceneLuxLow;
  r.sceneLuxHigh = sceneLuxHigh;
  r.flashLux = flashLux;
  r.flashArg2 = flashArg2;
  r.flashArg3 = flashArg3;
  for (int i = 0; i < 4; ++i) r.rawHistMean[i] = rawHistMean[i];
  r.enoughStats = enoughStatsByte;
  r.scaledFloat[0] = Scaled256(itemFloat[0]);
  r.scaledFloat[1] = Scaled256(itemFloat[1]);
  r.skinStatus = static_cast<uint16_t>(work->resetWord);
  r.skinWeight = base::SaturateCast<int32_t>(std::trunc(work->skinWeight * 256.0f));
  // The four words stay zero unless there is a face and its index lies inside the array. The index
  // is checked separately because a nonzero count alone does not bound it.
  uint32_t face[4] = {};
  if (work->faceCount != 0 && work->largestFace < fdAWBMetaData::kFaces) {
    std::memcpy(face, &work->face[work->largestFace], sizeof(face));
  }
  for (int i = 0; i < 4; ++i) r.selectedFace[i] = face[i];
  for (int i = 0; i < 3; ++i) {
    r.grayWorldGain[i] = grayWorldGain[i];
    r.rgbFromCCT[i] = rgbFromCCT[i];
  }
  // Layout: the byte starts at bit 0, flag A is bit 8, the value fills bits 9 to 11, flag B is bit
  // 12 and the word starts at bit 13. Byte 5, A = 1, value 3, B = 0 and word 1 give 0x2705.
  // Without frame metadata the result is 0 and frameIn is not consulted.
  uint32_t flags = 0;
  if (frameMeta != nullptr) {
    flags = uint32_t{frameIn.frameFlagByte} | (uint32_t{frameIn.frameFlagA & 1u} << 8) |
            (uint32_t{frameIn.frameFlagValue & 7u} << 9) |
            (uint32_t{frameIn.frameFlagB & 1u} << 12) | (uint32_t{frameIn.frameFlagWord} << 13);
  }
  r.frameFlags = flags;
  r.wpPair[0] = base::SaturateCast<int32_t>(std::trunc(wpFloat[0] * 4096.0f));
  r.wpPair[1] = base::SaturateCast<int32_t>(std::trunc(wpFloat[1] * 4096.0f));
  r.reserved204 = 0;
  r.frameWord = frameMeta != nullptr ? uint32_t{frameIn.frameWord} : 0;
  for (int i = 0; i < 4; ++i) {
    // Reciprocal of the calibration in the same scale, where 16384 is one: 2^28 / 16384 = 16384,
    // and 20480 gives 13107.
    r.sensorCalValue[i] =
        static_cast<uint16_t>(base::DivideOrZero(1u << 28, uint32_t{sensorCalGain[i]}));
  }
}

// Reports much of what FillRecord reports, but with three gains per set instead of four. It relies
// on ccmOutput and appliedColorCalGain being current, which GetMetaData sees to.
void CAWBAFE::FillHostSection(wire::sCIspMetaDataSharedAWB& h) const {
  h.valid = 1;
  h.initialResetFlag = initialResetFlag;
  h.stable = stable;
  h.cct = newCCTEstimate;
  for (int i = 0; i < 3; ++i) {
    h.wbGain[i] = static_cast<uint16_t>(wbGain[i]);
    h.secondGain[i] = static_cast<uint16_t>(secondGain[i]);
    h.grayWorldGain[i] = grayWorldGain[i];
    h.rgbFromCCT[i] = rgbFromCCT[i];
  }
  for (int k = 0; k < 9; ++k) h.ccm[k] = base::SaturateCast<int16_t>(ccmOutput[k]);
  h.appliedColorCalGain[0] = appliedColorCalGain[0];
  h.appliedColorCalGain[1] = appliedColorCalGain[1];
  h.sceneHintEnable = sceneHintEnable;
  h.zero48 = 0;
  h.relativeEntropy = relativeEntropy;
  h.sceneLux = sceneLux;
  h.wpStateByte = wpStateByte;
  h.flashLux = flashLux;
  for (int i = 0; i < 4; ++i) h.rawHistMean[i] = rawHistMean[i];
  h.enoughStats = enoughStatsByte;
  h.scaledFloat[0] = Scaled256(itemFloat[0]);
  h.scaledFloat[1] = Scaled256(itemFloat[1]);
  h.skinStatus = static_cast<int16_t>(work->resetWord);
  h.skinWeight = base::SaturateCast<int32_t>(std::trunc(work->skinWeight * 256.0f));
  // Same selection rule as in FillRecord, so record and host name the same face. Change both
  // together.
  uint32_t face[4] = {};
  if (work->faceCount != 0 && work->largestFace < fdAWBMetaData::kFaces) {
    std::memcpy(face, &work->face[work->largestFace], sizeof(face));
  }
  for (int i = 0; i < 4; ++i) h.selectedFace[i] = face[i];
  h.one146 = 1;
  h.sceneLuxLow = sceneLuxLow;
  h.sceneLuxHigh = sceneLuxHigh;
  h.flashArg2 = flashArg2;
  h.flashArg3 = flashArg3;
  h.rgbColorspace = static_cast<uint8_t>(rgbColorspace);
  // The skin block is written when skinOnlyWord is 0 and at least one face is present. Otherwise
  // its fields keep their earlier contents.
  if (skinOnlyWord == 0 && work->faceCount != 0) {
    h.skinByte = work->historyFlag;
    h.skinWord = static_cast<int16_t>(work->updateCounter);
    h.skinPointCount = static_cast<uint16_t>(work->skinPointCount);
    // The order of this list is the layout of skinFloat; inserting a value in the middle would
    // shift the ones after it for the reader.
    const float values[7] = {work->filteredSkin.x,  work->filteredSkin.y,  work->filteredWhite.x,
                             work->filteredWhite.y, work->appliedStrength, work->targetStrength,
                             work->spread};
    for (int i = 0; i < 7; ++i) h.skinFloat[i] = Scaled256(values[i]);
    h.skinFloat548 = Rounded256(facePull);
    h.skinOnlyGain[0] = Calibrated(skinOnlyGain[0], appliedColorCalGain[0]);
    h.skinOnlyGain[1] = static_cast<uint16_t>(skinOnlyGain[1]);
    h.skinOnlyGain[2] = Calibrated(skinOnlyGain[2], appliedColorCalGain[1]);
  }
  h.wpPair[0] = base::SaturateCast<int32_t>(std::trunc(wpFloat[0] * 4096.0f));
  h.wpPair[1] = base::SaturateCast<int32_t>(std::trunc(wpFloat[1] * 4096.0f));
  for (int i = 0; i < 32; ++i) h.sceneHint[i] = sceneHint[i];
  h.sceneHintIndex = sceneHintIndex;
  h.flickerStatus = static_cast<uint8_t>(flickerStatus);
  for (int i = 0; i < 3; ++i) {
    // Sixteen fraction bits, rounded: 0.5 is stored as 32768.
    h.flickerValue[i] = base::SaturateCast<int32_t>(std::round(flickerValue[i] * 65536.0f));
  }
  h.previousWP[0] = Rounded256(previousWP.x);
  h.previousWP[1] = Rounded256(previousWP.y);
  h.flashLock = flashLock ? 1 : 0;
  if (flashLock) {
    h.flashGain[0] = Calibrated(flashGain[0], appliedColorCalGain[0]);
    h.flashGain[1] = static_cast<uint16_t>(flashGain[1]);
    h.flashGain[2] = Calibrated(flashGain[2], appliedColorCalGain[1]);
  }
}

// Patches gains and matrix from an already filled record into a raw host buffer, at fixed byte
// positions. It changes no engine state, and returns without writing if the section cannot be
// located.
void CAWBAFE::GetHostMetaData4Reprocess(const sAWBMetaData& record,
                                        std::span<std::byte> shared) const {
  constexpr size_t kDirectoryWord = 48;
  constexpr size_t kFirst = 88;
  constexpr size_t kLast = 128;
  const auto offset = base::Load<base::Le<uint32_t>>(shared, kDirectoryWord);
  // Offset 0 means there is no section. The whole range from byte 88 up to 128 is checked once
  // here, which is why the individual stores below carry no check of their own.
  if (!offset || uint32_t{*offset} == 0 ||
      !base::Fits(uint32_t{*offset} + kFirst, kLast - kFirst, shared.size())) {
    return;
  }
  std::byte* section = shared.data() + uint32_t{*offset};
  // Copies bytes through a little-endian field, so neither the section's alignment nor the host's
  // byte order matters.
  const auto put = [section](size_t at, uint16_t v) {
    const base::Le<uint16_t> field = v;
    std::memcpy(section + at, &field, sizeof(field));
  };
  put(88, record.wbGain[0]);
  put(90, record.wbGain[1]);
  put(92, record.wbGain[3]);
  // Nine 16-bit entries fill bytes 94 to 111; the next field follows at 112.
  for (int k = 0; k < 9; ++k) put(94 + 2 * k, static_cast<uint16_t>(int16_t{record.ccm[k]}));
  put(112, record.appliedColorCalGain[0]);
  put(114, record.appliedColorCalGain[1]);
  put(116, record.calWBGain[0]);
  put(118, record.calWBGain[1]);
  put(120, record.calWBGain[3]);
  put(122, record.normalizedGain[0]);
  put(124, record.normalizedGain[1]);
  // Covers bytes 126 and 127, the end of the range checked above. A further field would need kLast
  // raised as well.
  put(126, record.normalizedGain[3]);
}

}  // namespace q6isp
