// The raw processing driver's life cycle, frame geometry and what it forwards to its raw-scale
// paths and sub-units.
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"

#include "q6isp/IspEngine/driver/Q8/back_end_defaults.h"

namespace {

// Owns the two raw-scale paths and the white balance and lens shading units, and spreads frame
// settings over them. Calls that take an instance number go to the path it selects, while most of
// the others go to path 0 alone. A few settings are written straight to this driver's own
// registers through regs_. The constructor builds the units before it runs Reset, because the
// reset steps call into them. Crop and merge are set for both paths in one call, and an unused
// path is switched off explicitly.
constexpr uint32_t kMergeSegment = 0x4000;
constexpr uint32_t kWbgBlock = 0x445B0, kLscBlock = 0x44530;
// SetFirstPixel updates all five words, while IOConfig updates just 0x3C00C, 0x4000C and 0x4C008.
constexpr uint32_t kFirstPixelWords[] = {0x3C00C, 0x4000C, 0x44008, 0x48008, 0x4C008};
constexpr uint32_t kOutputSize = 0x4CA60, kLowPassSelect = 0x4C00C;
constexpr uint32_t kSlinBypass = 0x3C038, kFpnrBypass = 0x3C078, kDpcControl0 = 0x3C284;
/// The port registers of tables 0x50 and 0x51.
constexpr uint32_t kMbnrInvStdPort = 0x4CBEC, kMbnrRadialPort = 0x4CC18;

constexpr uint32_t kPointMask = 0x1FFF'1FFF;
// Two 13-bit fields, x low and y from bit 16: Point(1920, 1080) is 0x04380780.
constexpr uint32_t Point(uint32_t x, uint32_t y) { return (x & 0x1FFF) | (y & 0x1FFF) << 16; }

// The x, y, width and height given to a path when its crop is switched off.
constexpr uint32_t kCropDisabled[] = {0, 0, 640, 480};

}  // namespace

CISPRawProcDrvQ8::CISPRawProcDrvQ8(const char* name, CObject* parent, CIspHWRegConfigQ8* shadow)
    : CISPRawProcDrv(name, parent),
      regs_(shadow),
      section_(shadow->GetSectionIdFromOffset(kMergeSegment)) {
  // The paths receive section_, so it has to be initialised before this point.
  rscl0_ = new CISPRawScaleDrvQ8("RSCL0", this, shadow, section_, CISPRawScaleDrvQ8::kBase0);
  rscl1_ = new CISPRawScaleDrvQ8("RSCL1", this, shadow, section_, CISPRawScaleDrvQ8::kBase1);
  wbg_ = new CISPGOCDrvQ8("WBG", this, Block(kWbgBlock));
  lsc_ = new CISPLSCDrvQ8("LSC", this, Block(kLscBlock));
  // Must come last: Reset calls lsc_, and BlockInit goes through both path pointers.
  Reset();
}

CISPRawProcDrvQ8::~CISPRawProcDrvQ8() {
  // The driver created these units and deletes them here, so pointers handed out by RawScaleGet or
  // BLCGet are not valid after it is gone.
  delete rscl0_;
  delete rscl1_;
  delete wbg_;
  delete lsc_;
}

uint32_t* CISPRawProcDrvQ8::Block(uint32_t offset) { return regs_.Block(offset); }

int CISPRawProcDrvQ8::Reset() {
  // The defaults come first, since the steps below adjust single fields on top of them.
  LoadDefaults();
  // Mask and value are equal, so bits 3 to 5 are set and the rest of the word is left as loaded.
  regs_.Merge(kDpcControl0, 0x38, 0x38);
  lsc_->Enable(false);
  clearedWord_ = 0;
  radialGains_.fill(0x1000);
  BlockInit();
  return 0;
}

void CISPRawProcDrvQ8::LoadDefaults() {
  using namespace back_end_defaults;
  for (RegisterList list : {RawScale(), RawProcessing(), Demosaic(), ColourScaling()})
    regs_.Load(list.pairs, list.count);
}

