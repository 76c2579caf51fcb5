// The video-HDR vision path: a frame's two split-readout exposures become two quarter-size 12-bit
// images, one a register bank, each through black level and gain, radial vignetting correction, a
// square-root global curve (the second exposure's scaled by the exposure ratio) and the vision
// noise filter; both images go out on output 2.
#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/drivers/FE/Q8/CDMADrvQ8.h"
#include "q6isp/drivers/FE/Q8/CVisionStatsDrvQ8.h"
#include "q6isp/filters/VisionProc/Q8/CVisionResizeQ8.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "vrn/buffer/CBuffer.h"
#include "vrn/buffer/CBufferPool.h"
#include "vrn/core/CLogger.h"

namespace {
constexpr char kLogSource[] = "CVisionResizeQ8";
constexpr size_t kVHDRPool = 3, kVHDROutput = 2;
/// The noise model's luma points: 0, 32, … 1024.
constexpr uint16_t kNoiseLevelStep = 32;
constexpr eDMACompandExpandType kNoCompanding = eDMACompandExpandType{0};

/// The 40 bytes after the four buffers of output 2.
struct sVHDROutput {
  uint32_t frameNumber;
  uint16_t width;
  uint16_t height;
  // Gets no initialiser where the struct is built, so the language sets it to zero.
  std::byte zero[32];
};
// The struct is posted as raw bytes, so its size is part of the message layout: 4 + 2 + 2 + 32,
// with no padding.
static_assert(sizeof(sVHDROutput) == 40);
}  // namespace

void CVisionResizeQ8::InitVHDRVisPipeParam(const q6isp::sMetaData& meta) {
  vhdr::Init(vhdr_, meta, radialGainScale, radialGains);
}

// Init has to come before FrameUpdate, which compares the frame's ratio with the stored one. On
// the first frame the two are equal, so curve 1 is not built twice.
void CVisionResizeQ8::GenVHDRVisPipeParam(const q6isp::sMetaData& meta) {
  // 1.
  if (vhdr_.initialised == 0) InitVHDRVisPipeParam(meta);
  // 2-3.
  const vhdr::NoiseQuery q = vhdr::FrameUpdate(vhdr_, meta);
  // 4.
  CNoiseModel* model = CNoiseModel::instance;
  // Without a model the standard-deviation table keeps what it held before; the other parameters
  // are already up to date.
  if (model == nullptr) return;
  std::array<uint16_t, sVHDRVisPipeParam::kNoisePoints> levels{};
  for (size_t i = 0; i < levels.size(); ++i) levels[i] = static_cast<uint16_t>(i * kNoiseLevelStep);
  std::array<uint32_t, sVHDRVisPipeParam::kNoisePoints> values{};
  // The answers come back in the same order as the levels, one for each of the 33 luma points, and
  // StdTableSet then scales them into the filter's table.
  model->GetStdTableByID(q.sensorId, false, false, q.exposureFlag, q.hdr, false, q.noiseModelGain,
                         q.gainA, q.gainB, q.rangeExpansionGain, q.exposureRatioRequest,
                         levels.data(), static_cast<uint8_t>(levels.size()), values.data(), true);
  vhdr::StdTableSet(vhdr_, values);
}

