// The colour-processing driver's life, its defaults and the block's bypass and enable bits.
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"
#include "q6isp/IspEngine/driver/Q8/clr_proc_defaults.h"
#include "q6isp/IspEngine/driver/Q8/clr_proc_registers.h"

using namespace clr_reg;

namespace {

/// A register of the block's memory configuration, whose section the driver keeps.
constexpr uint32_t kMemoryConfigProbe = 0x94F9C;

uint32_t* BlockIn(uint32_t* image, uint32_t offset) {
  return image != nullptr ? image + offset / 4 : nullptr;
}

}  // namespace

CISPCLRProcDrvQ8::CISPCLRProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow)
    : CISPCLRProcDrv(name, parent),
      shadow_(shadow),
      sectionId_(shadow->GetSectionIdFromOffset(kMemoryConfigProbe)) {
  uint32_t* image = shadow->RegisterImage();
  goc1_ = new CISPGOCDrvQ8("GOC1", this, BlockIn(image, kGOC1Block));
  goc2_ = new CISPGOCDrvQ8("GOC2", this, BlockIn(image, kGOC2Block));
  Reset();
}

CISPCLRProcDrvQ8::~CISPCLRProcDrvQ8() {
  delete goc1_;
  delete goc2_;
}

ShadowRegisters CISPCLRProcDrvQ8::Registers() const { return ShadowRegisters(shadow_); }

int CISPCLRProcDrvQ8::Reset() {
  const clr_proc::DefaultList& defaults = clr_proc::Defaults();
  shadow_->LoadRegisterSettings(defaults.data(), sizeof(defaults));
  // LTC, the global CCM, the horizontal filter and GTC start off.
  Registers().Merge(kLTMControl,
                    1u << kLTCEnable | 1u << kLTMGlobalCCM | 1u << kLTMHorzFilter | 1u << kLTMGTC,
                    0);
  state_ = 0;
  YSHInit();
  SBMBypass(true);
  HPPBypass(true);
  HistConfig(1, 1);
  return 0;
}

int CISPCLRProcDrvQ8::Standby(bool) { return 0; }
void CISPCLRProcDrvQ8::Reserved10() {}
void CISPCLRProcDrvQ8::Reserved66() {}

void CISPCLRProcDrvQ8::BEConfig(bool a, bool b) {
  ShadowRegisters regs = Registers();
  regs.Write(kBEControl, base::Bit{1}.with(base::Bit{0}.with(regs.Read(kBEControl), b), a));
}

void CISPCLRProcDrvQ8::BEHDRConfig(uint32_t a, bool b) {
  ShadowRegisters regs = Registers();
  regs.Write(kBEControl, base::Bit{2}.with(base::Bit{3}.with(regs.Read(kBEControl), a & 1), b));
}

// The tone-mapping control word.
void CISPCLRProcDrvQ8::LTMBypass(bool bypass) {
  Registers().SetBit(kLTMControl, kLTMBypass, bypass);
}
bool CISPCLRProcDrvQ8::IsLTMBypass() { return Registers().Bit(kLTMControl, kLTMBypass); }
void CISPCLRProcDrvQ8::LTCEnable(bool on) { Registers().SetBit(kLTMControl, kLTCEnable, on); }
bool CISPCLRProcDrvQ8::IsLTCEnable() { return Registers().Bit(kLTMControl, kLTCEnable); }
void CISPCLRProcDrvQ8::LTMGTCEnable(bool on) { Registers().SetBit(kLTMControl, kLTMGTC, on); }
void CISPCLRProcDrvQ8::LTMHorzFiltEnable(bool on) {
  Registers().SetBit(kLTMControl, kLTMHorzFilter, on);
}
void CISPCLRProcDrvQ8::LTMwMixLUTEnable(bool on) {
  Registers().SetBit(kLTMControl, kLTMwMixLUT, on);
}

void CISPCLRProcDrvQ8::LTMGlobalCCMEnable(bool on) {
  Registers().Merge(kLTMControl, 1u << kLTMGlobalCCM | 1u << kLTMLocalCCM,
                    on ? 1u << kLTMGlobalCCM : 0);
}

void CISPCLRProcDrvQ8::LTMCCMEnable(bool on) {
  const uint32_t both = 1u << kLTMGlobalCCM | 1u << kLTMLocalCCM;
  Registers().Merge(kLTMControl, both, on ? both : 0);
}

void CISPCLRProcDrvQ8::LTMSelMixSet(eCLRProcLTMConfigSelMix mix) {
  if (mix > 1) return;
  Registers().SetBit(kLTMControl, kLTMSelMix, mix == 1);
}

