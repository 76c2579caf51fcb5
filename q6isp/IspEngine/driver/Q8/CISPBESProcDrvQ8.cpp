// The driver's life and its register setters. Every setter reads the word from the shadow, changes
// its bits and writes it back through Write, which widens the dirty range.
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"

#include "base/arithmetic.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/driver/Q8/bes_proc_defaults.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "rtxc/rtxc.h"
#include "vrn/os/pools.h"

namespace {
constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8";
namespace regs = q6isp::wire::bes_proc;

/// The logical DMA of each slot of eBESProcDMA.
constexpr uint32_t kSlotDmas[] = {191, 176, 178, 183, 184, 189, 190, 192, 177};
/// Pipe-select codes of input sources 0-4, and the shared register each scaler's code goes to.
constexpr uint8_t kPipeSelect[CISPBESProcDrvQ8::kScalers][5] = {{15, 26, 27, 28, 38},
                                                                {15, 26, 27, 0, 47}};
constexpr unsigned kPipeSelectEntry[CISPBESProcDrvQ8::kScalers] = {23, 22};
constexpr uint32_t kMaxStep = 0x4'0000;

bool TwoPlaneOutput(eBESProcOutputFormat format) {
  return format == kBESProcOut2Plane8 || format == kBESProcOut2Plane16 ||
         format == kBESProcOut2Plane16Alt;
}
bool TwoPlane420(eDMAPixelFormat format) {
  return format == kDMAYCC4208_2Plane || format == kDMAYCC42010_2Plane;
}
/// round(in x 65536 / out), half up, at most 4.0.
uint32_t Step(uint32_t in, uint32_t out) {
  const uint64_t twice = base::DivideOrZero(uint64_t{in} << 17, uint64_t{out});
  return static_cast<uint32_t>(std::min<uint64_t>((twice + 1) >> 1, kMaxStep));
}
}  // namespace