// Takes two buffers, derives the parameters once, programs both banks from them, then routes the
// frame and signals. The frame must have its metadata buffer, since the sizes are read from it
// straight away.
void CVisionResizeQ8::InputProcessVHDRResize(sVisionResizeQ8FrameDescr& frame) {
  q6isp::sMetaData* meta = MetaOf(frame);
  // 1.
  frame.vhdrOutput[0] = frame.vhdrOutput[1] = nullptr;
  frame.firstDmaDone = 0;
  frame.frameNumber = meta->head.frameNumber;
  const uint32_t width = meta->visionInput.width;
  const uint32_t height = meta->visionInput.height;
  // Kept in the metadata so that OutputFrameVHDRResize can read the size back when the DMA is
  // done.
  meta->visionInput.vhdrOutputSize[0] = width / 4;
  meta->visionInput.vhdrOutputSize[1] = height / 4;
  // 2.
  CBufferPool* pool = BufferPoolGet(kVHDRPool);
  if (pool != nullptr) {
    // Neither request waits, so an empty pool abandons the frame instead of stalling the thread.
    frame.vhdrOutput[0] = pool->Get(os::kNoWait);
    frame.vhdrOutput[1] = pool->Get(os::kNoWait);
  }
  const bool buffers =
      pool != nullptr && frame.vhdrOutput[0] != nullptr && frame.vhdrOutput[1] != nullptr;
  if (!buffers) {
    VRN_ERROR("ch %d vHDR visionReize buffer unavailable!", static_cast<int>(channel));
  } else if (meta->visionInput.splitReadout == 0) {
    VRN_ERROR("ch %d vHDR resize input not in SIFR split mode!", static_cast<int>(channel));
  }
  // One buffer alone is not enough, as each bank writes its own image. The semaphore is signalled
  // on this path too, and ReleaseRecord gives back a single buffer that was obtained as well as
  // the input record.
  if (!buffers || meta->visionInput.splitReadout == 0) {
    SignalProgrammed(frame);
    ReleaseRecord(frame);
    PostEvent(kFrameAbandoned);
    return;
  }
  // 3.
  GenVHDRVisPipeParam(*meta);
  // 4.
  ProgramVHDRBank(frame, *meta, 0, *frame.vhdrOutput[0]);
  ProgramVHDRBank(frame, *meta, 1, *frame.vhdrOutput[1]);
  // 5.
  frame.bank = BankOf(frame);
  // Routing follows the programming of both banks, and the signal comes last, so it is raised only
  // once the registers are written.
  RouteToVision(frame, frame.bank, kDestinationMain);
  SignalProgrammed(frame);
}

// Writes the whole vision pipe for one exposure. The two calls for a frame differ in the bank, the
// output buffer and the global curve; the rest comes from the shared parameters, which must be
// generated first.
void CVisionResizeQ8::ProgramVHDRBank(const sVisionResizeQ8FrameDescr& frame,
                                      const q6isp::sMetaData& meta, uint32_t bank,
                                      CBuffer& buffer) {
  const uint32_t width = meta.visionInput.width;
  const uint32_t height = meta.visionInput.height;
  const auto selection = static_cast<eRegisterBankSelection>(bank);
  // The selection must precede the register writes below, or they would land in the bank chosen
  // earlier.
  stats_->RegisterBankSelect(selection);
  resizedOut_->RegisterBankSelect(selection);
  const uint64_t word = meta.head.streamWord;
  // Each exposure is read at half the frame's width and height and written at a quarter: a 3840 x
  // 2160 frame gives a 1920 x 1080 input and a 960 x 540 image.
  sVisionDrvIOConfig input{.width = static_cast<uint16_t>(width / 2),
                           .height = static_cast<uint16_t>(height / 2),
                           .pixelArrangement = static_cast<uint32_t>(word >> 24 & 0xFF),
                           .pixelFormatIndex = static_cast<uint32_t>(word >> 16 & 0xFF),
                           .packType = static_cast<uint32_t>(word >> 32 & 0xF)};
  (void)stats_->InputConfig(&input, InputSelection(), uint8_t{0});
  const vrn::Plane plane = buffer.PlaneGet(0);
  const auto bus = hal::Translate(plane.address);
  // A failed address translation programs bus address 0.
  resizedOut_->DMAConfig(bus ? bus->value() : 0, plane.stride, 0, 0);
  resizedOut_->Config(width / 4, height / 4, kDMARaw16, eFEPixelPackType{1}, kNoCompanding);
  resizedOut_->Enable(true);
  ProgramPDP(meta, true);
  stats_->DPREnable(false);
  stats_->PreProcessingConfig(eVisionDrvPreInputPixType{0}, eVisionDrvPreDownSize{2});
  stats_->PreProcessingSubsampleFactorSet(0, 0, false);
  stats_->PreProcessingOffsetSet(0, 0);
  stats_->PreProcessingLumaCoeffSet(vhdr_.lumaCoefficients[0], vhdr_.lumaCoefficients[1],
                                    vhdr_.lumaCoefficients[2]);
  stats_->YGOCEnable(true);
  stats_->YGOCConfig(vhdr_.ygocGain, vhdr_.ygoc8, vhdr_.ygocOffset, vhdr_.ygoc32, vhdr_.ygoc16[0],
                     vhdr_.ygoc16[1]);
  stats_->RVCEnable(true);
  stats_->RVCConfig(vhdr_.rvc8[0], vhdr_.rvc8[1], vhdr_.rvcWidth, vhdr_.rvcHeight);
  stats_->RVCRadScaleSet(vhdr_.rvcRadialScale);
  stats_->RVCRadGainMemAccess(vhdr_.rvcRadialGains.data(), 0,
                              static_cast<uint16_t>(vhdr_.rvcRadialGains.size()), true);
  stats_->GlobalLutConfig(true);
  // Compared with the raw bank word from the frame's extra info, not with the result of BankOf.
  // The bank that matches gets curve 0, the other the curve scaled by the exposure ratio. With
  // word 1, bank 1 gets curve 0 and bank 0 gets curve 1.
  const bool own = bank == InfoOf(frame).bank;
  stats_->GlobalLutMemAccess(vhdr_.globalCurves[own ? 0 : 1].data(), 0,
                             static_cast<uint8_t>(sVHDRVisPipeParam::kCurvePoints), true);
  stats_->VNFEnable(true);
  stats_->VNFConfig(vhdr_.vnfConfig[0], vhdr_.vnfConfig[1] != 0, vhdr_.vnfConfig[2] != 0,
                    vhdr_.vnfConfig[3] != 0);
  stats_->VNFParamSet(vhdr_.vnfParam8[0], vhdr_.vnfParam8[1], vhdr_.vnfParam16[0],
                      vhdr_.vnfParam16[1], vhdr_.vnfParam16[2], vhdr_.vnfParam16[3]);
  stats_->VNFStdYLutAccess(vhdr_.vnfStdTable.data(), 0,
                           static_cast<uint8_t>(sVHDRVisPipeParam::kNoisePoints), true);
  stats_->VNFDotDetectLutAccess(vhdr_.vnfDotTable.data(), 0,
                                static_cast<uint8_t>(sVHDRVisPipeParam::kNoisePoints), true);
  stats_->VNFYCoeffAccess(vhdr_.vnfLumaKernel.data(), 0,
                          static_cast<uint8_t>(sVHDRVisPipeParam::kKernel), true);
  stats_->MMSEnable(false);
  // The image already has its final size here, so the resizer is off; its source, crop and output
  // are still set to the same quarter size, a 1:1 setup.
  resizer_->Enable(false);
  resizer_->SetSrcSize(width / 4, static_cast<uint16_t>(height / 4));
  resizer_->SetupRes(0.0f, 0.0f, static_cast<float>(width / 4), static_cast<float>(height / 4),
                     width / 4, height / 4);
}

