// The statistics driver's life, its defaults, the frame and block control words and the pipe's
// stage drivers.
#include "q6isp/IspEngine/driver/Q8/CISPFEStatsDrvQ8.h"

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_defaults.h"
#include "q6isp/IspEngine/driver/Q8/fe_stats_registers.h"

namespace {

// The pipe's stages, from the block base.
constexpr uint32_t kPDPBlock = 0x90, kBLCBlock = 0x250, kLSCBlock = 0xA30, kIBLCBlock = 0xC50,
                   kAFIBLCBlock = 0x9A8;
// Frame and block control.
constexpr uint32_t kFrameSize = 0x0, kFirstPixel = 0x4, kSLinControl = 0x50, kDPRControl = 0x184,
                   kDefectCount = 0x19C, kDecimation = 0x23C, kSDECStart = 0x240, kSDECEnd = 0x244,
                   kStatsSize = 0x4000, kStatsFirstPixel = 0x4004;
constexpr base::Field kFirstPixelField{.shift = 0, .width = 2};
constexpr unsigned kDecimateNone = 0, kDecimateA = 1, kDecimateB = 2, kClipPreserve = 4;

uint32_t* BlockIn(uint32_t* image, uint32_t offset) {
  return image != nullptr ? image + offset / 4 : nullptr;
}

/// Width in bits 0-13 and height in bits 16-28; bits 14-15 and 29-31 kept.
uint32_t WithFrameSize(uint32_t word, uint16_t w, uint16_t h) {
  constexpr base::Field kWidth{.shift = 0, .width = 14}, kHeight{.shift = 16, .width = 13};
  return kHeight.with(kWidth.with(word, w), h);
}

}  // namespace

CISPFEStatsDrvQ8::CISPFEStatsDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow,
                                   uint32_t base)
    : CISPFEStatsDrv(name, parent), shadow_(shadow), base_(base) {
  const uint32_t block = base == kPipe0Base ? kPipe0Base : kPipe1Base;
  sectionId_ = shadow->GetSectionIdFromOffset(block);
  uint32_t* image = shadow->RegisterImage();
  pdp_ = new CISPPDPDrvQ8("PDP", this, shadow, sectionId_, block + kPDPBlock);
  blc_ = new CISPGOCDrvQ8("BLC", this, BlockIn(image, block + kBLCBlock));
  lsc_ = new CISPLSCDrvQ8("LSC", this, BlockIn(image, block + kLSCBlock));
  iblc_ = new CISPGOCDrvQ8("IBLC", this, BlockIn(image, block + kIBLCBlock));
  afiblc_ = new CISPGOCDrvQ8("AFIBLC", this, BlockIn(image, block + kAFIBLCBlock));
  Reset();
}

CISPFEStatsDrvQ8::~CISPFEStatsDrvQ8() {
  delete pdp_;
  delete blc_;
  delete lsc_;
  delete iblc_;
  delete afiblc_;
}

StatsRegisters CISPFEStatsDrvQ8::Registers() const { return StatsRegisters(shadow_, base_); }

uint32_t CISPFEStatsDrvQ8::ResultRead(uint32_t offset) const {
  return pReadRegConfig != nullptr ? pReadRegConfig->ReadRegValue(base_ + offset) : 0;
}

uint32_t CISPFEStatsDrvQ8::TableOf(uint32_t pipe0) const {
  constexpr uint32_t kPipe1Tables = 17;
  return base_ == kPipe0Base ? pipe0 : pipe0 + kPipe1Tables;
}

// Each pipe's list is loaded at its own block base. The second pipe's list once carried 0x2C000
// plus the offsets: below its block, so its defaults missed its own registers and landed beside
// pipe 0's.
int CISPFEStatsDrvQ8::Reset() {
  const stats_pipe::DefaultList& defaults =
      stats_pipe::Defaults(base_ == kPipe0Base ? kPipe0Base : kPipe1Base);
  shadow_->LoadRegisterSettings(defaults.data(), sizeof(defaults));
  lsc_->Enable(false);
  LumaRowSumEnable(true);
  HistogramEnable(true);
  Histogram1Enable(true);
  ColorHistogramEnable(true);
  return 0;
}

int CISPFEStatsDrvQ8::Standby(bool) { return 0; }

