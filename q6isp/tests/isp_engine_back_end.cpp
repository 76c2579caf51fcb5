// The back-end block drivers over a register shadow: each job sets the drivers up as algorithm
// control will, checks the words the shadow then holds against values worked out by hand from the
// blocks' register layouts, and loads the sections into bank 1, where the scenario reads the
// registers the ISP model received. The noise model and the tuning service are the test
// support's doubles: a flat noise of 4.0 (16.16) at every level, and the default tuning object.
#include "q6isp/tests/isp_engine_back_end.h"

#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPFuseProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPGOCDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPNOIProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPPDPDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawScaleDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPVisionStatsDrvQ8.h"
#include "q6isp/IspEngine/wire/register_map.h"
#include "q6isp/bases/CSensorTuningParam.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/PDAF/engine/PDAFSensorDescr.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/service/TuningParamService/CTuningParamService.h"
#include "vrn/core/CLogger.h"

namespace engine_test {

namespace {

void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

/// Loads the sections that hold `offsets` from the shadow into bank 1, with the critical-path
/// registers that PIO transfers leave out, as the engine loads a request.
void LoadIntoBank1(CIspHWRegConfigQ8& shadow, std::initializer_list<uint32_t> offsets) {
  auto& bank1 = static_cast<CIspHWRegConfigQ8&>(*CIspHWRegConfig::pHWBank[1]);
  for (uint32_t offset : offsets) {
    const uint32_t section = shadow.GetSectionIdFromOffset(offset);
    bank1.CopySectionFrom(&shadow, section, true, false, false);
    bank1.HWCriticalPathCopy(&shadow, section);
  }
}

void GainOffsetClip(CIspHWRegConfigQ8& shadow) {
  // A GOC on the white-balance block of the raw processing section.
  uint32_t* block = shadow.RegisterImage() + 0x445B0 / 4;
  CISPGOCDrvQ8 goc("TestGOC", nullptr, block);
  goc.GainShiftSet(1, 3);
  goc.GainSet(1, 0x100);
  Check("a gain after a shift clears the shift", block[6], 0x100);
  goc.GainSet(2, 0x100);
  goc.GainShiftSet(2, 3);
  Check("a shift after a gain keeps the gain", block[7], 0x30'0100);
  goc.ClipsSet(0, 0x1FFFF, 0x12345);
  uint32_t low = 0, high = 0;
  goc.ClipsGet(0, low, high);
  Check("the low clip reads back sign-extended", low, 0xFFFF'FFFF);
  Check("the high clip keeps 16 bits", high, 0x2345);
  block[3] = 0xE000'E000;
  block[4] = 0xE000'E000;
  goc.RegionSet(10, 20, 110, 220);
  q6isp::wire::sBTRect region{};
  goc.RegionGet(&region);
  Check("the region reads back as x, y, width, height",
        uint64_t{uint32_t(region.x)} << 48 | uint64_t{uint32_t(region.y)} << 32 |
            uint32_t(region.width) << 16 | uint32_t(region.height),
        10ull << 48 | 20ull << 32 | 100 << 16 | 200);
  Check("the GOC region keeps bits 13-15 and 29-31", block[3], 0xE014'E00A);

  uint32_t* lscBlock = shadow.RegisterImage() + 0x44530 / 4;
  CISPLSCDrvQ8 lsc("TestLSC", nullptr, lscBlock);
  lscBlock[3] = 0xE000'E000;
  lsc.RegionSet(10, 20, 110, 220);
  Check("the LSC region writes the whole word", lscBlock[3], 0x0014'000A);
  lsc.GridSpacingSet(7, 6);
  Check("grid spacing keeps two bits each", lscBlock[8], 0x2'0003);
}

void HueMap(CIspHWRegConfigQ8& shadow) {
  uint32_t* block = shadow.RegisterImage() + 0x8000 / 4;
  CISPHueMapDrvQ8 hue("TestHueMap", nullptr, block);
  for (unsigned w = 0; w < 36; ++w) block[w] = 0xFFFF'0000;
  float s[3] = {0.5f, 1.0f, 2.0f};
  hue.Config(0.25f, s, 7, 9, 2);
  Check("inverse scales",
        uint64_t{block[16] & 0xFFFF} << 32 | (block[17] & 0xFFFF) << 16 | (block[18] & 0xFFFF),
        2048ull << 32 | 1024 << 16 | 512);
  Check("scales",
        uint64_t{block[22] & 0xFFFF} << 32 | (block[23] & 0xFFFF) << 16 | (block[24] & 0xFFFF),
        8192ull << 32 | 16384ull << 16 | 32768);
  Check("the factor, with the high half kept", block[25], 0xFFFF'0100);
  // 0xFFFF0000 & 0xFFFEC181 | 0x2002 | 2 << 3.
  Check("the control word", block[11], 0xFFFE'2012);
  hue.MCConfig(false);
  Check("MCConfig(false) clears bits 0-3 of word 12", block[12],
        (0xFFFF'0000u & 0xF0F0'FFF0u) | 0x0707'0000u);
  Check("a fixed constant", block[35], 0xFFFF'39B5);
}

void PhaseDetect(CIspHWRegConfigQ8& shadow) {
  constexpr uint32_t kBase = 0x3C108;
  CISPPDPDrvQ8 pdp("TestPDP", nullptr, &shadow, shadow.GetSectionIdFromOffset(kBase), kBase);
  static PDAF::ISP::PDP record{};
  record.w0 = 1;
  record.b[0] = 0x0005'1FFF;  // The low field wraps with dx = 1.
  record.b[1] = 0x0005'FFFF;  // A carry out of bits 0-15 must not reach y.
  for (unsigned i = 0; i < 1156; ++i) record.table[i] = 0x1000 + i;
  record.w9 = 0x9999;
  pdp.PDPSetParams(record, 1, 2);
  Check("an area's x wraps in 13 bits", shadow.ReadRegValue(kBase + 0x64) & 0x1FFF'1FFF,
        0x0007'0000);
  Check("no carry reaches y", shadow.ReadRegValue(kBase + 0x68) >> 16 & 0x1FFF, 7);
  Check("the last word", shadow.ReadRegValue(kBase + 0xEC), 0x9999);
  Check("bypass follows word 0", pdp.IsPDPBypass(), 1);
  // A block on a base without a table still takes every register.
  constexpr uint32_t kTablelessBase = 0x50200;
  CISPPDPDrvQ8 tableless("TestPDP2", nullptr, &shadow, 0, kTablelessBase);
  tableless.PDPSetParams(record, 0, 0);
  Check("a base without a table", CISPPDPDrvQ8::TableOf(kTablelessBase) < 0, 1);
  Check("still takes the last word", shadow.ReadRegValue(kTablelessBase + 0xEC), 0x9999);
  static uint32_t table[1156];
  shadow.AccessTable(38, table, 1156, 0, 0, 0);
  Check("the table of 0x3C108 is 38", table[1155], 0x1000 + 1155);
  shadow.WriteRegValue(kBase + 4, 0xFFFE'0000);
  pdp.PDPSetBlackLevel(64);
  Check("minus the black level, the high bits kept", shadow.ReadRegValue(kBase + 4), 0xFFFF'FFC0);
  Check("the black level", shadow.ReadRegValue(kBase + 8) & 0x1FFFF, 0x40);
}

void RawScale(CIspHWRegConfigQ8& shadow) {
  const uint32_t section = shadow.GetSectionIdFromOffset(0x4000);
  auto* path0 = new CISPRawScaleDrvQ8("RSCL0", nullptr, &shadow, section, 0x3C000);
  auto* path1 = new CISPRawScaleDrvQ8("RSCL1", nullptr, &shadow, section, 0x40000);
  Check("reset sets bits 3-5 of the DPC control", shadow.ReadRegValue(0x3C284) & 0x38, 0x38);
  path0->FHSConfig(1920, 960);
  Check("the FHS step is a x 65536 / b rounded", shadow.ReadRegValue(0x3CA00), 0x20000);
  path1->FHSConfig(1920, 0);
  Check("a zero b gives a zero step", shadow.ReadRegValue(0x40A00), 0);
  shadow.WriteRegValue(0x400C, 0);
  path1->SetSrcSize(1000, 500);
  Check("instance 1's source size goes to 0x4010", shadow.ReadRegValue(0x4010), 500u << 16 | 1000);
  Check("and not to 0x400C", shadow.ReadRegValue(0x400C), 0);
  shadow.WriteRegValue(0x8000, 0x1234'5678);
  path1->MergeConfig(true, 11, 12, 13, 14, false);
  Check("instance 1's merge leaves the hue map's size word", shadow.ReadRegValue(0x8000),
        0x1234'5678);
  Check("instance 1's merge sizes", shadow.ReadRegValue(0x4008), 12u << 16 | 11);
  path0->MergeConfig(true, 21, 22, 23, 24, false);
  Check("instance 0's merge control", shadow.ReadRegValue(0x4000), 6);
  path0->MergeConfig(false, 0, 640, 640, 480, false);
  Check("a disabled merge writes only the control",
        shadow.ReadRegValue(0x4000) << 16 | (shadow.ReadRegValue(0x4004) & 0xFFFF), 1u << 16 | 21);
  shadow.WriteRegValue(0x3C290, 0xF000'0003);
  path0->DPCInputStaticTableConfig(0x0123'4567);
  Check("the static table address keeps bits 0-1 and 28-31", shadow.ReadRegValue(0x3C290),
        0xF123'4567);
  path0->DPCInputStaticTableConfig(0);
  Check("a zero address clears the input bits", shadow.ReadRegValue(0x3C284) & 6, 0);
  Check("and keeps the address", shadow.ReadRegValue(0x3C290), 0xF123'4567);
  shadow.WriteRegValue(0x3C284, 1u << 13 | 1u << 4 | 1);
  Check("FPC and DPC read off while bypassed", path0->IsFPCEnabled() << 1 | path0->IsDPCEnabled(),
        0);
  shadow.WriteRegValue(0x3C284, 1u << 13 | 1u << 4);
  Check("FPC and DPC read on", path0->IsFPCEnabled() << 1 | path0->IsDPCEnabled(), 3);

  static sRawProcDPCQ4Settings settings{};
  for (unsigned g = 0; g < 6; ++g) {
    for (unsigned p = 0; p < 4; ++p) {
      for (unsigned i = 0; i < 33; ++i)
        settings.curves[g][p][i] = static_cast<uint16_t>(1000 * g + 100 * p + i);
    }
  }
  for (unsigned p = 0; p < 4; ++p) {
    settings.pA[p] = 5, settings.pB[p] = 7, settings.pC[p] = static_cast<uint8_t>(1 + p);
    for (unsigned i = 0; i < 24; ++i)
      settings.coefficients[p][i] = static_cast<uint16_t>(0xF000 | (p << 8) | i);
    for (unsigned i = 0; i < 33; ++i) settings.seventhCurve[p][i] = static_cast<uint16_t>(0xFFFF);
  }
  const uint8_t q[7] = {15, 15, 15, 15, 15, 15, 16};
  std::memcpy(settings.q, q, 7);
  path1->DPCConfigSettings(&settings);
  uint16_t curve[33];
  shadow.AccessTable(54 + 5, curve, 33, 0, 0, 0);
  Check("the curve tables end with channel 3's", curve[32], 5000 + 300 + 32);
  Check("channel 2's parameters", shadow.ReadRegValue(0x40418 + 8), 7 | 5 << 4 | 3 << 8);
  Check("a correction coefficient keeps 12 bits", shadow.ReadRegValue(0x40298 + 96 * 3 + 4 * 23),
        0x317);
  Check("q1, q2, q0", shadow.ReadRegValue(0x40464), 0xFFF);
  Check("q6 twice", shadow.ReadRegValue(0x40440), 0x1010);
  // The raw-processing focus-pixel set-up of the IMX343, unbinned at gain 15, as generated.
  static PDAF::ISP::PDC pdc{};
  const PDAF::Sensor sensor{
      PDAF::SensorDescr::Get(PDAF::KA_IMX343_1x1HVC), nullptr, 0, 0, 4224, 3024, 1, 1, 1};
  PDAF::ISP::PDC::Input in{.width = 4224, .height = 3024, .binX = 1, .binY = 1, .gain = 15};
  in.gainFactor1 = in.gainFactor2 = 256;
  in.gainFactor3 = 256;
  in.wbGainR = in.wbGainG = in.wbGainB = 256;
  in.digitalGain = 4096;
  in.fpx.enable = 1;
  in.fpc = {.enable = 1, .areaList = 1};
  pdc.Gen(sensor, in);
  path0->PDCSetFP(pdc);
  LoadIntoBank1(shadow, {0x3C000, 0x40000, 0x4000, 0x44000});
  delete path0;
  delete path1;
}

}  // namespace

void BackEndUnits() {
  auto* shadow = new CIspHWRegConfigQ8("BackEndShadow", nullptr, 1, 0);
  GainOffsetClip(*shadow);
  HueMap(*shadow);
  PhaseDetect(*shadow);
  RawScale(*shadow);
  delete shadow;
}

namespace {

void Noise(CIspHWRegConfigQ8& shadow) {
  CISPNOIProcDrvQ8 noi("NOIProcDrv", nullptr, &shadow);
  Check(
      "the default vertical filter starts at 4096",
      [&] {
        uint16_t table[65];
        shadow.AccessTable(97, table, 65, 0, 0, 0);
        return table[1];
      }(),
      4011);
  Check("the default kernel carries its sign bits", shadow.ReadRegValue(0x504E8 + 4 * 7),
        0x8000'0004);
  const int low[3] = {-1, 0, 5};
  const uint32_t high[3] = {0x12345, 0, 0};
  noi.CSCClipSet(2, low, high);
  int lowBack[3];
  uint32_t highBack[3];
  noi.CSCClipGet(2, lowBack, highBack);
  Check("a low clip of -1 reads back", static_cast<uint32_t>(lowBack[0]), 0xFFFF'FFFF);
  Check("a high clip keeps 16 bits", highBack[0], 0x2345);
  shadow.WriteRegValue(0x5005C + 0x48, 0x77);
  noi.CSCClipSet(1, low, high);
  Check("component 1 has no converter", shadow.ReadRegValue(0x5005C + 0x48), 0x77);
  shadow.WriteRegValue(0x50460, 1);
  noi.EnableCNF(true);
  Check("EnableCNF sets bits 5-7 and keeps bit 0", shadow.ReadRegValue(0x50460), 0xE1);

  // Flat noise 4.0: Y = 2^36 at every level, so every difference is 0 and each term is
  // m sqrt(2^36) = m 2^18; with the identity rows L = 2^18 (4 x at level 0), Cb = Cr = 2^18.
  const q6isp::wire::sBTRGGB16 gains{256, 256, 256, 256};
  const int16_t csc[9] = {4096, 0, 0, 0, 4096, 0, 0, 0, 4096};
  noi.NFProcess(0x343, false, 128, 16, 256, 0, 256, 256, false, false, 0, 0, 2048, true, &gains,
                csc);
  noi.NFApply();
  uint16_t luma[33];
  shadow.AccessTable(92, luma, 33, 0, 0, 0);
  // S = 1024 (tuning variant true), k = 1024 x 128 >> 7 = 1024; (2^18 x 1024 + 2^25) >> 26 = 4.
  Check("the luma table at a flat noise", luma[32], 4);
  // T1 = 512, u = 512 x 16; A' = (2^18 x 8192) >> 17 = 16384; (16384 + 16384 + 0x8000) >> 16 = 1.
  uint16_t cb[289];
  shadow.AccessTable(94, cb, 289, 0, 0, 0);
  Check("a chroma entry", cb[0], 1);
  // t2 = (256 x 512 + 0x10000) >> 17 = 1; t0 = (256 x 1536 / 1024) >> 7 = 3.
  Check("t0", shadow.ReadRegValue(0x50578), 3);
  Check("t1 and t2", shadow.ReadRegValue(0x505D0), 1u << 16 | 1);
  // A gain ratio of 0 and a green gain of 0 skip their scalings instead of dividing by 0; the
  // zero matrix weights above already took no part.
  const q6isp::wire::sBTRGGB16 noGreen{256, 0, 0, 256};
  noi.NFProcess(0x343, false, 128, 16, 256, 0, 256, 256, false, false, 0, 0, 0, true, &noGreen,
                csc);
  noi.NFApply();
  shadow.AccessTable(92, luma, 33, 0, 0, 0);
  Check("the luma table without green or gain ratio", luma[32], 4);
  // The chroma tables take all 17 x 17 entries; the scenario reads their last rows in bank 1.
  static uint16_t ramp[17][17];
  for (unsigned i = 0; i < 289; ++i) ramp[i / 17][i % 17] = static_cast<uint16_t>(i);
  noi.NFCbLUTAccess(ramp, true);
  for (unsigned i = 0; i < 289; ++i) ramp[i / 17][i % 17] = static_cast<uint16_t>(1000 + i);
  noi.NFCrLUTAccess(ramp, true);

  // Temporal filter at gain 1.0: r = 0, k = 3; n = trunc(4.0 x 2^16 + 0.5) x S >> 7.
  float levels[5] = {}, weight = 0;
  noi.CTFConfig(0, 0, false, false, 0);
  noi.CTFProcess(0, 0, 0, 0, 0, false, false, 0, 0, 256, 0, false, false, 0, 0, 1024, false, false,
                 levels, &weight, 1.0f, 128);
  // v = 2^18 x 128 = 2^25: n = 2^18, levels 4.0; q = trunc(2.1 x 8192 / 16 x 64 x 0.2513158 / 4 +
  // 0.5) = 15 (limited), c0 = 240, weight = 2.1 x 8192 / 240.
  Check("gain index", shadow.ReadRegValue(0x50258), 0);
  Check("levels are 4.0", static_cast<uint64_t>(levels[4] * 16), 64);
  Check("c0", shadow.ReadRegValue(0x50188), 240);
  Check("c1 without dual", shadow.ReadRegValue(0x5018C), 0);
  Check("the weight", static_cast<uint64_t>(std::lround(weight * 1000)), 71680);
  Check("the five-argument CTFConfig sets bit 25", shadow.ReadRegValue(0x50164) >> 24 & 3, 2);
  // Gain 16.0 in the reduced dual mode: lg is limited to 3, i = ceil(5 / 16) - 1 = 0, q is
  // limited to 15, so c0 = 240 and c1 = c2 = 8 x 15 = 120; the weight is 2.1 x 0.9 x 8192 / 480.
  shadow.WriteRegValue(0x50164, shadow.ReadRegValue(0x50164) | 1u << 13);
  noi.CTFProcess(0, 0, 0, 0, 0, true, false, 0, 0, 4096, 0, false, false, 0, 0, 1024, false, true,
                 levels, &weight, 1.0f, 128);
  Check("gain index limited to 3", shadow.ReadRegValue(0x50258), 3);
  Check("c1 and c2 in dual mode", shadow.ReadRegValue(0x5018C) << 8 | shadow.ReadRegValue(0x50190),
        120u << 8 | 120);
  Check("the reduced weight", static_cast<uint64_t>(std::lround(weight * 1000)), 32256);
  Check("the reduced mode clears bit 13", shadow.ReadRegValue(0x50164) >> 13 & 1, 0);
  Check("a reduced-mode constant", shadow.ReadRegValue(0x50304), 0x20E0);
  noi.CTFDataFormatConfig(10, 1, true, false, false, false);
  Check("current format", shadow.ReadRegValue(0x50024), 0x10900);
  Check("previous format", shadow.ReadRegValue(0x5002C), 0x10A00);
}

void Vision(CIspHWRegConfigQ8& shadow) {
  CISPVisionStatsDrvQ8 vision("VisStatsDrv0", nullptr, &shadow);
  Check("the detector is named after its parent",
        std::strcmp(vision.DetKey()->NameGet(), "VisStatsDrv0DetKey") == 0, 1);
  vision.Pipe0Res()->SetupRes(0.5f, 0.25f, 1920.0f, 1080.0f, 640, 360);
  Check("start x in eighths", shadow.ReadRegValue(0x783E4 + 0x0C), 4);
  Check("start y in eighths", shadow.ReadRegValue(0x783E4 + 0x10), 2);
  Check("step x", shadow.ReadRegValue(0x783E4 + 0x14), 0x30000);
  Check("inverse step y", shadow.ReadRegValue(0x783E4 + 0x20), 0x5555);
  vision.Pipe0Res()->SetupRes(0.0f, 0.0f, 1920.0f, 1080.0f, 0, 0);
  Check("a zero output gives zero steps", shadow.ReadRegValue(0x783E4 + 0x14), 0);
  shadow.WriteRegValue(0x80020, 0x40);
  vision.DetKey()->KeyDetectionConfig(eDetKeyDrvKeyMode{1}, eDetKeyDrvKeyNonMaxSuppressMode{2}, -1);
  Check("nms 2 keeps bit 6", shadow.ReadRegValue(0x80020), 0x40 | 1 << 4 | 0xF << 8);
  vision.DetKey()->SetSubSample(eDetKeyDrvDecSubSampFactor{2});
  Check("sub-sample 2", shadow.ReadRegValue(0x80020) >> 17 & 0xF, 0b1010);
  vision.DetKey()->SrcFrameSet(640, 480);
  Check("the detector's source", shadow.ReadRegValue(0x80028), 480u << 16 | 640);
  Check("and 0x80000", shadow.ReadRegValue(0x80000), 480u << 16 | 640);
  shadow.WriteRegValue(0x7824C, 1);
  vision.MMSEnable(true);
  vision.VNFEnable(true);
  Check("MMS on sets its bit, VNF on clears its bypass",
        shadow.ReadRegValue(0x7840C) << 1 | shadow.ReadRegValue(0x7824C), 2);
}

void Fusion(CIspHWRegConfigQ8& shadow) {
  CISPFuseProcDrvQ8 fuse("FuseProcDrv", nullptr, &shadow);
  struct RangeCase {
    float value;
    uint32_t word;
  };
  const RangeCase cases[] = {
      {1.0f, 0x0000}, {3.0f, 0x00C0}, {0.75f, 0x1FC0}, {0.0f, 0x1000}, {INFINITY, 0x7F | 31u << 7},
      {NAN, 0}};
  for (const RangeCase& c : cases) {
    sFuseProcInvStd out{};
    fuse.Num2RangeData(&c.value, &out, 1);
    Check("range data", out.word, c.word);
  }
  const sFuseProcParam param{0, 1, 0, 0};
  fuse.FuseProcInit(&param);
  Check("the CSC2 matrix holds -691 as 16 bits", shadow.ReadRegValue(0x60080 + 12) & 0xFFFF,
        0xFD4D);
  Check("the MsFuse control", shadow.ReadRegValue(0x60000) & 0xFF'F03E, 0x3E | 2u << 20);
  static q6isp::sMetaData md{};
  md.head.colourGains = {0, 4096, 4096, 4096};
  fuse.FuseProcProcess(&md, &param);
  Check("a zero exposure product gives zero gains", shadow.ReadRegValue(0x60134), 0);
  // The second readout's exposure and analogue gain against the main ones: a long product twice
  // the short one gives A = 2 x 4096, B = 2^0.9 x 4096 = 7643.4.
  q6isp::sAEMetaData exposure = q6isp::AERecordOf(md.exposure);
  exposure.exposure = 10'000;
  exposure.analogGain = 0x200;
  exposure.sifrExposure = 40'000;
  exposure.sifrAnalogGain = 0x100;
  q6isp::AERecordSet(md.exposure, exposure);
  fuse.FuseProcProcess(&md, &param);
  Check("the long gains of a doubled exposure",
        shadow.ReadRegValue(0x60134) << 16 | shadow.ReadRegValue(0x60138), 8192u << 16 | 7643);
  // The flat noise gives 65536 / 262144 = 0.25 at every level: m 0, e -2.
  uint32_t inverse[33];
  shadow.AccessTable(0x67, inverse, 33, 0, 0, 0);
  Check("the multi-scale inverse noise", inverse[7], 0x1F00);
}

}  // namespace

void BackEndNoiseVisionFusion() {
  auto* shadow = new CIspHWRegConfigQ8("BackEndShadow", nullptr, 1, 0);
  auto* noise = new CNoiseModel("NoiseModel", nullptr, 6);
  CNoiseModel::instance = noise;
  Noise(*shadow);
  Vision(*shadow);
  Fusion(*shadow);
  LoadIntoBank1(*shadow, {0x50000, 0x78000, 0x60000, 0x4C000, 0x54000, 0x5C000});
  // The spatial filter's chroma tables lie in a section of the map's own.
  auto& bank1 = static_cast<CIspHWRegConfigQ8&>(*CIspHWRegConfig::pHWBank[1]);
  bank1.CopySectionFrom(shadow, q6isp::wire::Tables()[94].section, true, false, false);
  CNoiseModel::instance = nullptr;
  delete noise;
  delete shadow;
}

}  // namespace engine_test