// Runs from ProcessCompleted before ReleaseRecord, because the input buffers it posts are found
// through the frame's record.
void CVisionResizeQ8::OutputFrameVHDRResize(sVisionResizeQ8FrameDescr& frame) {
  CBuffer* a = frame.vhdrOutput[0];
  CBuffer* b = frame.vhdrOutput[1];
  CPipe* out = OutputGet(kVHDROutput);
  if (a != nullptr && b != nullptr && out != nullptr) {
    // Done before the post, so both images are invalidated by the time a receiver gets them.
    a->Invalidate();
    b->Invalidate();
    CBuffer* second = InputBuffer(frame, 1);
    bool withSection = false;
    if (second != nullptr) {
      // The second input buffer goes along only if the 32-bit word at byte 20 of its data can be
      // loaded and is not zero.
      const auto header = base::Load<uint32_t>(second->DataGet(0), 20);
      withSection = header && *header != 0;
    }
    const q6isp::sMetaData* meta = MetaOf(frame);
    const sVHDROutput data{.frameNumber = frame.frameNumber,
                           .width = static_cast<uint16_t>(
                               meta != nullptr ? meta->visionInput.vhdrOutputSize[0].get() : 0u),
                           .height = static_cast<uint16_t>(
                               meta != nullptr ? meta->visionInput.vhdrOutputSize[1].get() : 0u)};
    // The message has four fixed places; an absent second input leaves a null in the last one, so
    // the positions of the images do not move.
    CBuffer* const buffers[] = {InputBuffer(frame, 0), a, b, withSection ? second : nullptr};
    // The post does not wait: when the pipe is full the images are dropped with a warning.
    if (out->Post(vrnMsg::Buffers(NextMessageSequence(), buffers, vrn::BytesOf(data)),
                  os::kNoWait) != 0) {
      VRN_WARNING("%s: Output pipe full", NameGet());
    }
  }
  // The frame gives up its references whether or not the post succeeded. Clearing the pointers
  // keeps ReleaseRecord, which runs next, from releasing them a second time.
  for (CBuffer*& owned : frame.vhdrOutput) {
    if (owned != nullptr) owned->Release();
    owned = nullptr;
  }
}
