// The block's DMAs, the auxiliary pyramid and the obsolete distortion operations. The DMA setters
// write the logical DMAs of the driver's slots, which the engine turns into register writes.
#include "base/arithmetic.h"
#include "hal/memory.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAQ8.h"
#include "q6isp/IspEngine/wire/bes_proc.h"

namespace {
// Fills in the driver's logical DMA slots and sets up the auxiliary pyramid through its registers.
// A slot's size, address and enable flag are set by separate calls, and a slot that DMAGet does
// not give is skipped without a report. The pyramid setters read a register, change their own bits
// and write it back, so settings made by other calls survive. The old distortion entry points only
// log an error.
constexpr char kLogSource[] = "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8";
namespace regs = q6isp::wire::bes_proc;

/// Table 132 of the shadow, 35 entries.
constexpr uint32_t kAINormTable = 132, kAINormEntries = 35;
constexpr uint32_t kBlockAlignment = 64;

// These bits share one register: AuxPyrProcInputConfig owns 1, 3 and 4, SetAuxPyrProcConfig owns 0
// and 2, and neither disturbs the other's.
inline constexpr base::Bit kAuxModeN{0}, kAuxInputN{1}, kAuxNotB{2}, kAuxInputB{3}, kAuxInputA{4};
inline constexpr base::Bit kStageBypass{0}, kFirstStageHdrMask{3}, kSecondStageHdrMask{9};
inline constexpr base::Field kSecondStageLevel{.shift = 10, .width = 2};

// A pointer without a bus address gives 0, which the callers store as the DMA address without
// reporting it.
uint64_t DeviceAddress(const void* pointer) {
  const auto bus = hal::BusAddressOf(pointer);
  return bus ? bus->value() : 0;
}
}  // namespace

void CISPBESProcDrvQ8::SetInputDMASize(uint16_t width, uint16_t height, eDMAPixelFormat format,
                                       eBESProcDMA slot) {
  CISPLogicalDMA* dma = DMAGet(slot);
  if (dma == nullptr) return;
  dma->width = width;
  dma->height = height;
  dma->pixelFormat = format;
  dma->packType = 1;
  dma->inputFlag = 0;
}

// Unlike an output, an input address is stored unaligned, so both offsets are reset to 0.
void CISPBESProcDrvQ8::SetInputDMAAddress(void* address, uint16_t stride, eBESProcDMA slot) {
  CISPLogicalDMA* dma = DMAGet(slot);
  if (dma == nullptr) return;
  dma->address = DeviceAddress(address);
  dma->stride = stride;
  dma->offsetX = 0;
  dma->offsetY = 0;
}

void CISPBESProcDrvQ8::EnableDMAInput(bool on, eBESProcDMA slot) {
  if (CISPLogicalDMA* dma = DMAGet(slot)) dma->SetEnable(on);
}

void CISPBESProcDrvQ8::SetOutputDma(eBESProcDMA slot, void* address, uint32_t stride, bool chroma) {
  CISPLogicalDMA* dma = DMAGet(slot);
  if (dma == nullptr) return;
  const uint64_t bus = DeviceAddress(address);
  // The address is rounded down to 64 bytes and the rest moves into offsetX. Bus address 0x1050
  // gives address 0x1040 and offset 16 for luma, or 8 for chroma, whose offset is halved.
  const uint32_t remainder = static_cast<uint32_t>(bus % kBlockAlignment);
  dma->address = base::AlignDown<uint64_t>(bus, kBlockAlignment);
  dma->offsetX = chroma ? remainder / 2 : remainder;
  dma->offsetY = 0;
  // The slot holds a 16-bit stride, so the caller's value must not exceed 65,535.
  dma->stride = static_cast<uint16_t>(stride);
}

void CISPBESProcDrvQ8::SetDMATransferAddress(void* luma, void* chroma, uint32_t lumaStride,
                                             uint32_t chromaStride, uint8_t set) {
  // Only 1 selects the second output pair; any other value means the first. EnableDMAOutput
  // chooses the same way, so both calls must get the same set.
  const bool second = set == 1;
  SetOutputDma(second ? kBESProcDMALumaOut1 : kBESProcDMALumaOut0, luma, lumaStride, false);
  SetOutputDma(second ? kBESProcDMAChromaOut1 : kBESProcDMAChromaOut0, chroma, chromaStride, true);
}

