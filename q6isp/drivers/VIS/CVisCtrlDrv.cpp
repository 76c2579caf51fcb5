// The video-stabilisation driver's frame: the steps of `Process` in order. The motion and lens
// samples are fetched in vis_samples.cpp, the core set up and the warps programmed here.
#include "q6isp/drivers/VIS/CVisCtrlDrv.h"

#include <algorithm>
#include <cstring>

#include "q6isp/IspEngine/CISPBESProcDrv.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/VIS/gvs_core.h"
#include "q6isp/drivers/VIS/vis_frame_inputs.h"
#include "q6isp/drivers/VIS/vis_sections.h"
#include "q6isp/service/CServices.h"
#include "q6isp/service/LensService/CLensService.h"
#include "q6isp/service/MotionService/CMotionService.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/VIS/CVisCtrlDrv";
constexpr uint32_t kFrontCamera = 1;
// Lens shift stays off on this channel in automatic mode; an explicit non-zero `lensShiftMode_`
// overrides that.
constexpr uint32_t kNoShiftChannel = 4;
/// Stabiliser modes in which the lens-shift samples are raw.
constexpr bool RawStabiliserMode(uint32_t mode) { return mode == 2 || mode == 5 || mode == 9; }

}  // namespace

CVisCtrlDrv::CVisCtrlDrv(const char* name, CObject* parent, uint32_t channel)
    : CObject(name, parent), channel_(channel) {}

// Clears the two loaded flags, so the next frame to get that far rebuilds the core and reloads the
// characterisation. The property flags, the overrides and `lastStabiliserMode_` keep their values
// across a channel start.
void CVisCtrlDrv::ChannelStartReset() {
  initialised_ = 0;
  characterizationLoaded_ = 0;
  lastLensIndex_ = 0;
  lastMotionIndex_ = 0;
  lensShiftMode_ = -1;
}

void CVisCtrlDrv::PropertySet(uint32_t value) {
  enabled_ = value & 1;
  dump_ = (value >> 1) & 1;
}

int CVisCtrlDrv::Info() const { return CObject::Info(); }

// Widens the frame's input and destination widths in place while the core runs and scales them
// back before the warps are programmed. `frame` and `metaData` must not be null; the host plane
// may be empty.
void CVisCtrlDrv::Process(std::span<std::byte> hostMetaData, const sMetaData* metaData,
                          CISPBESProcDrv* backEnd, _sVisProcessFrameInfo* frame, int* dmaArgument,
                          uint32_t dmaCount, uint32_t* status, GDCHeader* gdcHeader,
                          GDCTable* gdcTable, const sGdcMetaInfo* gdcMeta) {
  *status = 0;
  vis::Sections sections(hostMetaData);
  // Stamped ahead of every early return, so the host sees the flags even when no motion service
  // exists or stabilisation is off.
  StampSections(sections);
  CMotionService* motion = CMotionService::instance;
  if (motion == nullptr) return;
  uint64_t newest = 0;
  if (motion->GetLatestIndex(newest)) {
    WaitForMotion(*metaData, *frame, newest);
    (void)motion->GetLatestIndex(newest);
    // Runs before the enabled check, so motion is fetched even while stabilisation is off. The
    // index is read again just above because samples may have arrived during the wait.
    FetchMotion(*metaData, newest);
  }
  if (enabled_ == 0) return;

  // Output aspect over destination aspect. Output 1920x1080 with destination 1440x1080 gives 1.778
  // / 1.333 = 1.333. A zero divisor gives 0, and the frame is then left untouched by the return
  // below.
  const double aspect =
      frame->outputHeight == 0 || frame->destinationHeight == 0 || frame->destinationWidth == 0
          ? 0.0
          : (double(frame->outputWidth) / frame->outputHeight) /
                (double(frame->destinationWidth) / frame->destinationHeight);
  if (aspect <= 1e-5) return;
  const float r = static_cast<float>(aspect);
  // With r = 1.333 a width of 1440 becomes 1920, so the destination takes on the output's aspect
  // and the core can work with one scale for both axes.
  frame->inputWidth = static_cast<uint16_t>(frame->inputWidth * r);
  frame->destinationWidth = static_cast<uint16_t>(frame->destinationWidth * r);
  const uint32_t orientation = CServices::GetCameraOrientationByChannelId(channel_);

  if (initialised_ == 0) InitialiseCore(*metaData, *frame, orientation);
  const bool withGdc = gdcHeader != nullptr && gdcTable != nullptr && gdcMeta != nullptr;
  const _sGvsRect valid = ValidInputRect(*frame, withGdc ? gdcMeta : nullptr);
  GVSSetupValidInputRect(&core_, valid.x, valid.y, valid.width, valid.height);
  TrackStabiliserMode(sections);
  GVSSetupParameters(&core_, frame->inputWidth, frame->inputHeight, frame->outputWidth,
                     frame->outputHeight);
  sections.CopyOptions(options_);
  // Must come before `DescribeFrame`, since loading zeroes the whole frame description.
  if (characterizationLoaded_ == 0) LoadCharacterization(orientation);
  DescribeFrame(*metaData, *frame);
  if (core_.lensShiftEnabled != 0) FetchLensPositions();

  GVSGetPicIn(&frameDesc_, &picIn_);
  picIn_.lensShiftUnit = vis::FrameInputsOf(*metaData).lensShiftUnit;
  sections.CopyInputs(frameDesc_, picIn_);
  (void)GVSProcessOneFrame(&core_, &picIn_, warps_);
  sections.CopyResults(picIn_, core_, warps_);
  // The host gets the warps as the core made them; `ProgramWarps` then alters the same array in
  // place.
  sections.CopyWarps(core_.warpsPerFrame, warps_);

  frame->inputWidth = static_cast<uint16_t>(frame->inputWidth / r);
  frame->destinationWidth = static_cast<uint16_t>(frame->destinationWidth / r);
  uint32_t result = 0;
  ProgramWarps(backEnd, *frame, r, dmaArgument, dmaCount, &result, gdcHeader, gdcTable, withGdc);
  if (dump_ != 0) {
    sections.Dump(debugBlock0_, debugBlock1_);
    *status = result;
  }
}