void CISPCLRProcDrvQ8::LTMLumaShiftSet(uint8_t shift) {
  Registers().SetField(kLTMControl, base::Field{.shift = 12, .width = 4}, shift);
}

// This block has no pin-white bit: the word is only marked.
void CISPCLRProcDrvQ8::LTMPinWhiteEnable(bool) { Registers().Touch(kLTMControl); }
void CISPCLRProcDrvQ8::LTMBorderReplicationEnable(bool) {}

// Stage bypasses: bit 0 of the stage's first word.
void CISPCLRProcDrvQ8::GOC1Bypass(bool bypass) { Registers().SetBit(kGOC1Block, 0, bypass); }
void CISPCLRProcDrvQ8::CCMBypass(bool bypass) { Registers().SetBit(kCCMControl, 0, bypass); }
void CISPCLRProcDrvQ8::CLUTBypass(bool bypass) { Registers().SetBit(kCLUTControl, 0, bypass); }
bool CISPCLRProcDrvQ8::IsCLUTBypass() { return Registers().Bit(kCLUTControl, 0); }
void CISPCLRProcDrvQ8::CLutBypass(bool bypass) { CLUTBypass(bypass); }
void CISPCLRProcDrvQ8::GOC2Bypass(bool bypass) { Registers().SetBit(kGOC2Block, 0, bypass); }
void CISPCLRProcDrvQ8::GammaBypass(bool bypass) { Registers().SetBit(kGammaControl, 0, bypass); }
bool CISPCLRProcDrvQ8::IsGammaBypass() { return Registers().Bit(kGammaControl, 0); }
void CISPCLRProcDrvQ8::HistBypass(bool bypass) { Registers().SetBit(kRGBHistControl, 0, bypass); }
bool CISPCLRProcDrvQ8::IsHistBypass() { return Registers().Bit(kRGBHistControl, 0); }
void CISPCLRProcDrvQ8::CSCBypass(bool bypass) { Registers().SetBit(kCSCControl, 0, bypass); }
void CISPCLRProcDrvQ8::LCEBypass(bool bypass) { Registers().SetBit(kLCEControl, 0, bypass); }
void CISPCLRProcDrvQ8::SBMBypass(bool bypass) { Registers().SetBit(kSBMControl, 0, bypass); }
/// The HPP bit is an enable.
void CISPCLRProcDrvQ8::HPPBypass(bool bypass) { Registers().SetBit(kHPPControl, 0, !bypass); }
void CISPCLRProcDrvQ8::YSHBypass(bool bypass) { Registers().SetBit(kYSHControl, 0, bypass); }
void CISPCLRProcDrvQ8::CPPBypass(bool bypass) { Registers().SetBit(kCPPControl, 0, bypass); }
void CISPCLRProcDrvQ8::CPPHueSatLutEnable(bool on) { Registers().SetBit(kCPPControl, 18, on); }
void CISPCLRProcDrvQ8::BHistBypass(bool bypass) { Registers().SetBit(kBHistControl, 0, bypass); }
void CISPCLRProcDrvQ8::HDECBypass(bool bypass) { Registers().SetBit(kHDECControl, 0, bypass); }
void CISPCLRProcDrvQ8::BECSC1Bypass(bool bypass) { Registers().SetBit(kBECSC1Control, 0, bypass); }
void CISPCLRProcDrvQ8::TileBypass(bool bypass) { Registers().SetBit(kTileControl, 0, bypass); }

void CISPCLRProcDrvQ8::CLutConfig(bool a, bool b) {
  ShadowRegisters regs = Registers();
  regs.Write(kCLUTControl, base::Bit{4}.with(base::Bit{8}.with(regs.Read(kCLUTControl), a), b));
}

void CISPCLRProcDrvQ8::TileConfig(uint32_t a, bool b) {
  ShadowRegisters regs = Registers();
  const uint32_t word = base::Bit{2}.with(base::Bit{1}.with(regs.Read(kTileControl), a & 1), b);
  regs.Write(kTileControl, base::Bit{4}.with(word, true));
}

/// The whole word: the other bits become 0.
void CISPCLRProcDrvQ8::HistConfig(uint32_t a, uint32_t b) {
  Registers().Write(kHistControl, (a & 1) | (b & 1) << 1);
}

void CISPCLRProcDrvQ8::IOConfigSBM(uint16_t inW, uint16_t inH, uint16_t outW, uint16_t outH) {
  const auto size = [](uint16_t w, uint16_t h) -> uint32_t {
    return (w & 0x1FFFu) | (h & 0x1FFFu) << 16;
  };
  ShadowRegisters regs = Registers();
  regs.Write(kInputSize, size(inW, inH));
  regs.Write(kBEInputSize, size(inW, inH));
  regs.Write(kBEOutputSize, size(outW, outH));
}