CISPBESProcDrvQ8::CISPBESProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* regConfig,
                                   CISPLogicalDMAManagerQ8* manager)
    : CISPBESProcDrv(name, parent), regConfig_(regConfig) {
  dmaSection_ = regConfig_->GetSectionIdFromOffset(0x9'4738);
  suspendFunc = Suspend;
  resumeFunc = Resume;
  if (staticCountLock == 0) staticCountLock = CResourcePool::instance->ObjectAcquire();
  Lock();
  if (staticCount++ == 0) {
    if (!staticWarpM3Loaded) LoadWarpM3();
    if (!staticSensorM3Loaded) LoadSensorM3();
  }
  Unlock();
  mesh_ = new MeshWorkspace;
  SetRegConfig_private(regConfig, manager);
  gdcEnable_ = 0;
  Reset();
}

CISPBESProcDrvQ8::~CISPBESProcDrvQ8() {
  Lock();
  const bool last = --staticCount == 0;
  if (last) Suspend();
  Unlock();
  if (last) {
    CResourcePool::instance->ObjectReturn(staticCountLock);
    staticCountLock = 0;
  }
  delete mesh_;
}

void CISPBESProcDrvQ8::Lock() {
  if (staticCountLock != 0) KS_lockw(staticCountLock);
}
void CISPBESProcDrvQ8::Unlock() {
  if (staticCountLock != 0) KS_unlock(staticCountLock);
}

void CISPBESProcDrvQ8::SetRegConfig_private(CIspHWRegConfigQ8* regConfig,
                                            CISPLogicalDMAManagerQ8* manager) {
  regConfig_ = regConfig;
  manager_ = manager;
  for (CISPLogicalDMA*& dma : pDMA) dma = nullptr;
  if (manager_ == nullptr) return;
  for (unsigned slot = 0; slot < std::size(kSlotDmas); ++slot) {
    pDMA[slot] = manager_->GetDma(kSlotDmas[slot], false);
  }
}

uint32_t CISPBESProcDrvQ8::Read(uint32_t offset) { return regConfig_->ReadRegValue(offset); }

void CISPBESProcDrvQ8::Write(uint32_t offset, uint32_t value) {
  regConfig_->WriteRegValue(offset, value);
  regConfig_->MarkDirty(offset, offset);
}

int CISPBESProcDrvQ8::Reset() {
  WriteDefaults();
  EnableScaler(false, 0);
  EnableScaler(false, 1);
  diagnosticMode_ = 0;
  caches_ = {};
  return 0;
}

// The scaler table's first pair (the scaler configuration) is left out: the scaler's disable bit
// is all that Reset sets there.
void CISPBESProcDrvQ8::WriteDefaults() {
  for (const bes_defaults::Pair& pair : bes_defaults::DmaAndPyramid())
    Write(pair.offset, pair.value);
  const auto scalers = bes_defaults::ScalersAndOutput();
  for (size_t i = 1; i < scalers.size(); ++i) Write(scalers[i].offset, scalers[i].value);
}

void CISPBESProcDrvQ8::SetSrcSize(uint32_t width, uint32_t height, uint8_t scaler) {
  if (scaler >= kScalers) return;
  const uint32_t offset = regs::kSourceSize[scaler];
  Write(offset, regs::kHeight.with(regs::kWidth.with(Read(offset), width), height));
}

void CISPBESProcDrvQ8::SetScalerCropStart(uint32_t x, uint32_t y, uint8_t scaler) {
  if (scaler >= kScalers) return;
  constexpr uint32_t kKept = 0xC000'0000;
  const uint32_t cropX = regs::kCropX[scaler], cropY = regs::kCropY[scaler];
  Write(cropX, (Read(cropX) & kKept) | static_cast<uint32_t>(regs::kCropStart.of(x)));
  Write(cropY, (Read(cropY) & kKept) | static_cast<uint32_t>(regs::kCropStart.of(y)));
}

void CISPBESProcDrvQ8::SetDDAStep(uint32_t horizontal, uint32_t vertical, uint8_t scaler) {
  if (scaler >= kScalers) return;
  Write(regs::kStepX[scaler], regs::kStep.with(Read(regs::kStepX[scaler]), horizontal));
  Write(regs::kStepY[scaler], regs::kStep.with(Read(regs::kStepY[scaler]), vertical));
}

void CISPBESProcDrvQ8::EnableScaler(bool on, uint8_t scaler) {
  if (scaler >= kScalers) {
    VRN_ERROR("EnableScaler(): Scaler %d is not supported in Q8's BES.\n", scaler);
    return;
  }
  const uint32_t offset = regs::kScalerConfig[scaler];
  Write(offset, regs::kDisabled.with(Read(offset), !on));
}

void CISPBESProcDrvQ8::SetScalerVertNumTap(eBESProcScl_Config_VertNumTap taps, uint8_t scaler) {
  if (scaler >= kScalers) {
    VRN_ERROR("SetScalerVertNumTap(): Scaler %d is not supported in Q8's BES.\n", scaler);
    return;
  }
  const uint32_t field = (taps - 1) % 8;
  const uint32_t offset = regs::kScalerConfig[scaler];
  const uint32_t word = regs::kVertTapsA[scaler].with(Read(offset), field);
  Write(offset, regs::kVertTapsB[scaler].with(word, field));
}

void CISPBESProcDrvQ8::SetBesProcTileConfig(uint8_t scaler, bool twoPlaneOut, bool twoPlaneIn,
                                            bool compressed) {
  if (scaler >= kScalers) return;
  const uint32_t offset = regs::kTileConfig[scaler];
  uint32_t word = regs::kCompressedOut.with(Read(offset), compressed);
  word = regs::kTileTwoPlaneIn.with(word, twoPlaneIn);
  Write(offset, regs::kTileTwoPlaneOut.with(word, twoPlaneOut));
}

void CISPBESProcDrvQ8::SetWarpConfig(uint32_t value) { Write(regs::kScalerConfig[0], value); }
uint32_t CISPBESProcDrvQ8::GetWarpConfig() { return Read(regs::kScalerConfig[0]); }

void CISPBESProcDrvQ8::SetupWarpConfig(uint32_t, uint32_t, uint32_t, uint32_t p4, uint32_t p5,
                                       uint32_t, uint32_t, uint32_t p8, uint32_t p9, uint32_t,
                                       uint32_t p11, uint32_t p12) {
  if (p8 >= kScalers) {
    VRN_ERROR("SetupWarpConfig(): Scaler %d is not supported in Q8's BES.\n", p8);
    return;
  }
  const uint32_t offset = regs::kScalerConfig[p8];
  uint32_t word = regs::kVertTapsA[p8].with(Read(offset), p4 & 7);
  word = regs::kVertTapsB[p8].with(word, p4 & 7);
  if (p8 == 0) {
    word = regs::kWidthClass.with(word, p5);
    word = regs::kTwoScalerWarp.with(word, (p9 & 1) != 0);
    const uint32_t mode = regs::kMode.with(Read(regs::kWarpMode), p11);
    Write(regs::kWarpMode, regs::kBypass.with(mode, (p12 & 1) != 0));
  }
  Write(offset, word);
}

void CISPBESProcDrvQ8::ConfigInputSource(uint8_t scaler, uint8_t source) {
  if (scaler >= kScalers) {
    VRN_ERROR("ConfigInputSource(): Scaler %d is not supported in Q8's BES.\n", scaler);
    return;
  }
  const uint32_t code = source < 5 ? kPipeSelect[scaler][source] : 0;
  Write(q6isp::wire::kSharedControlRegisters[kPipeSelectEntry[scaler]], code);
}

void CISPBESProcDrvQ8::SetOutputPictureSizeFormat(uint16_t inWidth, uint16_t inHeight,
                                                  uint16_t outWidth, uint16_t outHeight,
                                                  uint16_t topOffset, eBESProcOutputFormat format,
                                                  uint8_t plane, uint8_t pack, uint8_t scaler,
                                                  bool computeCoefficients, uint8_t,
                                                  eDMAPixelFormat inputFormat, bool fourTaps) {
  if (scaler >= kScalers) {
    VRN_ERROR("SetOutputPictureSizeFormat(): Scaler %d is not supported in Q8's BES.\n", scaler);
    return;
  }
  const bool twoPlane = TwoPlaneOutput(format);
  if (scaler == 0 && (format == kBESProcOut1Plane8 || format == kBESProcOut1Plane16)) {
    VRN_ERROR("Does not support 1 plane for Faskel WARP\n");
    return;
  }
  const uint32_t offset = regs::kScalerConfig[scaler];
  uint32_t word = regs::kTwoPlaneOut.with(Read(offset), twoPlane);
  word = regs::kInputTwoPlane420[scaler].with(word, TwoPlane420(inputFormat));
  word = regs::kPlaneFlag[scaler].with(word, plane != 0);
  word = regs::kPackFlag[scaler].with(word, twoPlane && pack != 0);
  Write(offset, word);
  const uint32_t size = regs::kOutputSize[scaler];
  Write(size, regs::kHeight.with(regs::kWidth.with(Read(size), outWidth), outHeight + topOffset));
  if (computeCoefficients) {
    ComputeCoefficients(inWidth, inHeight, outWidth, outHeight, scaler, twoPlane, inputFormat,
                        fourTaps);
  }
}

void CISPBESProcDrvQ8::ComputeCoefficients(uint32_t inWidth, uint32_t inHeight, uint32_t outWidth,
                                           uint32_t outHeight, uint8_t scaler, bool twoPlane,
                                           eDMAPixelFormat inputFormat, bool fourTaps) {
  const uint32_t horizontal = Step(inWidth, outWidth);
  const uint32_t vertical = Step(inHeight, outHeight);
  SetDDAStep(horizontal, vertical, scaler);
  if (AlgoMisc::mpInstance == nullptr) AlgoMisc::CreateInstance();
  AlgoMisc& misc = *AlgoMisc::mpInstance;
  CoefficientCache& cache = caches_[scaler];
  signed char index = 0;
  const int16_t* table = misc.GetBESCoeffs(horizontal, index);
  if (static_cast<uint8_t>(index) != cache.horizontal) {
    WriteCoefficients(regs::kLumaHorizontal[scaler], table);
    WriteCoefficients(regs::kChromaHorizontal[scaler], table);
    cache.horizontal = static_cast<uint8_t>(index);
  }
  auto vertical_table = [&](uint32_t step, signed char& at) {
    return fourTaps ? misc.GetBESCoeffs4Taps(step, at) : misc.GetBESCoeffs(step, at);
  };
  signed char lumaIndex = 0;
  const int16_t* luma = vertical_table(vertical, lumaIndex);
  SetScalerVertNumTap(fourTaps ? kBESProcVertTaps4 : kBESProcVertTaps8, scaler);
  WriteCoefficients(regs::kLumaVertical[scaler], luma);
  signed char chromaIndex = lumaIndex;
  const int16_t* chroma = luma;
  if (twoPlane && !TwoPlane420(inputFormat)) chroma = vertical_table(2 * vertical, chromaIndex);
  WriteCoefficients(regs::kChromaVertical[scaler], chroma);
  cache.verticalLuma = static_cast<uint8_t>(lumaIndex);
  cache.verticalChroma = static_cast<uint8_t>(chromaIndex);
}

void CISPBESProcDrvQ8::WriteCoefficients(uint32_t offset, const int16_t* values) {
  if (values == nullptr) return;
  for (unsigned i = 0; i < kCoefficients; ++i) {
    Write(offset + 4 * i, static_cast<uint16_t>(values[i]));
  }
}

void CISPBESProcDrvQ8::ReadCoefficients(uint32_t offset, int16_t* values) {
  for (unsigned i = 0; i < kCoefficients; ++i) {
    values[i] = static_cast<int16_t>(Read(offset + 4 * i));
  }
}

void CISPBESProcDrvQ8::CoefficientAccess(const char* what, const ScalerOffsets& offsets,
                                         int16_t* values, uint8_t scaler, bool write) {
  if (scaler >= kScalers) {
    VRN_ERROR("%s(): Scaler %d is not supported in Q8's BES.\n", what, scaler);
    return;
  }
  const uint32_t offset = offsets[scaler];
  if (write) {
    WriteCoefficients(offset, values);
  } else {
    ReadCoefficients(offset, values);
  }
}

void CISPBESProcDrvQ8::ScalerCoeffYHorzAccess(int16_t* values, uint8_t scaler, bool write) {
  CoefficientAccess("ScalerCoeffYHorzAccess", regs::kLumaHorizontal, values, scaler, write);
}
void CISPBESProcDrvQ8::ScalerCoeffYVertAccess(int16_t* values, uint8_t scaler, bool write) {
  CoefficientAccess("ScalerCoeffYVertAccess", regs::kLumaVertical, values, scaler, write);
}
void CISPBESProcDrvQ8::ScalerCoeffCHHorzAccess(int16_t* values, uint8_t scaler, bool write) {
  CoefficientAccess("ScalerCoeffCHHorzAccess", regs::kChromaHorizontal, values, scaler, write);
}
void CISPBESProcDrvQ8::ScalerCoeffCHVertAccess(int16_t* values, uint8_t scaler, bool write) {
  CoefficientAccess("ScalerCoeffCHVertAccess", regs::kChromaVertical, values, scaler, write);
}
