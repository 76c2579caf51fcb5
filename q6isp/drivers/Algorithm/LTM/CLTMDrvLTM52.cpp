// The driver's frame: inputs from the statistics and the metadata, the engine, the temporal or
// motion-compensated filtering, the held result of a suspended update, and the output buffer.
#include "q6isp/drivers/Algorithm/LTM/CLTMDrvLTM52.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/neighbour_services.h"

namespace q6isp {

namespace {

constexpr uint32_t kFrameModeFrozen = 6;
constexpr uint32_t kProcModeExtended = 1;
constexpr uint32_t kProcModeMeanCurve = 2;
// One in 8.8 fixed point: a raw gain of 384 stands for 1.5.
constexpr float kFixed88 = 256.0f;
constexpr float kFixed412 = 4096.0f;
// Just below 16, where a 4.12 value in 16 bits ends; computeExposureRatio applies this cap,
// HrGainOf does not.
constexpr float kMaxHrFactor = 15.999f;

// Converts from 4.12, so a raw 6144 gives 1.5. With hrOn clear the result is a neutral 1.0,
// whatever the gain field holds.
float HrGainOf(const sMetaDataLTM& ltm) {
  return ltm.hrOn != 0 ? static_cast<float>(ltm.hrGain.get()) / kFixed412 : 1.0f;
}

// The array reference ties the size to the caller's buffer, which is also what is returned;
// snprintf cuts a long name short and still terminates it.
char* AppendedName(char (&name)[vrn::kNameSize], const char* base, const char* suffix) {
  std::snprintf(name, sizeof name, "%s%s", base, suffix);
  return name;
}

}  // namespace

// Inside a constructor the virtual Reset resolves to this class's override, so a new driver starts
// at strength 128, not at the base's 192.
CLTMDrvLTM52::CLTMDrvLTM52(const char* name, CObject* parent) : CLTMDrv(name, parent) {
  char engineName[vrn::kNameSize];
  engine = new CLTMComputeLTM52(AppendedName(engineName, name, "LTM52Compute"));
  (void)Reset();
}

CLTMDrvLTM52::~CLTMDrvLTM52() { delete engine; }

// Shared by Reset and InitParamsSet. The started, suspended and pending states, the shot count and
// the held records are left alone, so a suspension survives InitParamsSet.
void CLTMDrvLTM52::ResetLtm52() {
  faceData = {};
  filteredInput = {};
  filteredOutput = {};
  // These factors are neutral at 1, so they are set again after the records have been zeroed.
  filteredInput.gainFactor1 = 1.0f;
  filteredInput.gainFactor2 = 1.0f;
  filteredOutput.lutDivisor = 1.0f;
  firstFrame = true;
  motionCompensation = false;
  motionValid = false;
  remapAllowed = false;
  filterBankUsed = nullptr;
  iirStrength = 128;
  savedIirStrength = 128;
}

int32_t CLTMDrvLTM52::Reset() {
  const int32_t result = CLTMDrv::Reset();
  // Has to follow the base reset, which writes strength 192; the other order would lose the 128
  // set here.
  ResetLtm52();
  return result;
}

// Size and mode are ignored; the block layout comes from ResetParams.
int32_t CLTMDrvLTM52::InitParamsSet(uint16_t, uint16_t, eLTMMode) {
  ResetLtm52();
  return engine->Reset();
}

int32_t CLTMDrvLTM52::ResetParams(uint16_t width, uint16_t height) {
  const int32_t result = engine->Reset();
  // The filtered history and firstFrame are not touched here, so filtering carries on from the
  // earlier records.
  blockLayout = CLTMComputeLTM52::GetLTMBlockSize(width, height);
  return result;
}

int32_t CLTMDrvLTM52::Process(const sCLRProcHITHStat* statistics, const sMetaData* frame,
                              sLTMMetaDataBuffer* buffer) {
  const sMetaDataLTM& ltm = frame->ltm;
  const sMetaDataToneShading& tone = frame->toneShading;
  // Only the current frame's records are cleared; the filtered and held ones carry state from
  // frame to frame.
  input = {};
  output = {};
  meta = {};
  std::memset(homography, 0, sizeof homography);
  // Latches: one frame that allows the remap keeps it allowed until ResetLtm52.
  remapAllowed = remapAllowed || tone.gridRemapAllowed != 0;
  motionValid = false;
  const bool attitudeKnown =
      CMotionService::instance != nullptr &&
      CMotionService::instance->GetQuaternionByTs(frame->head.timestamp, attitude, false) == 0;
  // A strength above 256 is kept for read-back; the filters never weigh the past above 1.
  filterBank.strength = std::min(iirStrength, kMaxStrength);
  // Comes before the engine settings below, which read the spatial CCM and floor level bits from
  // driverMeta.flags.
  updateLocalMetaData(&driverMeta, frame);
  computeLocalHistograms(statistics, &input);
  computeGlobalHistogram(statistics, &input);
  updateColorInformation(&input, statistics, frame);
  meta.smoothPasses = 1;
  meta.smoothWeight = 2.0f;
  meta.hlgEnable = hlgEnable;
  meta.extendedRange = ltm.ltmProcMode == kProcModeExtended;
  meta.spatialCcmEnable = (driverMeta.flags & ltm_frame_flags::kSpatialCcm) != 0;
  meta.floorLevelEnable = (driverMeta.flags & ltm_frame_flags::kFloorLevel) != 0;
  // Must precede computeThumbnailHistogram, which takes the input.exposureRatio set here.
  FillScalarInputs(*frame);
  computeLumaFromThumbnail(statistics, ltm.thumbnail15Bit != 0, ltm.ltmGain, ltm.ltmLumaGain,
                           &input);
  computeThumbnailHistogram(statistics, false, ltm.ltmLumaGain, input.exposureRatio, &input);
  if (motionCompensation) FollowMotion(*frame, attitudeKnown);
  // Runs after FollowMotion so that a first frame can withdraw motionValid, there being no
  // previous grid to warp from.
  ChooseFilterBank(*frame);
  // Overrides meta and driverMeta once they are filled and before the engine and the output buffer
  // use them.
  if (!updateStarted) Bypass();
  RunEngine(*frame);
  ChooseOutput(*frame);
  assembleOutputBuffer(outputUsed, inputUsed, driverMetaUsed, buffer);
  return 0;
}

void CLTMDrvLTM52::FillScalarInputs(const sMetaData& frame) {
  const sMetaDataLTM& ltm = frame.ltm;
  const sMetaDataToneShading& tone = frame.toneShading;
  const float hr = HrGainOf(ltm);
  const float exposure = static_cast<float>(tone.integrationTime.get()) *
                         static_cast<float>(tone.exposureGainB.get()) *
                         static_cast<float>(tone.exposureGainA.get());
  input.exposureIndex = base::SaturateCast<uint64_t>(ltm.ltmGain.get() * exposure / hr);
  // The first operand is widened so that the whole product is formed in 64 bits. Three gains of
  // 256 and 10000 microseconds give 167772160000, which the division below turns into 0.01.
  const uint64_t product = uint64_t{tone.exposureGainC.get()} * tone.integrationTime.get() *
                           tone.exposureGainA.get() * tone.exposureGainD.get();
  // 2^24 for three 8.8 gains, 10^6 for microseconds.
  input.exposureProduct = static_cast<float>(product) / 16'777'216'000'000.0f;
  input.sceneLux = std::max(static_cast<float>(tone.sceneLux.get()), 1.0f);
  // Falls linearly with ltmScale: 1 up to 12, 0.5 at 22, and 0 from 32 on.
  input.globalFlareWeight = 1.0f - fminf(fmaxf(ltm.ltmScale.get() - 12.0f, 0.0f) / 20.0f, 1.0f);
  input.exposureRatio = computeExposureRatio(&frame) / ltm.ltmGain.get();
  input.gainFactor1 = static_cast<float>(ltm.toneGain.get()) / kFixed88;
  input.exposureLevel = fmaxf(0.5f * input.exposureProduct, 1.0f);
  // Frozen frames get 1 here because computeExposureRatio already multiplies extraGain into their
  // ratio.
  input.gainFactor2 = !motionCompensation && tone.frameMode.get() != kFrameModeFrozen
                          ? fmaxf(ltm.extraGain.get(), 1.0f)
                          : 1.0f;
  const uint32_t floorProduct =
      static_cast<uint32_t>(tone.exposureGainC.get()) * ltm.exposureGainF.get();
  // Two raw gains of 2048, 8.0 each, multiply to about 64, giving (64 - 16) / 80 = 0.6. Products
  // up to 16 give 0; there is no upper clamp, so products above 96 exceed 1.
  input.floorInput = fmaxf(static_cast<float>(floorProduct) / 65535.0f - 16.0f, 0.0f) / 80.0f;
}

void CLTMDrvLTM52::ChooseFilterBank(const sMetaData& frame) {
  if (firstFrame) {
    // Seeds both histories with the current exposure index, since the reset left them at zero and
    // no earlier frame exists to filter with.
    filteredInput.exposureIndex = input.exposureIndex;
    filteredOutput.exposureIndex = input.exposureIndex;
    motionValid = false;
    firstFrame = false;
    filterBankUsed = nullptr;
    return;
  }
  const bool filtered = frame.ltm.prevMS != 0 || frame.toneShading.standaloneFrame != 0;
  filterBankUsed = filtered ? &filterBank : nullptr;
}

void CLTMDrvLTM52::Bypass() {
  meta.bypass = 1;
  meta.spatialCcmEnable = 0;
  // Clears just these two bits; channel, floor level and mean curve stay as the frame reported
  // them. The factors below go to 1 to match.
  driverMeta.flags &=
      static_cast<uint8_t>(~(ltm_frame_flags::kHrOn | ltm_frame_flags::kSpatialCcm));
  driverMeta.hrFactor = 1.0f;
  driverMeta.gainD = 1.0f;
  driverMeta.ltmScale = 1.0f;
}

void CLTMDrvLTM52::RunEngine(const sMetaData& frame) {
  // Such frames use their own input and leave filteredInput untouched, so they do not disturb the
  // history of the frames that follow.
  if (frame.toneShading.standaloneFrame != 0 || motionValid) {
    inputUsed = &input;
  } else if (frame.toneShading.frameMode.get() == kFrameModeFrozen) {
    // A frozen frame reuses the last filtered input without advancing it.
    inputUsed = &filteredInput;
  } else {
    applyIIRFilter(&filteredInput, &input, filterBankUsed);
    inputUsed = &filteredInput;
  }
  engine->Process(inputUsed, &meta, &output);
}

void CLTMDrvLTM52::ChooseOutput(const sMetaData& frame) {
  // Returns before FilterAndHold: a standalone frame gets its own result even while suspended,
  // uses up no shot and leaves a pending capture for a later frame.
  if (frame.toneShading.standaloneFrame != 0) {
    outputUsed = &output;
    driverMetaUsed = &driverMeta;
    return;
  }
  if (motionValid) {
    applySpatialFilter(&filteredOutput, &output, gridMap, gridWeights);
  } else {
    // While shots remain, the held result is filtered along with the live one, so the output can
    // move. This must run before FilterAndHold counts the shot down, or the last shot would be
    // lost.
    if (nShotCount != 0) applyIIRFilter(&heldOutput, &output, filterBankUsed);
    applyIIRFilter(&filteredOutput, &output, filterBankUsed);
  }
  outputUsed = &filteredOutput;
  // Recorded only for frames that updated filteredOutput, so the attitude stays paired with the
  // grid it belongs to.
  previousAttitude = attitude;
  driverMetaUsed = &driverMeta;
  FilterAndHold();
}

void CLTMDrvLTM52::FilterAndHold() {
  if (holdPending) {
    // Copies instead of pointers, because the records chosen here are overwritten by later frames.
    // Taken before the pointers are switched to the held set below.
    heldOutput = *outputUsed;
    heldInput = *inputUsed;
    heldDriverMeta = *driverMetaUsed;
    holdPending = false;
  }
  if (!updateSuspended) {
    // Shots left over from a suspension are discarded, and the live records stay selected.
    nShotCount = 0;
    return;
  }
  if (nShotCount == 0) {
    // With no shots left, the held result goes out with its tables bit cleared. A count of 2 lets
    // two frames pass with the bit untouched, and the third clears it.
    heldOutput.validFlags &= static_cast<uint8_t>(~ltm_valid::kTables);
  } else {
    --nShotCount;
  }
  outputUsed = &heldOutput;
  inputUsed = &heldInput;
  driverMetaUsed = &heldDriverMeta;
}

float CLTMDrvLTM52::computeExposureRatio(const sMetaData* frame) {
  const sMetaDataLTM& ltm = frame->ltm;
  const sMetaDataToneShading& tone = frame->toneShading;
  const auto gain = [](uint32_t fixed) { return static_cast<float>(fixed) / kFixed88; };
  float ratio = gain(tone.exposureGainE) * gain(tone.exposureGainC) * gain(tone.exposureGainD) *
                gain(ltm.exposureGainF);
  // Zero means the gain is absent; multiplying it in would wipe out the whole ratio.
  if (ltm.exposureGainG != 0) ratio *= gain(ltm.exposureGainG);
  if (ltm.referenceExposureOn != 0) {
    // Scales by current over reference exposure: 20000 at gain 256 against 10000 at gain 256
    // doubles the ratio. Converting each factor first keeps the products out of integer
    // arithmetic.
    ratio *= (static_cast<float>(tone.integrationTime.get()) *
              static_cast<float>(tone.exposureGainA.get())) /
             (static_cast<float>(ltm.referenceIntegrationTime.get()) *
              static_cast<float>(ltm.referenceGain.get()));
  }
  const uint8_t bracket = ltm.brM;
  const bool bracketed =
      bracket == 1 || bracket == 6 || bracket == 15 || bracket == 16 || bracket == 17;
  if (tone.standaloneFrame != 0 && ltm.ltmProcMode != kProcModeExtended && bracketed) {
    ratio *= gain(ltm.bracketGain);
  }
  if (tone.frameMode == kFrameModeFrozen) {
    ratio = static_cast<float>(std::fmax(static_cast<double>(ltm.extraGain.get()), 1.0) *
                               static_cast<double>(ratio));
  }
  if (ltm.hrOn != 0) {
    const double hr = static_cast<double>(ltm.hrGain.get()) / 4096.0;
    // Held between 1 and 15.999, so a raw hrGain of 2048, or 0.5, leaves the ratio unchanged.
    ratio = static_cast<float>(static_cast<double>(ratio) *
                               std::fmax(1.0, std::fmin(hr, static_cast<double>(kMaxHrFactor))));
  }
  return ratio;
}

void CLTMDrvLTM52::updateLocalMetaData(sLtmDriverMetaData* summary, const sMetaData* frame) {
  const sMetaDataLTM& ltm = frame->ltm;
  const sMetaDataToneShading& tone = frame->toneShading;
  namespace flag = ltm_frame_flags;
  uint8_t flags = 0;
  if (ltm.hrOn != 0) flags |= flag::kHrOn;
  if (ltm.spatialCcmInfo.enable != 0) flags |= flag::kSpatialCcm;
  // The mask keeps a channel number above 7 from spilling into neighbouring flags.
  flags |= static_cast<uint8_t>((frame->focusFrame.channel & 7) << flag::kChannelShift);
  // Standalone frames never carry this bit, so Process leaves floorLevelEnable off for them even
  // in extended mode.
  if (ltm.ltmProcMode == kProcModeExtended && tone.standaloneFrame == 0) flags |= flag::kFloorLevel;
  if (ltm.ltmProcMode == kProcModeMeanCurve) flags |= flag::kMeanCurve;
  summary->frameNumber = frame->head.frameNumber;
  summary->flags = flags;
  summary->hrFactor = HrGainOf(ltm);
  summary->gainD = static_cast<float>(tone.exposureGainD.get()) / kFixed88;
  summary->ltmScale = ltm.ltmScale;
  // Bit 0 is bracketFlag, bits 1 to 3 BC, bit 4 flash and bits 5 to 7 auxFlags. Values 1, 2, 1 and
  // 3 pack to 1 + 4 + 16 + 96 = 117.
  summary->captureFlags = static_cast<uint8_t>((tone.bracketFlag & 1) | (tone.BC & 7) << 1 |
                                               (tone.flash & 1) << 4 | (tone.auxFlags & 7) << 5);
}

}  // namespace q6isp