void CVisCtrlDrv::StampSections(vis::Sections& sections) {
  sections.Stamp(enabled_ != 0, dump_ != 0);
  // Mode 4 turns lens shift off. This takes effect when the core is next initialised, in this same
  // frame if that is still due, and lasts until `ChannelStartReset` restores automatic.
  if (sections.StabiliserMode() == std::optional<uint32_t>(4)) lensShiftMode_ = 0;
}

// The larger of the two axis ratios, so that both axes are covered, times the crop allowance.
// Equal output and destination sizes give 1.1 with no valid crop set and 1.2 with a crop of 0.2. A
// zero destination side counts as ratio 0.
float CVisCtrlDrv::ZoomFactor(const _sVisProcessFrameInfo& frame) const {
  const float c = cropFraction_ > 0.0f && cropFraction_ < 0.5f ? 1.0f + cropFraction_ : 1.1f;
  const float zw =
      frame.destinationWidth != 0 ? float(frame.outputWidth) / frame.destinationWidth : 0.0f;
  const float zh =
      frame.destinationHeight != 0 ? float(frame.outputHeight) / frame.destinationHeight : 0.0f;
  return std::max(zw, zh) * c;
}

void CVisCtrlDrv::InitialiseCore(const sMetaData& m, const _sVisProcessFrameInfo& frame,
                                 uint32_t orientation) {
  const uint32_t fps = m.head.frameRate >> 8;
  _sGVSOptionIn o{};
  o.reserved1 = 1;
  o.binned = m.head.binningHorizontal != 0;
  o.reserved3[1] = 1;
  o.marginLimiting = 1;
  o.reserved6[0] = 1;
  o.smoothingPercent = 80;
  o.timeOffsetMs = static_cast<uint32_t>(motionTimeOffsetMs_);
  o.noDelayLine = 1;
  const uint32_t sensorRows = vis::FrameInputsOf(m).sensorOutputRows;
  o.pixelScale = sensorRows != 0 ? float(frame.inputHeight) / sensorRows : 0.0f;
  // The frame rate is in 1/256 fps, so 0x7800 is 120 fps. Below 115 fps a frame takes 6 samples,
  // from there up to exactly 120 it takes 2, and above that 1.
  o.samplesPerFrame = fps < 115 ? 6 : (m.head.frameRate <= 0x7800 ? 2 : 1);
  if (samplesOverride_ > 0) o.samplesPerFrame = static_cast<uint32_t>(samplesOverride_);
  o.rowStep = fps < 115 ? 32 : 128;
  if (rowStepExponentOverride_ > 0) o.rowStep = 1u << std::min(rowStepExponentOverride_, 10);
  // 48 steps of 32 rows reach 1536 rows: an output of 1080 keeps the step at 32, one of 2160
  // doubles it to 64. `ProgramWarps` passes on at most 47 warps.
  if (48 * o.rowStep < frame.outputHeight) o.rowStep *= 2;
  o.reserved40 = 0xFFFFFFFF;
  o.inputWidth = frame.inputWidth;
  o.inputHeight = frame.inputHeight;
  // Half the crop, as the margin is per side. The fallback of 0.05 matches the 1.1 in
  // `ZoomFactor`; keep the two range checks alike.
  o.marginFraction = cropFraction_ > 0.0f && cropFraction_ < 0.5f ? cropFraction_ / 2.0f : 0.05f;
  o.outputSizeMode = 1;
  o.outputWidth = frame.outputWidth;
  o.outputHeight = frame.outputHeight;
  const bool front = orientation == kFrontCamera;
  // Lens samples must be held in any case. Automatic mode then leaves out the front camera and
  // channel 4, while an explicit non-zero mode enables both.
  o.lensShiftEnabled =
      LensSamplesHeld() && ((lensShiftMode_ == -1 && !front && channel_ != kNoShiftChannel) ||
                            (lensShiftMode_ != -1 && lensShiftMode_ != 0));
  if (m.head.binningVertical != m.head.binningHorizontal) {
    VRN_LOG_AT(DbgLevelGet(), vrn::kWarningLevel, vrn::prefix::kWarning,
               "pMetaData binH %d, binW %d\n", m.head.binningVertical, m.head.binningHorizontal);
  }
  options_ = o;
  (void)GVSProessInitCore(&core_, &options_);
  (void)GVSProessInitCore2(&core_, &options_);
  // The centre of a pixel grid counted from 0: a width of 1920 gives 959.5.
  core_.characterization.principalPointX = (frame.inputWidth - 1) / 2.0;
  core_.characterization.principalPointY = (frame.inputHeight - 1) / 2.0;
  core_.characterization.frontCamera = front;
  GVSInitHallContext(&core_);
  writeIndex_ = readIndex_ = copiedIndex_ = 0;
  GVSPrintOptionIn(&options_);
  initialised_ = 1;
}