void CISPRawProcDrvQ8::BlockInit() {
  RNFBypassThresholdSet(0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF);
  FsclBlockInit();
  CCFBlockInit();
  // Clears the low 6 bits of this port register and the low 9 bits of the next, keeping the
  // defaults loaded above them.
  regs_.Merge(kMbnrInvStdPort, 0x3F, 0);
  regs_.Merge(kMbnrRadialPort, 0x1FF, 0);
  // Both paths get the same clips on all four colour channels, so they start out alike.
  for (CISPRawScaleDrvQ8* path : {rscl0_, rscl1_}) {
    for (eColorChannel channel = 0; channel < 4; ++channel)
      path->BLCDrvGet()->ClipsSet(channel, 0x1DF00, 0xDEFF);
  }
}

CISPGOCDrvQ8* CISPRawProcDrvQ8::BLCGet(uint32_t inst) { return Path(inst)->BLCDrvGet(); }

CISPRawScaleDrvQ8* CISPRawProcDrvQ8::RawScaleGet(uint32_t inst) { return Path(inst); }

void CISPRawProcDrvQ8::SetFirstPixel(eFEFirstPixelType first) {
  // The first pixel type occupies the low two bits of each word; the mask of 3 protects the
  // others.
  for (uint32_t word : kFirstPixelWords) regs_.Merge(word, 3, first);
}

void CISPRawProcDrvQ8::IOConfig(const sRawProcIOConfig* in, const sRawProcIOConfig* out) {
  rscl0_->IOConfig(in, out);
  rscl1_->IOConfig(in, out);
  // The first pixel is taken from the input configuration, the output size below from the output
  // one.
  for (uint32_t word : {0x3C00Cu, 0x4000Cu, 0x4C008u}) regs_.Merge(word, 3, in->firstPixel);
  regs_.Merge(kOutputSize, kPointMask, Point(out->width, out->height));
}

void CISPRawProcDrvQ8::PDCBypass(bool bypass, uint32_t inst) { Path(inst)->PDCBypass(bypass); }
// There is no instance argument here, so the answer describes path 0 even if path 1 differs.
bool CISPRawProcDrvQ8::IsPDCBypass() { return rscl0_->IsPDCBypass(); }
void CISPRawProcDrvQ8::DPCDisable() { rscl0_->DPCDisable(); }
void CISPRawProcDrvQ8::DPCInputStaticTableConfig(uint32_t address) {
  rscl0_->DPCInputStaticTableConfig(address);
}
void CISPRawProcDrvQ8::DPCOutputConfig(uint32_t address) { rscl0_->DPCOutputConfig(address); }
void CISPRawProcDrvQ8::DynamicDPCOutputConfig(bool enable, uint32_t address) {
  rscl0_->DynamicDPCOutputConfig(enable, address);
}
void CISPRawProcDrvQ8::DPCDefectivePixelCountGet(uint32_t* a, uint32_t* b, uint32_t* c,
                                                 uint32_t* d) {
  rscl0_->DPCDefectivePixelCountGet(a, b, c, d);
}
void CISPRawProcDrvQ8::DPCConfigSettings(const sRawProcDPCQ4Settings* settings) {
  rscl0_->DPCConfigSettings(settings);
}
void CISPRawProcDrvQ8::DPCConfig(const sRawProcDPCQ4Config* config) { rscl0_->DPCConfig(config); }
// Written to this driver's own register, as is the FPNR bypass below, whereas SlinEnable is passed
// to path 0.
void CISPRawProcDrvQ8::SLINBypass(bool bypass) { regs_.SetBit(kSlinBypass, 0, bypass); }
void CISPRawProcDrvQ8::FPNRBypass(bool bypass) { regs_.SetBit(kFpnrBypass, 0, bypass); }
void CISPRawProcDrvQ8::SlinEnable(bool enable) { rscl0_->SlinEnable(enable); }
void CISPRawProcDrvQ8::SLinMemAccess(eColorChannel channel, uint32_t* data, uint32_t offset,
                                     uint32_t count, bool write) {
  rscl0_->SLinMemAccess(channel, data, offset, count, write);
}
void CISPRawProcDrvQ8::SLinOffsetInSet(eColorChannel channel, int32_t value) {
  rscl0_->SLinOffsetInSet(channel, value);
}
void CISPRawProcDrvQ8::ZeroBiasSet(uint16_t bias) { rscl0_->ZeroBiasSet(bias); }
void CISPRawProcDrvQ8::PDCSetFP(const PDAF::ISP::PDC& record) { rscl0_->PDCSetFP(record); }
void CISPRawProcDrvQ8::PDCSetConfigFP(const PDAF::ISP::PDC& record) {
  rscl0_->PDCSetConfigFP(record);
}
bool CISPRawProcDrvQ8::IsFPCEnabled(uint32_t inst) { return Path(inst)->IsFPCEnabled(); }
bool CISPRawProcDrvQ8::IsDPCEnabled() { return rscl0_->IsDPCEnabled(); }
void CISPRawProcDrvQ8::PDPBypass(bool bypass, uint32_t inst) { Path(inst)->PDPBypass(bypass); }
bool CISPRawProcDrvQ8::IsPDPBypass(uint32_t inst) { return Path(inst)->IsPDPBypass(); }
void CISPRawProcDrvQ8::PDPSet(const PDAF::Sensor& sensor, const PDAF::ISP::PDP::Input& input) {
  rscl0_->PDPSet(sensor, input);
}
void CISPRawProcDrvQ8::PDPSetParams(const PDAF::ISP::PDP& record, int dx, int dy) {
  rscl0_->PDPSetParams(record, dx, dy);
}
void CISPRawProcDrvQ8::PDPSetBlackLevel(int16_t level) { rscl0_->PDPSetBlackLevel(level); }
void CISPRawProcDrvQ8::FHSBypass(bool bypass, uint32_t inst) { Path(inst)->FHSBypass(bypass); }
void CISPRawProcDrvQ8::FHSConfig(uint16_t a, uint16_t b, uint32_t inst) {
  Path(inst)->FHSConfig(a, b);
}