void CISPBESProcDrvQ8::EnableDMAOutput(bool on, bool chromaOn, uint8_t set) {
  const bool second = set == 1;
  if (CISPLogicalDMA* luma = DMAGet(second ? kBESProcDMALumaOut1 : kBESProcDMALumaOut0)) {
    luma->SetEnable(on);
  }
  if (CISPLogicalDMA* chroma = DMAGet(second ? kBESProcDMAChromaOut1 : kBESProcDMAChromaOut0)) {
    chroma->SetEnable(chromaOn);
  }
}

uint32_t CISPBESProcDrvQ8::GetBesProcCompDmaDstLumaTileOffset() {
  return Read(regs::kCompressedLumaTile);
}
uint32_t CISPBESProcDrvQ8::GetBesProcCompDmaDstChromaTileOffset() {
  return Read(regs::kCompressedChromaTile);
}

void CISPBESProcDrvQ8::SetAuxPyrProcSrcSize(uint32_t width1, uint32_t height1, uint32_t width2,
                                            uint32_t height2) {
  Write(regs::kAuxSize1,
        regs::kHeight.with(regs::kWidth.with(Read(regs::kAuxSize1), width1), height1));
  Write(regs::kAuxSize2,
        regs::kHeight.with(regs::kWidth.with(Read(regs::kAuxSize2), width2), height2));
}

void CISPBESProcDrvQ8::AuxPyrProcInputConfig(bool a, bool b, uint32_t n) {
  // The three input bits are collected in one word and written once. Only the lowest bit of n
  // counts, so 2 acts like 0.
  uint32_t word = kAuxInputA.with(Read(regs::kAuxConfig), a);
  word = kAuxInputB.with(word, b);
  Write(regs::kAuxConfig, kAuxInputN.with(word, (n & 1) != 0));
}

void CISPBESProcDrvQ8::AuxPyrProcAINormLutAccess(uint32_t* values, bool write) {
  // The whole table is transferred in either direction, so values must have room for 35 words.
  regConfig_->AccessTable(kAINormTable, values, kAINormEntries, 0, 0, write ? 1 : 0);
}

void CISPBESProcDrvQ8::AuxPyrProcSBMEnable(bool on) {
  // The hardware bit is a bypass, hence the inversion: enabling writes 0.
  Write(regs::kAuxSbm, kStageBypass.with(Read(regs::kAuxSbm), !on));
}

void CISPBESProcDrvQ8::AuxPyrProcHDRMaskEnable(bool on) {
  Write(regs::kAuxFirstStage, kFirstStageHdrMask.with(Read(regs::kAuxFirstStage), on));
  Write(regs::kAuxSecondStage, kSecondStageHdrMask.with(Read(regs::kAuxSecondStage), on));
}

void CISPBESProcDrvQ8::SetAuxPyrProcConfig(bool a, bool b, uint32_t level, uint32_t n) {
  uint32_t config = kAuxModeN.with(Read(regs::kAuxConfig), (n & 1) != 0);
  Write(regs::kAuxConfig, kAuxNotB.with(config, !b));
  // The level decides how many stages run when a is set: 0 bypasses both, 1 runs the first, 2 or
  // more runs both. Without a, both are bypassed.
  Write(regs::kAuxFirstStage, kStageBypass.with(Read(regs::kAuxFirstStage), level == 0 || !a));
  uint32_t second = kStageBypass.with(Read(regs::kAuxSecondStage), level < 2 || !a);
  // The two-bit field counts from level 2: levels 2, 3, 4 and 5 give 0, 1, 2 and 3, and level 6
  // wraps to 0.
  second = kSecondStageLevel.with(second, level > 1 ? (level + 2) % 4 : 0);
  Write(regs::kAuxSecondStage, second);
}

// Only the flag is recorded here; no register is written.
void CISPBESProcDrvQ8::EnableGDC(bool on, uint8_t) { gdcEnable_ = on ? 1 : 0; }

void CISPBESProcDrvQ8::ObsoleteGDC() {
  VRN_ERROR("Obsolete function, use SetGDCM3Buffer() instead");
}
void CISPBESProcDrvQ8::SetGDCOpticalCenter(int, int, uint8_t) { ObsoleteGDC(); }
void CISPBESProcDrvQ8::GDCLUTAccess(int16_t*, uint8_t, bool) { ObsoleteGDC(); }