// The largest 16:9 rectangle of whole 16x9 units that fits the mesh's valid size, centred in the
// input. A valid size of 1900x1080 is limited by its width: k = 17100 / 144 = 118, giving
// 1888x1062, at (56, 69) in a 2000x1200 input. Without a mesh, or with a zero valid side, the
// whole input is valid.
_sGvsRect CVisCtrlDrv::ValidInputRect(const _sVisProcessFrameInfo& frame,
                                      const sGdcMetaInfo* meta) const {
  const int32_t w = frame.inputWidth, h = frame.inputHeight;
  if (meta != nullptr) {
    const int32_t wg = static_cast<int32_t>(vis::ValidWidth(*meta)),
                  hg = static_cast<int32_t>(vis::ValidHeight(*meta));
    if (wg != 0 && hg != 0) {
      const int32_t k = (16 * hg) / 9 < wg ? (16 * hg) / 144 : (9 * wg) / 144;
      return {(w - 16 * k) >> 1, (h - 9 * k) >> 1, 16 * k, 9 * k};
    }
  }
  return {0, 0, w, h};
}

// Acts on a change of mode alone; a missing mode keeps the last one. Going from 2 to 4 leaves the
// raw modes and asks for a reset, while 2 to 5 stays raw and does not.
void CVisCtrlDrv::TrackStabiliserMode(vis::Sections& sections) {
  const std::optional<uint32_t> mode = sections.StabiliserMode();
  if (!mode || *mode == lastStabiliserMode_) return;
  const bool raw = RawStabiliserMode(*mode);
  const bool reset = RawStabiliserMode(lastStabiliserMode_) && !raw;
  GVSUpdateHallContext(&core_, reset, raw);
  lastStabiliserMode_ = *mode;
}

void CVisCtrlDrv::LoadCharacterization(uint32_t orientation) {
  std::memset(static_cast<void*>(&frameDesc_), 0, sizeof frameDesc_);
  _sCameraCharacterizationData c{};
  const sLenCharacterizationData* data =
      CLensService::instance != nullptr
          ? CLensService::instance->GetLenCharacterizationData(channel_)
          : nullptr;
  // The record is copied byte for byte, so both types must keep the same layout; this checks just
  // their size.
  static_assert(sizeof(sLenCharacterizationData) == sizeof(_sCameraCharacterizationData));
  if (data != nullptr) {
    std::memcpy(&c, data, sizeof c);
  } else {
    c.carried32 = 4;
    c.carried16 = 0x0103;
    c.lensPositionKnee = 48.0f;
    c.focalOffsetA1 = 2742.1f;
    c.focalSlopeB1 = 0.9846f;
    c.focalOffsetA2 = 2750.2f;
    c.focalSlopeB2 = 0.7917f;
    c.sagCoefficient = 36.67f;
  }
  // Applies to the service's data and the built-in values alike, replacing the four focal terms
  // and leaving the rest.
  if (orientation == kFrontCamera) {
    c.focalOffsetA1 = c.focalOffsetA2 = 2860.0f;
    c.focalSlopeB1 = c.focalSlopeB2 = 0.0f;
  }
  frameDesc_.characterization = c;
  characterizationLoaded_ = 1;
}