void CISPRawProcDrvQ8::DualRsclCropConfig(uint8_t mask, const sDualRsclCropConfigInfo* info) {
  struct PathCrop {
    CISPRawScaleDrvQ8* path;
    uint32_t x, y, width, height;
  };
  // Both rows are filled before the mask is looked at, so info must be valid even when the mask is
  // 0.
  const PathCrop paths[] = {{rscl0_, info->x0, info->y0, info->width0, info->height0},
                            {rscl1_, info->x1, info->y1, info->width1, info->height1}};
  for (unsigned k = 0; k < 2; ++k) {
    const PathCrop& p = paths[k];
    // Bit k of the mask enables path k. With mask 1, path 0 is cropped and path 1 gets the
    // disabled rectangle 0, 0, 640, 480.
    if ((mask >> k & 1) == 0) {
      p.path->CropConfig(false, kCropDisabled[0], kCropDisabled[1], kCropDisabled[2],
                         kCropDisabled[3]);
      continue;
    }
    p.path->SetCropSrcSize(info->srcWidth, info->srcHeight);
    // The path's source size is the cropped size, not the full frame, which went to SetCropSrcSize
    // just before.
    p.path->SetSrcSize(p.width, p.height);
    p.path->CropConfig(true, p.x, p.y, p.width, p.height);
  }
}

void CISPRawProcDrvQ8::DualRsclMergeConfig(bool enable, const sDualRsclMergeConfigInfo* info) {
  // Returns before info is read, so a null info is acceptable when merging is being disabled.
  if (!enable) {
    for (CISPRawScaleDrvQ8* path : {rscl0_, rscl1_})
      path->MergeConfig(false, 0, 640, 640, 480, false);
    return;
  }
  const uint32_t* v = info->value;
  // The values are grouped by kind, not by path: path 0 takes 4, 5, 0, 1 and path 1 takes 6, 7, 2,
  // 3.
  rscl0_->MergeConfig(true, v[4], v[5], v[0], v[1], false);
  rscl1_->MergeConfig(true, v[6], v[7], v[2], v[3], false);
}

void CISPRawProcDrvQ8::RsmProcLPoutSelect(uint32_t select) {
  // Only bit 0 of select counts, so 2 acts as 0. The whole word is replaced, not just that bit.
  regs_.Write(kLowPassSelect, select & 1);
}
