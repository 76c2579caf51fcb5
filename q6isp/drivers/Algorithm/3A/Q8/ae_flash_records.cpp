// The saved exposure states of a flash capture: the ambient, flash-off and pre-flash records, and
// restoring one, also into another sensor configuration than the one it was saved under.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/fd_records.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CAEAFE.h"
#include "q6isp/drivers/Algorithm/3A/Q8/ae_flash_state.h"
#include "q6isp/drivers/Algorithm/3A/Q8/flash_exposure_rules.h"
#include "q6isp/filters/Algorithm/3A/ae_commands.h"

namespace {
/// Main-flash word 3: the pre-flash frame length in lines, 0 to leave it alone.
constexpr int kPreflashFrameLengthWord = 3;
}  // namespace

// Snapshots the running exposure into one of three engine-owned records and later writes a record
// back into `currentUpdate`. The flash-off store also keeps the tiles and the face count, and may
// set another frame size for the pre-flash, which `RestoreFlashOffAEParams` undoes when
// `preflashFrameSizeChanged` is set. A record carries the configuration it was taken under: a
// restore into the same one copies fields, a restore into another normally converts the ticks and
// gains. The store has to come before a frame size change, or the record would hold the changed
// size.
void CAEAFE::StoreAEParams(q6isp::sFlashAEParams* record) {
  record->luxMean = luxMean;
  record->luxLow = luxLow;
  record->luxHigh = luxHigh;
  record->meteredBrightness = meteredBrightness;
  record->virtFrmHeight = virtFrmHeight;
  record->maxVirtFrmHeight = maxVirtFrmHeight;
  // The record's status word stays; its EV-minus field keeps the engine's ratio.
  const uint16_t status = record->update.status;
  // The whole-struct copy overwrites the status as well, so it had to be set aside first.
  record->update = currentUpdate;
  record->update.status = status;
  record->update.evMinusRatio = static_cast<uint16_t>(evMinusRatio);
  record->binningGain = binningGain;
  record->configuration = activeConfiguration;
  record->inputTargetBrightness = inputTargetBrightness;
  std::memcpy(record->fdaeResults, fdaeResults, sizeof(record->fdaeResults));
  const q6isp::sCAEFDExposureBlock* faces = q6isp::FaceExposureBlockOf(fdaeState);
  record->fdaeFlashValue = faces != nullptr ? faces->flashFaceValue : 0;
  // With 0 here `RestoreAEParams` just copies the two heights back; a nonzero value makes it set
  // the frame size and call `Configure`.
  record->frameSizeChanged = 0;
  record->luxEstimate = luxEstimate;
}

void CAEAFE::StoreAEParamsAmbient() { StoreAEParams(&ambientRecord); }

void CAEAFE::StoreAEParamsWithPreflash() { StoreAEParams(&preflashRecord); }

void CAEAFE::StoreAEParamsWithFlashOff() {
  StoreAEParams(&flashOffRecord);
  // The flash-off tiles, for the brightness difference once the pre-flash is measured.
  std::memcpy(prevTileBrightness, tileBrightness, sizeof(prevTileBrightness));
  // Flash metering gets its own copy, so a later rewrite of `prevTileBrightness` does not reach
  // it.
  std::memcpy(flashMetering.flashOffTiles, tileBrightness, sizeof(flashMetering.flashOffTiles));
  faceCountAtFlashOff = static_cast<uint16_t>(FaceCount());
  largestPreflashFaceCount = faceCountAtFlashOff;

  const uint32_t preflashLines = mainFlashParams[kPreflashFrameLengthWord];
  if (preflashLines != 0) {
    // With a height of 3000 and a maximum of 4000, a word of 5000 leaves the frame size alone,
    // 3500 keeps the height at 3000 and makes 3500 the maximum, and 2500 sets both to 2500.
    if (preflashLines > virtFrmHeight && preflashLines >= maxVirtFrmHeight) {
      preflashFrameSizeChanged = 0;
      slowSyncFlag = 0;
      preflashActive = 1;
      return;
    }
    const uint32_t height = preflashLines > virtFrmHeight ? virtFrmHeight : preflashLines;
    SetVirtualFrameSize(0, height, preflashLines, 0);
    Configure();
    // Tells `RestoreFlashOffAEParams` to put the recorded frame size back.
    preflashFrameSizeChanged = 1;
  }
  slowSyncFlag = 0;
  preflashActive = 1;
}

