// The raw processing and multi-scale processing drivers over a register shadow, checked against
// values worked out by hand from their register layouts, then loaded into bank 1.
#include <cinttypes>
#include <cstdint>
#include <cstring>

#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPMSProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPRawProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/frame_noise_inputs.h"
#include "q6isp/common/metadata/sMetaData.h"
#include "q6isp/filters/neighbour_services.h"
#include "q6isp/service/NoiseModel/CNoiseModel.h"
#include "q6isp/tests/isp_engine_back_end.h"
#include "vrn/core/CLogger.h"

namespace engine_test {

namespace {

// Runs five jobs in a fixed order over one shadow, each calling driver methods and passing the
// resulting registers, tables or returned fields to Check. Check prints ok or FAIL and returns, so
// a mismatch neither stops the run nor reaches the caller. The first four jobs share one raw
// processing driver and the last builds its own, so settings left by one job are still in the
// shadow when the next begins. BackEndRawProcessing owns the shadow, the noise model and the raw
// driver, and copies the finished sections to bank 1 once the jobs are done.
void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

// Must be the first job after the driver is built: its opening checks read the shadow before any
// setter has been called, so they see what construction left there. Another job placed before it
// could change those registers.
void LifeCycle(CIspHWRegConfigQ8& shadow, CISPRawProcDrvQ8& raw) {
  Check("the raw-scale defaults", shadow.ReadRegValue(0x3C000), 0x04A4'0840);
  Check("the demosaic pair", shadow.ReadRegValue(0x48004), 0x2100);
  Check("the BLC low clip of path 1", shadow.ReadRegValue(0x401FC + 4 * 17), 0x1DF00);
  Check("the BLC high clip of path 0", shadow.ReadRegValue(0x3C1FC + 4 * 24), 0xDEFF);
  Check("the lens shading is bypassed", shadow.ReadRegValue(0x44530) & 1, 1);
  Check("the scaler's chroma suppress and dot fix", shadow.ReadRegValue(0x4C154) & 0x7FE, 0x18);
  Check("the scaler's gray levels", shadow.ReadRegValue(0x4CB50), 0x8000'8000);
  Check("the RNF bypass thresholds", shadow.ReadRegValue(0x44040) & 0xFFFF, 0xFFFF);

  // Both first-pixel words are zeroed so that a stray write by IOConfig would show; its input
  // carries first pixel 2, which may reach the colour block's word but not 0x44008.
  shadow.WriteRegValue(0x44008, 0);
  shadow.WriteRegValue(0x48008, 0);
  const sRawProcIOConfig in{1920, 1080, 2}, out{1280, 720, 0};
  raw.IOConfig(&in, &out);
  Check("IOConfig leaves the raw processing first pixel", shadow.ReadRegValue(0x44008) & 3, 0);
  Check("IOConfig sets the colour block's", shadow.ReadRegValue(0x4C008) & 3, 2);
  Check("the output size", shadow.ReadRegValue(0x4CA60) & 0x1FFF'1FFF, 720u << 16 | 1280);
  // The check ANDs the two words zeroed above, so it passes when bits 0 and 1 are set in both; one
  // register left at 0 would give 0.
  raw.SetFirstPixel(3);
  Check("SetFirstPixel writes all five",
        shadow.ReadRegValue(0x44008) & shadow.ReadRegValue(0x48008) & 3, 3);

  // Mask 2 is bit 1, which stands for path 1. That path's enable word becomes 1 and its width word
  // takes the 300 from this record, while path 0's enable word becomes 0.
  sDualRsclCropConfigInfo crop{4000, 3000, 1, 2, 3, 4, 10, 20, 300, 400};
  raw.DualRsclCropConfig(2, &crop);
  Check("mask 2 disables path 0's crop",
        shadow.ReadRegValue(0x3CA60) << 16 | shadow.ReadRegValue(0x3CA54), 640);
  Check("and crops path 1", shadow.ReadRegValue(0x40A60) << 16 | shadow.ReadRegValue(0x40A54),
        1u << 16 | 300);
}

// HRParamSet both reads and fills the record: it takes the enable flag, the size and two
// pass-through words, and returns the grid and clip levels in it. The same record is therefore
// reused from call to call, and inputs set for one case stay in force until they are reset.
void Highlight(CIspHWRegConfigQ8& shadow, CISPRawProcDrvQ8& raw) {
  raw.HRBlockInit();
  // Sized for the largest table read here, 33 x 33 = 1089 entries; the later reads of 129 and 33
  // entries overwrite only its start.
  uint16_t table[1089];
  shadow.AccessTable(0x48, table, 1089, 0, 0, 0);
  Check("the band-pass peak", table[33 * 13 + 13], 253);
  shadow.AccessTable(0x44, table, 129, 0, 0, 0);
  Check("the input blend's tail", uint64_t{table[77]} << 16 | table[78], 4096u << 16 | 4092);

  sHRout hr{};
  hr.enable = 1;
  hr.width = 4000;
  hr.height = 3000;
  const float wb[3] = {2.0f, 0.5f, 1.0f};
  // The last two arguments are the binning across and down. Cells are the size over twice the
  // binning, so 4000 / (2 x 2) = 1000, and the step is 999 x 2^32 / 4000. A binning of 0 down
  // gives neither cells nor a step instead of a division by zero.
  raw.HRParamSet(&hr, 1.0f, wb, 1.0f, 1023, 0.99f, 2, 0);
  Check("cells across", hr.gridCellsX, 1000);
  Check("the step across", hr.gridStepX, 1072668082);
  Check("no cells down without binning", uint64_t{hr.gridCellsY} << 32 | hr.gridStepY, 0);
  Check("a gain above 1.0 clips at the maximum", hr.clipLevel[1], 1023);
  // The gains come in the order R, G, B but the clip levels start with green: min(0.5, 1) x 1023 =
  // 511.5, which rounds up to 512.
  Check("clip level of green", hr.clipLevel[0], 512);
  // The record keeps the full 1000 while the register field holds 1000 - 512 = 488, so the cell
  // count can't be recovered from the register.
  Check("the cell word keeps 9 bits across", shadow.ReadRegValue(0x44664) & 0x1FFF'01FF,
        1000 & 0x1FF);
  Check("ratio 0.99 selects 0xBE", shadow.ReadRegValue(0x44638) >> 16 & 0xFF, 0xBE);
  Check("the log scale", shadow.ReadRegValue(0x44678) & 0xFFFF, 29);
  // Only the ratio changes from the call before, by 0.001, so the two checks bracket the
  // switch-over and show that 0.99 itself still falls on the lower side.
  raw.HRParamSet(&hr, 1.0f, wb, 1.0f, 1023, 0.991f, 2, 0);
  Check("ratio 0.991 selects 0x9E", shadow.ReadRegValue(0x44638) >> 16 & 0xFF, 0x9E);
  // Binned 2 x 3, gains A 2.0 and B 1.5: 1000 x 500 cells, steps 999 x 2^32 / 4000 and
  // 499 x 2^32 / 3000; clip levels round(min(g, 1) x 1023) in the order G, R, B, G.
  const float tinted[3] = {0.8f, 1.0f, 0.6f};
  // Both words have bits set above bit 28, so the masking to 29 bits is visible: 0x2345'6789 loses
  // bit 29 and becomes 0x0345'6789.
  hr.hrWord0 = 0xFFFF'FFFF;
  hr.hrWord1 = 0x2345'6789;
  raw.HRParamSet(&hr, 2.0f, tinted, 1.5f, 1023, 0.75f, 2, 3);
  Check("the cells", uint64_t{hr.gridCellsX} << 16 | hr.gridCellsY, 1000u << 16 | 500);
  Check("the steps", uint64_t{shadow.ReadRegValue(0x44668)} << 32 | shadow.ReadRegValue(0x4466C),
        uint64_t{1072668082} << 32 | 714396226);
  Check("the cell word", shadow.ReadRegValue(0x44664) & 0x1FFF'01FF, 500u << 16 | (1000 & 0x1FF));
  // Shifting before each OR leaves the first register in the top 16 bits and the fourth in the
  // lowest, so the expected value reads in register order. Here 0.8 x 1023 = 818.4 gives 818, and
  // 0.6 x 1023 = 613.8 gives 614.
  uint64_t clips = 0;
  for (uint32_t i = 0; i < 4; ++i)
    clips = clips << 16 | (shadow.ReadRegValue(0x44644 + 4 * i) & 0xFFFF);
  Check("the clip levels", clips, 1023ull << 48 | 818ull << 32 | 614u << 16 | 1023);
  // Three equal weights in 14 fraction bits: 5461 + 5462 + 5461 = 16384. The middle one takes the
  // rounding remainder, so the sum is exactly 1.0.
  Check("the blend weights",
        uint64_t{shadow.ReadRegValue(0x446AC) & 0x7FFF} << 32 |
            (shadow.ReadRegValue(0x446B0) & 0x7FFF) << 16 | (shadow.ReadRegValue(0x446B4) & 0x7FFF),
        uint64_t{0x1555} << 32 | 0x1556u << 16 | 0x1555);
  Check("the scaled maximum 1023 / 1.5", shadow.ReadRegValue(0x4467C) & 0xFFFF, 682);
  Check("the pass-through words keep 29 bits",
        uint64_t{shadow.ReadRegValue(0x44670)} << 32 | shadow.ReadRegValue(0x44674),
        uint64_t{0x1FFF'FFFF} << 32 | 0x0345'6789);
  Check("the ratio 0.75 in 12 bits", shadow.ReadRegValue(0x44688) & 0xFFF, 3072);
  // B / A = 1.5 / 2.0 = 0.75, times 4096 is 3072; B alone is 1.5 x 4096 = 6144.
  Check("B over A and B in 4.12",
        uint64_t{shadow.ReadRegValue(0x446BC) & 0xFFFF} << 16 |
            (shadow.ReadRegValue(0x446B8) & 0xFFFF),
        3072u << 16 | 6144);
  Check("the two five-bit words",
        (shadow.ReadRegValue(0x446C8) & 0x1F) << 8 | (shadow.ReadRegValue(0x446CC) & 0x1F),
        6u << 8 | 6);
  Check("ratio 0.75 selects 0xBE with bit 2 alone of 1 and 2",
        shadow.ReadRegValue(0x44638) & (0xFF0006), 0xBE0004);
  // The bank ends with the unbinned set-up, as the scenario reads it.
  hr.hrWord0 = hr.hrWord1 = 0;
  raw.HRParamSet(&hr, 1.0f, wb, 1.0f, 1023, 0.991f, 2, 0);

  // The other arguments remain a usable set-up, so the bypass can come only from the enable flag.
  hr.enable = 0;
  raw.HRParamSet(&hr, 1.0f, wb, 1.0f, 1023, 0.5f, 2, 2);
  Check("a disabled unit is bypassed", raw.IsHRBypass(), 1);

  static q6isp::sMetaData md{};
  // The expected threshold rests on the flat noise of 4.0, so the noise model must be installed
  // before this job runs.
  raw.HRDProcess(&md, 128);
  shadow.AccessTable(0x42, table, 33, 0, 0, 0);
  // (0.2 x 4.0 x 2^16 + 8 x 4.0 x 2^16) / 2^16 = 32.8.
  Check("a purple-fringe threshold", table[5], 33);

  sHRDConfig config{};
  config.kernelMode = 1;
  sBCFPurpleFringeCoeff fringe{};
  raw.HRDConfig(&config, &fringe, 1, false, false, false);
  // First pixel 1 orders the kernels (1, 0, 3, 2): plane 0 takes D1, whose tap (0, 4) is 1.
  Check("plane 0 takes kernel 1",
        shadow.ReadRegValue(0x442C0 + 4 * 4) << 8 | shadow.ReadRegValue(0x442C0), 1u << 8);
  // Without the reordering plane 0 gets kernel 0, whose 1 sits at tap 0 rather than tap 4, so the
  // same register now reads 1.
  raw.HRDConfig(&config, &fringe, 4, false, false, false);
  Check("first pixel 4 keeps the order", shadow.ReadRegValue(0x442C0), 1);
  Check("the default-kernel control", shadow.ReadRegValue(0x442B4) & 0x7F83E, 0x7F81E);

  // Fixed kernels around the centre tap: the fixed weights, then 64 at tap 12 of each plane
  // plus the fringe bytes, first pixel 1 notwithstanding.
  config = {.enable = 1, .kernelMode = 0};
  // The bytes are indexed as 25 x plane + tap, five by five taps to a plane. Plane 2's centre tap
  // thus becomes 64 + 3 = 67, and the 0xFE at plane 3's tap 0 shows that a byte is added as 254,
  // not as -2.
  fringe.bytes[25 * 2 + 12] = 3;
  fringe.bytes[25 * 3 + 0] = 0xFE;
  raw.HRDConfig(&config, &fringe, 1, true, false, false);
  Check("the first three fixed weights and the last",
        uint64_t{shadow.ReadRegValue(0x4446C)} << 48 |
            uint64_t{shadow.ReadRegValue(0x44474)} << 32 | shadow.ReadRegValue(0x4447C) << 16 |
            shadow.ReadRegValue(0x444C8),
        32ull << 48 | 0ull << 32 | 16u << 16 | 0);
  Check("the packed weights and the six levels",
        uint64_t{shadow.ReadRegValue(0x444CC)} << 32 | shadow.ReadRegValue(0x44510) << 16 |
            shadow.ReadRegValue(0x44524),
        uint64_t{0x1010'1010} << 32 | 0x6F80u << 16 | 0x6F80);
  Check("the fixed-kernel word", shadow.ReadRegValue(0x44528), 0x803);
  Check("the centre-path control", shadow.ReadRegValue(0x442B4) & 0xFFFFE, 0x7F9BE);
  // A plane occupies 25 words, or 100 bytes, so offset 200 is plane 2 and offset 300 plane 3; 48
  // bytes further on is tap 12.
  Check("the centre taps with the fringe bytes",
        uint64_t{shadow.ReadRegValue(0x442C0 + 48)} << 48 |
            uint64_t{shadow.ReadRegValue(0x442C0 + 200 + 48)} << 32 |
            shadow.ReadRegValue(0x442C0 + 300) << 16 | shadow.ReadRegValue(0x442C0),
        64ull << 48 | 67ull << 32 | 0xFEu << 16 | 0);
  Check("the always-written words",
        uint64_t{shadow.ReadRegValue(0x44450) & 0x7F7F} << 32 |
            (shadow.ReadRegValue(0x4445C) & 0x0FFF'0FFF),
        uint64_t{0x4040} << 32 | 0x0018'0020);
  Check("and the third", shadow.ReadRegValue(0x44460) & 0x0FFF'0FFF, 0x0001'0001);
  // Own coefficients: 1-7 and 8-14 in two runs, each closed by a zero; no kernel is written.
  for (uint16_t i = 1; i <= 14; ++i) config.coeff[i] = static_cast<uint16_t>(100 + i);
  // A marker that no kernel here would produce: if the next call wrote the kernels, plane 0's tap
  // 0 would no longer read 0x55.
  shadow.WriteRegValue(0x442C0, 0x55);
  raw.HRDConfig(&config, &fringe, 1, false, false, false);
  // Seven words run from 0x444D0 to 0x444E8, followed by the closing zero at 0x444EC. Checking
  // both ends and the zero catches a run that is shifted or too long. Entry 0 of the coefficients
  // stays unused in these runs.
  Check("the first run",
        uint64_t{shadow.ReadRegValue(0x444D0)} << 32 | shadow.ReadRegValue(0x444E8) << 16 |
            shadow.ReadRegValue(0x444EC),
        uint64_t{101} << 32 | 107u << 16 | 0);
  Check("the second run",
        uint64_t{shadow.ReadRegValue(0x444F0)} << 32 | shadow.ReadRegValue(0x44508) << 16 |
            shadow.ReadRegValue(0x4450C),
        uint64_t{108} << 32 | 114u << 16 | 0);
  Check("the coefficient control", shadow.ReadRegValue(0x442B4) & 0x7F83E, 0x2201C);
  Check("the kernels are left", shadow.ReadRegValue(0x442C0), 0x55);
  config.enable = 0;
  raw.HRDConfig(&config, &fringe, 1, false, false, false);
  // This differs from the enabled default-kernel value 0x7F81E in bit 1 alone, within the masked
  // bits.
  Check("a disabled unit's control", shadow.ReadRegValue(0x442B4) & 0x7F83E, 0x7F81C);
}

// RNFProcess works out the noise curve and writes the filter weights at once, whereas the noise
// table is read only after RNFApply has scaled the stored curve. The radial gains are handed over
// between the two calls, so that RNFApply finds them in place.
void NoiseFilter(CIspHWRegConfigQ8& shadow, CISPRawProcDrvQ8& raw) {
  const uint16_t unity[3] = {256, 256, 256};
  struct SlopeCase {
    uint16_t gain1;
    uint16_t gainSlope;
  };
  // A gain of 256 gives a slope of 256, and the gains on both sides of it give less, so the slope
  // doesn't simply rise with the gain. These calls pass strength 0, and the weights checked after
  // the loop are those of the last one.
  for (const SlopeCase& c : {SlopeCase{100, 179}, SlopeCase{256, 256}, SlopeCase{2656, 225}}) {
    raw.RNFProcess(0x343, false, 0, 0, c.gain1, 1, 65536, 256, 0, unity, 0, 0, false, false, 0,
                   false, false, 0, false, true);
    sRNFSTSParam sts{};
    raw.GetSTSParam(&sts);
    Check("gain slope", sts.gainSlope, c.gainSlope);
  }
  Check("strength 0 keeps the centre alone",
        shadow.ReadRegValue(0x440A4) << 8 | shadow.ReadRegValue(0x440A8), 0x3Fu << 8);
  Check("a fixed register", shadow.ReadRegValue(0x44074), 0x0200'0200);

  // Strength 16 at a fixed scale: S = (16 x 512 x 81920) >> 16 = 10240; e = 2^18;
  // ((2^18 x 10240 + 0x8000) >> 16 + 0x8000) >> 16 = 1.
  raw.RNFProcess(0x343, false, 16, 0, 256, 1, 65536, 256, 0, unity, 0, 0, false, false, 0, false,
                 false, 0, false, true);
  // Entry 0 is the one gain of 0, the case where an inverse has no value; the remaining 256
  // entries are equal, so entry 1 stands for them.
  uint16_t gains[257];
  for (uint16_t& g : gains) g = 0x100;
  gains[0] = 0;
  raw.RNFRadialGainsInit(gains);
  // Strength 102 gives K = 65536: the stored curve passes unscaled.
  raw.RNFApply(true, 102);
  uint32_t noise[33];
  shadow.AccessTable(0x41, noise, 33, 0, 1, 0);
  Check("a noise table entry", noise[20], 1);
  Check("a boosted gain", shadow.ReadRegValue(0x4413C), 48u << 16 | 48);
  uint16_t inverse[257];
  raw.RNFRadialGainsGet(inverse);
  Check("a scaled gain of 0 inverts to 0x1000", inverse[0], 0x1000);
  // The largest value of 16 bits; the inverse is held there and doesn't wrap to 0.
  Check("a scaled gain of 0x100 inverts to 0xFFFF", inverse[1], 0xFFFF);

  static q6isp::sMetaData md{};
  // A marker for the gate register. The third argument of 1 must leave it untouched, and the
  // second call, which differs in passing 0 there, must overwrite it.
  shadow.WriteRegValue(0x4CBD8, 0x1234);
  raw.MBNRConfig(&md, 0, 1, nullptr, nullptr, 1.0f, 1.0f, 3, 4, false);
  Check("a kept gate leaves its register", shadow.ReadRegValue(0x4CBD8), 0x1234);
  Check("and gates at level 7", shadow.ReadRegValue(0x4CC54), 7u << 16);
  raw.MBNRConfig(&md, 0, 0, nullptr, nullptr, 1.0f, 1.0f, 3, 4, false);
  Check("a weak gate", shadow.ReadRegValue(0x4CBD8), 0x800 | 4u << 16);
  raw.SBSSetup(false, false, true);
  Check("the SBS mode", shadow.ReadRegValue(0x4CC68) & 3, 2);
  uint32_t norm[35];
  shadow.AccessTable(0x52, norm, 35, 0, 0, 0);
  Check("the SBS normalisation", norm[34], 2048);
}

// Equal sizes, no offset and no forcing give mode 0; forcing, or an offset with a size change,
// gives mode 1. SetPictureSize also picks the filter sets from the steps, so each call replaces
// the coefficients of the one before.
void Scaler(CIspHWRegConfigQ8& shadow, CISPRawProcDrvQ8& raw) {
  raw.SetPictureSize(0, 0, 1920, 1080, 1920, 1080, 0, false);
  Check("equal sizes scale at mode 0", shadow.ReadRegValue(0x4C154) >> 1 & 3, 0);
  // Steps are in 16.16, so 1.0 is 0x10000. The horizontal step is shifted up by one and the
  // vertical comparison fills bit 0, giving 0x20001 when both are right.
  Check("with unit steps",
        shadow.ReadRegValue(0x4CA6C) << 1 | (shadow.ReadRegValue(0x4CA70) == 0x10000), 0x20001);
  // The identity set: tap 4 = 8192 in every phase.
  Check("the identity's centre tap", shadow.ReadRegValue(0x4C160 + 4 * 64), 8192);
  raw.SetPictureSize(0, 0, 1920, 1080, 1920, 1080, 0, true);
  Check("forced scaling is mode 1", shadow.ReadRegValue(0x4C154) >> 1 & 3, 1);
  raw.SetPictureSize(0, 0, 8000, 1080, 1000, 0, 0, false);
  // 8000 / 1000 would be 0x80000 in 16.16; the step stops at 4.0, which is 0x40000.
  Check("an eightfold step is clamped", shadow.ReadRegValue(0x4CA6C), 0x40000);
  Check("a zero output height gives step 0", shadow.ReadRegValue(0x4CA70), 0);

  // 4032 x 3024 from (16, 8) to 1920 x 1080: r = (4032 << 17) / 1920 = 275251, stepX 137626
  // (2.1), the chroma step 68813; stepY (367001 + 1) >> 1 = 183501 (2.8). By the calculator's
  // thresholds these take sets 11, 3, 12 and 12.
  raw.SetPictureSize(16, 8, 4032, 3024, 1920, 1080, 0, false);
  Check("the offsets in bits 16-29",
        uint64_t{shadow.ReadRegValue(0x4CA64)} << 32 | shadow.ReadRegValue(0x4CA68),
        uint64_t{16u << 16} << 32 | 8u << 16);
  Check("offsets scale at mode 1", shadow.ReadRegValue(0x4C154) >> 1 & 3, 1);
  Check("the steps", uint64_t{shadow.ReadRegValue(0x4CA6C)} << 32 | shadow.ReadRegValue(0x4CA70),
        uint64_t{137626} << 32 | 183501);
  Check("the downscaled size", shadow.ReadRegValue(0x4CA60) & 0x1FFF'1FFF, 1080u << 16 | 1920);
  struct Set {
    const char* what;
    // The four sets follow one another: 144 coefficients of four bytes make 0x240, the distance
    // from one start to the next.
    uint32_t first;  // Register of the set's first coefficient.
    uint32_t ratio;
    int8_t index;
  };
  for (const Set set : {Set{"luma horizontal takes set 11", 0x4C160, 137626, 11},
                        Set{"chroma horizontal takes set 3", 0x4C3A0, 68813, 3},
                        Set{"luma vertical takes set 12", 0x4C5E0, 183501, 12},
                        Set{"chroma vertical takes set 12", 0x4C820, 183501, 12}}) {
    // GetFSCLCoeffs fills this in with the set it chose; starting from -1, an index left unset
    // can't pass for a real one. As the expected coefficients come from the same calculator, the
    // loop proves the choice of set and the transfer, not the coefficients themselves.
    int8_t index = -1;
    const int16_t* expected = AlgoMisc::mpInstance->GetFSCLCoeffs(set.ratio, index);
    uint32_t differing = 0;
    for (uint32_t i = 0; i < 144; ++i) {
      differing +=
          (shadow.ReadRegValue(set.first + 4 * i) & 0xFFFF) != static_cast<uint16_t>(expected[i]);
    }
    // The index sits above the count of differing coefficients, so the check passes only with the
    // right set and a count of 0.
    Check(set.what, uint64_t{static_cast<uint8_t>(index)} << 32 | differing,
          uint64_t{static_cast<uint8_t>(set.index)} << 32);
  }

  // FsclProcess takes the gain and FsclApply brings its result into the registers, so the two are
  // called as a pair. Taking 0 as 1 gives 2048; a gain of 256 gives a value 16 times smaller.
  raw.FsclProcess(0x343, 0, 0, 0, 0, 0, 0);
  raw.FsclApply(false);
  Check("gain 0 is taken as 1", shadow.ReadRegValue(0x4CA8C) & 0xFFFF, 2048);
  raw.FsclProcess(0x343, 0, 0, 0, 0, 0, 256);
  // The last picture size left the scaler at mode 1. Equal sizes bring back mode 0, which must be
  // in place before FsclApply picks the fixed set.
  raw.SetPictureSize(0, 0, 1920, 1080, 1920, 1080, 0, false);
  raw.FsclApply(true);
  Check("gain 256 gives 128", shadow.ReadRegValue(0x4CA8C) & 0xFFFF, 128);
  Check("mode 0 and natural use the fixed set", shadow.ReadRegValue(0x4CB10) & 0xFF, 8);

  // Writing this array replaces the luma horizontal set that SetPictureSize loaded, so the set
  // checks have to come earlier. Entry 5 lands 4 x 5 = 20 bytes in, and -81 is held as 65536 - 81
  // = 0xFFAF.
  int16_t coefficients[144] = {};
  coefficients[5] = -81;
  raw.ScalerCoeffYHorzAccess(coefficients, true);
  Check("-81 as a register", shadow.ReadRegValue(0x4C160 + 20), 0xFFAF);
  // Cleared so that the -81 found after the reading call must have come from the registers and not
  // from the array's old content.
  coefficients[5] = 0;
  raw.ScalerCoeffYHorzAccess(coefficients, false);
  Check("and read back", static_cast<uint16_t>(coefficients[5]), static_cast<uint16_t>(-81));

  raw.DemosaicGainAdaptiveSet(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  Check("the adaptive curve's middle", shadow.ReadRegValue(0x48038 + 4 * 8) & 0x7FF, 512);
}

// The driver is local to this job, but what it writes stays in the shadow after it is destroyed,
// ready for the copy to bank 1.
void MultiScale(CIspHWRegConfigQ8& shadow) {
  CISPMSProcDrvQ8 ms("MSProcDrv", nullptr, &shadow);
  Check("the multi-scale defaults", shadow.ReadRegValue(0x540D0), 0x166F);
  // The height goes to the high half and the width to the low one, 3024 = 0x0BD0 and 4032 =
  // 0x0FC0, and the same word is expected in two places.
  ms.SetMsProcSrcFrame(4032, 3024);
  Check("the source frame",
        shadow.ReadRegValue(0x54000) == 0x0BD0'0FC0 && shadow.ReadRegValue(0x58000) == 0x0BD0'0FC0,
        1);
  static q6isp::sMetaData md{};
  md.sensor.tuningParamId = 0x354;
  // Set beforehand because MsMBNRSetup must merge its fields around bit 0; a plain overwrite would
  // switch the bypass off.
  shadow.WriteRegValue(0x540B8, 1);
  const uint16_t sigma[5] = {0, 128, 0, 0, 0};
  ms.MsMBNRSetup(&md, 100, sigma, sigma, 3.0f, 1.0f, 5, 0x12, 0x34, false, false);
  Check("the bypass bit is kept", shadow.ReadRegValue(0x540B8), 1u | 0x3E | 5u << 6 | 1u << 15);
  Check("sensor 0x354 without flags: gain A", shadow.ReadRegValue(0x54134 + 16), 0x0C0666);
  Check("and gain B", shadow.ReadRegValue(0x54148), 0x0E1000);
  Check("the scale table's last word", shadow.ReadRegValue(0x543F8), 0x40026);
  uint32_t inverse[33];
  shadow.AccessTable(99, inverse, 33, 0, 0, 0);
  // 65536 / 4.0 = 16384, the same at the first and last level because the noise is flat.
  Check("the inverse noise of sigma 4.0", uint64_t{inverse[0]} << 32 | inverse[32],
        uint64_t{16384} << 32 | 16384);
  md.sensor.tuningParamId = 0x343;
  // A horizontal binning of 2 is the flag meant below. It stays in the metadata and later also
  // makes the frame count as binned.
  md.head.binningHorizontal = 2;
  ms.MsMBNRSetup(&md, 100, sigma, sigma, 3.0f, 1.0f, 5, 0x12, 0x34, false, false);
  Check("sensor 0x343 with a flag: gain A", shadow.ReadRegValue(0x54134), 0x0C0B33);
  Check("and gain B", shadow.ReadRegValue(0x54148 + 8), 0x0E1666);
  // The noise model's words of a frame: the configuration index, the exposure record's analogue
  // and sensor digital gains, the white-level gain and the exposure record's HDR ratio.
  md.sensor.configurationIndex = 3;
  md.sensor.whiteLevelGain = 0x110;
  md.linearisation.hdrConfiguration = 1;
  // This is a copy of the record, so the edits take effect only through AERecordSet. The gains all
  // differ, so a word taken from the wrong field would show; 0x500, the ISP gain, must not turn up
  // as the digital gain.
  q6isp::sAEMetaData exposure = q6isp::AERecordOf(md.exposure);
  exposure.analogGain = 0x180;
  exposure.digitalGain = 0x300;
  exposure.ispGain = 0x500;
  exposure.hdrExposureRatio = 0x800;
  q6isp::AERecordSet(md.exposure, exposure);
  const frame_noise::Inputs in = frame_noise::Of(md);
  Check("the frame's noise words",
        in.configuration == 3 && in.analogueGain == 0x180 && in.digitalGain == 0x300 &&
            in.whiteLevelGain == 0x110 && in.hdrRatio == 0x800,
        1);
  Check("binned and HDR", in.binned && in.hdr, 1);
}

}  // namespace

// The noise model is installed before the driver is built and stays until the driver is gone. The
// global pointer is cleared before the model is deleted, so it never points at freed memory, and
// the shadow goes last because the driver was built on it.
void BackEndRawProcessing() {
  auto* shadow = new CIspHWRegConfigQ8("BackEndShadow", nullptr, 1, 0);
  auto* noise = new CNoiseModel("NoiseModel", nullptr, 6);
  CNoiseModel::instance = noise;
  auto* raw = new CISPRawProcDrvQ8("RawProcDrv0", nullptr, shadow);
  LifeCycle(*shadow, *raw);
  Highlight(*shadow, *raw);
  NoiseFilter(*shadow, *raw);
  Scaler(*shadow, *raw);
  MultiScale(*shadow);
  // The downcast is unchecked: bank 1 must already exist and be of this type.
  auto& bank1 = static_cast<CIspHWRegConfigQ8&>(*CIspHWRegConfig::pHWBank[1]);
  for (uint32_t offset : {0x3C000u, 0x40000u, 0x44000u, 0x48000u, 0x4C000u, 0x54000u}) {
    const uint32_t section = shadow->GetSectionIdFromOffset(offset);
    // The copy works on whole sections, found from one offset inside each, and runs after the last
    // job so that bank 1 receives the final state of the registers.
    bank1.CopySectionFrom(shadow, section, true, false, false);
  }
  delete raw;
  CNoiseModel::instance = nullptr;
  delete noise;
  delete shadow;
}

}  // namespace engine_test