// Refreshes the description for this frame, keeping the loaded characterisation but for its pixel
// scale, taken from the core, and its principal point, taken from the widened input size.
void CVisCtrlDrv::DescribeFrame(const sMetaData& m, const _sVisProcessFrameInfo& frame) {
  _sCameraCharacterizationData c = frameDesc_.characterization;
  c.pixelScale = core_.characterization.pixelScale;
  c.principalPointX = (frame.inputWidth >> 1) - 1.0;
  c.principalPointY = (frame.inputHeight >> 1) - 1.0;
  frameDesc_.characterization = c;
  const double hz = IspHz();
  frameDesc_.frameTime = hz > 0 ? m.head.timestamp / hz : 0.0;
  frameDesc_.timeOffsetNs = 0;
  // Needs the frame time set just above.
  frameDesc_.gravity = MeanGravityZ(frameDesc_.frameTime);
  const vis::FrameInputs in = vis::FrameInputsOf(m);
  frameDesc_.readoutUs = m.head.readoutTime;
  frameDesc_.sensorRows = static_cast<uint16_t>(in.sensorOutputRows);
  frameDesc_.totalRows = in.totalRows;
  frameDesc_.totalRowsDenominator = in.totalRows;
  frameDesc_.firstRowOffset = static_cast<uint16_t>(in.FirstRowOffset());
  frameDesc_.zoom = ZoomFactor(frame);
  frameDesc_.lensPosition = in.focusPosition;
  frameDesc_.exposureTime = in.exposureTime / 1e6;
  frameDesc_.inputWidth = frame.inputWidth;
  frameDesc_.inputHeight = frame.inputHeight;
  // Emptied here because `FetchLensPositions` is skipped while lens shift is off; last frame's
  // positions would otherwise remain.
  frameDesc_.lensList.count = 0;
  CopyNewMotion();
}

void CVisCtrlDrv::ProgramWarps(CISPBESProcDrv* backEnd, const _sVisProcessFrameInfo& frame,
                               float aspect, int* dmaArgument, uint32_t dmaCount, uint32_t* result,
                               GDCHeader* gdcHeader, GDCTable* gdcTable, bool withGdc) {
  uint32_t count = std::min(core_.warpsPerFrame, kGVSMaxWarps);
  if (count >= 48) count = 47;
  const float mx = static_cast<float>(core_.marginX), my = static_cast<float>(core_.marginY);
  for (uint32_t b = 0; b < count; ++b) {
    // diag(1/r, 1, 1) · M · [[1, 0, mx], [0, 1, my], [0, 0, 1]].
    float* m = warps_[b];
    // Moving the origin by the margins changes just the third column. An identity warp with
    // margins 96 and 54 gets m[2] = 96 and m[5] = 54, and m[8] stays 1.
    m[2] += m[0] * mx + m[1] * my;
    m[5] += m[3] * mx + m[4] * my;
    m[8] += m[6] * mx + m[7] * my;
    // Takes x from the widened input back to real pixels: with an aspect of 1.333 the 96 above
    // becomes 72.
    for (int e = 0; e < 3; ++e) m[e] /= aspect;
  }
  if (backEnd == nullptr) return;
  const uint32_t step = core_.transform.rowStep;
  if (!withGdc) {
    backEnd->SetWarperM3DmaBuffer(warps_, count, step, frame.inputWidth, frame.inputHeight,
                                  frame.outputWidth, frame.outputHeight, 0, 0, 1, dmaArgument,
                                  dmaCount, result);
  } else {
    backEnd->SetWarperGDCM3DmaBuffer(warps_, count, step, frame.inputWidth, frame.inputHeight,
                                     frame.outputWidth, frame.outputHeight, 0, 0, gdcHeader,
                                     gdcTable, dmaArgument, dmaCount, result);
  }
}