void CAEAFE::RestoreAEParams(const q6isp::sFlashAEParams* record) {
  const q6isp::EITUpdateParams& saved = record->update;
  // Both indices are checked because the conversion below indexes `eitParams` with them; if either
  // is out of range, the saved fields are copied as they are and the frame heights stay untouched.
  const bool known =
      activeConfiguration < kEITConfigurations && record->configuration < kEITConfigurations;
  const bool sameConfiguration = record->configuration == activeConfiguration;
  const bool zeroGains = saved.analogGain == 0 || saved.digitalGain == 0;
  if (sameConfiguration || !known || zeroGains) {
    currentUpdate.exposure = saved.exposure;
    currentUpdate.sifrExposure = saved.sifrExposure;
    currentUpdate.analogGain = saved.analogGain;
    currentUpdate.digitalGain = saved.digitalGain;
    currentUpdate.sifrAnalogGain = saved.sifrAnalogGain;
    currentUpdate.sifrDigitalGain = saved.sifrDigitalGain;
    currentUpdate.extraGain = saved.extraGain;
    currentUpdate.vFrameSize = saved.vFrameSize;
    currentUpdate.sifrRDOffset = saved.sifrRDOffset;
    currentUpdate.sifrOn = saved.sifrOn;
    currentUpdate.EIT = saved.EIT;
    currentUpdate.previousEIT = saved.previousEIT;
    currentUpdate.splitPDOn = saved.splitPDOn;
    if (known) {
      if (record->frameSizeChanged != 0) {
        SetVirtualFrameSize(0, record->virtFrmHeight, record->maxVirtFrmHeight, 0);
        Configure();
      } else {
        virtFrmHeight = record->virtFrmHeight;
        maxVirtFrmHeight = record->maxVirtFrmHeight;
      }
    }
  } else {
    // A context switch since the store: the EIT carries over into the active configuration.
    const q6isp::sEITParams& active = eitParams[activeConfiguration];
    const q6isp::sEITParams& stored = eitParams[record->configuration];
    // Ticks mean different times under different clocks: 48,000 ticks are 2 ms at 24 MHz, but 1 ms
    // at 48 MHz. So the stored clock and binning gain go in along with the active ones.
    const q6isp::ae::ConvertedExposure out = q6isp::ae::ConvertToConfiguration(
        saved.EIT,
        {.integration = saved.exposure,
         .analogGain = saved.analogGain,
         .digitalGain = saved.digitalGain},
        {.on = saved.sifrOn,
         .exposure = saved.sifrExposure,
         .analogGain = saved.sifrAnalogGain,
         .digitalGain = saved.sifrDigitalGain},
        {.clockRate = stored.clockRate, .binningGain = record->binningGain},
        {.clockRate = active.clockRate,
         .lineLength = active.virtFrmWidth,
         .frameLines = active.virtFrmHeight,
         .maxHighAGC = maxHighAGC,
         .binningGain = binningGain},
        flickerFreq);
    currentUpdate.EIT = out.eit;
    // Both EIT fields get the converted value, so the saved previous EIT, which belongs to the
    // other configuration, is not carried over.
    currentUpdate.previousEIT = out.eit;
    currentUpdate.exposure = base::SaturateCast<uint32_t>(out.main.integration);
    currentUpdate.analogGain = base::SaturateCast<uint16_t>(out.main.analogGain);
    currentUpdate.digitalGain = static_cast<uint16_t>(out.main.digitalGain);
    currentUpdate.vFrameSize = out.frameLines;
    currentUpdate.sifrOn = out.sifr.on;
    if (out.sifr.on != 0) {
      currentUpdate.sifrExposure = out.sifr.exposure;
      currentUpdate.sifrAnalogGain = out.sifr.analogGain;
      currentUpdate.sifrDigitalGain = out.sifr.digitalGain;
      currentUpdate.sifrRDOffset = out.sifrRDOffset;
    }
    // The record's heights count lines of the other configuration, so the active configuration
    // supplies them here.
    virtFrmHeight = active.virtFrmHeight;
    maxVirtFrmHeight = active.maxVirtFrmHeight;
  }
  // Holds for both paths: the engine has to settle again from the restored exposure.
  isStable = 0;
  evMinusRatio = saved.evMinusRatio;
  sifrTurnoffDirty = sifrMode != 0;
}

void CAEAFE::RestoreFlashOffAEParams(const q6isp::sMetaData* meta, q6isp::sAEMetaDataExt* result,
                                     q6isp::wire::sCIspMetaDataSharedAE* host,
                                     const q6isp::sFlashAEParams* record,
                                     const q6isp::sFlashMetaData* flash) {
  (void)flash;
  EstimateCurrentBrightness();
  // Without a record the ambient one is restored, and the input target, the binning gain and
  // `restoreConfiguration` take nothing from it.
  const q6isp::sFlashAEParams* chosen = record != nullptr ? record : &ambientRecord;
  restoreConfiguration = -1;
  if (record != nullptr) {
    inputTargetBrightness = record->inputTargetBrightness;
    if (record->configuration != activeConfiguration) {
      // Has to precede `RestoreAEParams`, which passes the engine's `binningGain` to the
      // conversion; here both sides of it then use the recorded gain.
      binningGain = static_cast<uint16_t>(record->binningGain);
      restoreConfiguration = static_cast<int32_t>(record->configuration);
    }
  }
  RestoreAEParams(chosen);

  // The flash state of the result: nothing of the main flash is left.
  q6isp::sAEMetaData& core = result->core;
  core.flashPowerFraction = 0;
  core.flashTimeValid = 0;
  core.flashTiming[0] = 0;
  core.flashTiming[1] = 0;
  core.flashWeightedMean = 0;
  GetMetaData(meta, result, host, nullptr, nullptr);
  // Written after `GetMetaData`, so the record's lux stands whatever that call put there. Values
  // above 16 bits are clamped, not wrapped: 70,000 becomes 65,535.
  core.lux = static_cast<uint16_t>(std::min<uint32_t>(chosen->luxMean, 0xFFFF));
  core.luxLow = static_cast<uint16_t>(std::min<uint32_t>(chosen->luxLow, 0xFFFF));
  core.luxHigh = static_cast<uint16_t>(std::min<uint32_t>(chosen->luxHigh, 0xFFFF));

  // Undoes the pre-flash frame size with the heights of the chosen record; clearing the flag keeps
  // a second restore from doing it again.
  if (preflashFrameSizeChanged != 0) {
    SetVirtualFrameSize(0, chosen->virtFrmHeight, chosen->maxVirtFrmHeight, 0);
    Configure();
    preflashFrameSizeChanged = 0;
  }
  mainFlashActive = 0;
  slowSyncFlag = 0;
}