void CISPFEStatsDrvQ8::Config(uint16_t width, uint16_t height, eFEFirstPixelType fp, uint16_t w2,
                              uint16_t h2) {
  StatsRegisters regs = Registers();
  regs.SetField(kFirstPixel, kFirstPixelField, fp);
  regs.SetField(kStatsFirstPixel, kFirstPixelField, fp);
  regs.Write(kFrameSize, WithFrameSize(regs.Read(kFrameSize), w2, h2));
  frameWidth_ = width;
  frameHeight_ = height;
}

void CISPFEStatsDrvQ8::StatBESrcFrameSizeSet(uint16_t w, uint16_t h) {
  StatsRegisters regs = Registers();
  regs.Write(kStatsSize, WithFrameSize(regs.Read(kStatsSize), w, h));
}

// SLin and DPR: the bit is a bypass.
void CISPFEStatsDrvQ8::SlinEnable(bool on) { Registers().SetBit(kSLinControl, 0, !on); }
void CISPFEStatsDrvQ8::DPREnable(bool on) { Registers().SetBit(kDPRControl, 0, !on); }
void CISPFEStatsDrvQ8::DPRThresholdSet(uint16_t) {}

uint32_t CISPFEStatsDrvQ8::DefectivePixelsGet(eFEStatsChannel ch) {
  return Registers().Read(kDefectCount + 4 * ch);
}

void CISPFEStatsDrvQ8::DecimationConfig(uint8_t a, uint8_t b) {
  StatsRegisters regs = Registers();
  uint32_t word = regs.Read(kDecimation);
  word = base::Bit{kDecimateNone}.with(word, a == 0 && b == 0);
  word = base::Bit{kDecimateA}.with(word, a != 0);
  regs.Write(kDecimation, base::Bit{kDecimateB}.with(word, b != 0));
}

void CISPFEStatsDrvQ8::DecimationGet(uint8_t* a, uint8_t* b) {
  StatsRegisters regs = Registers();
  *a = regs.Bit(kDecimation, kDecimateA) ? 1 : 0;
  *b = regs.Bit(kDecimation, kDecimateB) ? 1 : 0;
}

void CISPFEStatsDrvQ8::DecimationClipPreserveSet(bool on) {
  Registers().SetBit(kDecimation, kClipPreserve, on);
}

void CISPFEStatsDrvQ8::SDECRegionSet(uint16_t x0, uint16_t y0, uint16_t x1, uint16_t y1) {
  Registers().CornersSet(kSDECStart, kSDECEnd, x0, y0, x1, y1);
}

CISPGOCDrvQ8* CISPFEStatsDrvQ8::BLCDrvGet() { return blc_; }
CISPGOCDrvQ8* CISPFEStatsDrvQ8::IBLCDrvGet() { return iblc_; }
CISPGOCDrvQ8* CISPFEStatsDrvQ8::AFIBLCDrvGet() { return afiblc_; }
CISPLSCDrvQ8* CISPFEStatsDrvQ8::LSCDrvGet() { return lsc_; }
CISPPDPDrvQ8* CISPFEStatsDrvQ8::PDPDrvGet() { return pdp_; }

// Units that this generation's block does not have.
void CISPFEStatsDrvQ8::FPNSRegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}
void CISPFEStatsDrvQ8::FPNSEnable(bool) {}
void CISPFEStatsDrvQ8::FPNSConfigSet(uint32_t) {}
void CISPFEStatsDrvQ8::FPNSSizeSet(uint16_t, uint16_t) {}
void CISPFEStatsDrvQ8::Histogram0BEnable(bool) {}
void CISPFEStatsDrvQ8::Histogram1Enable(bool) {}
void CISPFEStatsDrvQ8::Histogram1ScaleOffsetSet(uint32_t, uint32_t, uint16_t) {}
void CISPFEStatsDrvQ8::Histogram1ScaleOffsetGet(uint32_t, uint32_t* scale, uint16_t* offset) {
  *scale = 0;
  *offset = 0;
}
void CISPFEStatsDrvQ8::Histogram1RegionSet(uint16_t, uint16_t, uint16_t, uint16_t) {}
void CISPFEStatsDrvQ8::ComponentHist1MemAccess(uint32_t*, uint32_t, uint32_t, bool) {}
void CISPFEStatsDrvQ8::SetAF2DFilterCoef(const short*) {}
void CISPFEStatsDrvQ8::GetAF2DFilterCoef(short*) {}
void CISPFEStatsDrvQ8::AFbayerYThdF0Set(uint32_t) {}
void CISPFEStatsDrvQ8::AFbayerYThdF1Set(uint32_t) {}
