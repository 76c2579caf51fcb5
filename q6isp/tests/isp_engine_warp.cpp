// The engine test image's jobs over the back-end scaler and warp driver: its register writes on a
// shadow, its coefficient buffers and distortion mesh, and the co-processors it loads. The
// expected words are worked out by hand from the block's register map and buffer layout.
#include "q6isp/tests/isp_engine_warp.h"

#include <cinttypes>
#include <cmath>
#include <cstring>

#include "hal/registers.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPBESProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/CISPLogicalDMAManagerQ8.h"
#include "q6isp/IspEngine/wire/bes_proc.h"
#include "q6isp/filters/AlgoControl/AlgoMisc.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/pools.h"
#include "vrn/rtxc/rtxc_port.h"

namespace engine_test {
namespace {

namespace regs = q6isp::wire::bes_proc;

// The text matters as much as the comparison: the scenario searches the log for "FAIL", and a
// failure does not stop the job. Both values widen to 64 bits, so callers cast signed values to
// their register width first. Otherwise a coefficient of -3 would sign-extend and miss 0xFFFD.
void Check(const char* what, uint64_t got, uint64_t expected) {
  if (got == expected) {
    CLogger::Print("check %s: ok\n", what);
  } else {
    CLogger::Print("check %s: FAIL got 0x%" PRIx64 " want 0x%" PRIx64 "\n", what, got, expected);
  }
}

// Plain pointers without a destructor: copying a Fixture shares the three objects, and Destroy
// must be called once for each Make.
struct Fixture {
  CIspHWRegConfigQ8* shadow;
  CISPLogicalDMAManagerQ8* manager;
  CISPBESProcDrvQ8* driver;
  uint32_t Read(uint32_t offset) const { return shadow->ReadRegValue(offset); }
};

// The driver is given the shadow and the manager, so both exist before it. Constructing a driver
// also raises the static count and loads the co-processors when it is the first one, which
// Coprocessors relies on.
Fixture Make(const char* name) {
  Fixture f{};
  f.shadow = new CIspHWRegConfigQ8("BesShadow", nullptr, 0, 0);
  f.manager = new CISPLogicalDMAManagerQ8("BesDma", nullptr);
  f.driver = new CISPBESProcDrvQ8(name, nullptr, f.shadow, f.manager);
  return f;
}

// Deletes in the reverse order of Make, so the driver goes while the objects it was given still
// exist. The pointers in the fixture dangle afterwards.
void Destroy(Fixture& f) {
  delete f.driver;
  delete f.manager;
  delete f.shadow;
}

// Expects a driver that has only been constructed. Steps and Setters overwrite several of these
// registers, so this has to run before them. Bit 0 of a scaler's configuration word set means
// disabled.
void ResetDefaults(const Fixture& f) {
  Check("reset: scaler 0 disabled", f.Read(0x64000) & 1, 1);
  Check("reset: scaler 1 disabled", f.Read(0x70000) & 1, 1);
  Check("reset: DMA block word 0xF000", f.Read(0xF000), 0x7E1);
  // Sizes are packed with the height in the upper half: 0x01E0 is 480 and 0x0280 is 640.
  Check("reset: 640 x 480 at 0xF008", f.Read(0xF008), 0x01E0'0280);
  Check("reset: 2112 x 1188 source", f.Read(0x64004), 0x04A4'0840);
  Check("reset: unit vertical step", f.Read(0x644F8), 0x1'0000);
  Check("reset: pyramid 0x740EC", f.Read(0x740EC), 0x916);
  Check("reset: pyramid 0x74040", f.Read(0x74040), 0x1B);
  Check("reset: output DMA block from 0x94738", f.Read(0x94740), 0x01E0'0280);
  const auto& record = f.shadow->SectionRecord(0);
  Check("reset widens the dirty range from 0xF000", record.dirtyLow, 0xF000);
  Check("reset widens the dirty range to 0x94F40", record.dirtyHigh, 0x9'4F40);
  Check("slot 2 is DMA 178",
        f.driver->DMAGet(kBESProcDMAWarpCoefficients) ==
            static_cast<CISPLogicalDMA*>(f.manager->GetDma(178, 0)),
        1);
}

// The calls build on each other: each leaves a step, a cached table or a size in the shadow that a
// later check depends on, so their order is part of the test.
void Steps(const Fixture& f) {
  CISPBESProcDrvQ8& d = *f.driver;
  // 4000 -> 1000 is 4.0, the cap; 4001 -> 1000 stays capped; 1000 -> 1000 is 1.0.
  d.SetOutputPictureSizeFormat(4000, 1000, 1000, 1000, 0, kBESProcOut2Plane8, 1, 1, 0, true, 0,
                               kDMAYCC4208_2Plane, false);
  // Steps are 16.16 fixed point, input over output: 4000 / 1000 is 4.0, or 0x40000. Uncapped, the
  // 4001 below would give about 0x40041.
  Check("step 4.0", f.Read(0x644F0), 0x4'0000);
  Check("unit step", f.Read(0x644F8), 0x1'0000);
  d.SetOutputPictureSizeFormat(4001, 1000, 1000, 1000, 0, kBESProcOut2Plane8, 1, 1, 0, true, 0,
                               kDMAYCC4208_2Plane, false);
  Check("step above 4.0 is capped", f.Read(0x644F0), 0x4'0000);
  // Two-plane output (bit 1), input format 20 (bit 2), plane and pack flags (bits 3, 4), eight
  // vertical taps (7 in bits 5-7 and 8-10), enabled.
  Check("configuration bits 1-10", f.Read(0x64000) & 0x7FE,
        0x2 | 0x4 | 0x8 | 0x10 | 7 << 5 | 7 << 8);
  Check("output size", f.Read(0x64008), 1000u << 16 | 1000);
  signed char index = 0;
  const int16_t* horizontal = AlgoMisc::mpInstance->GetBESCoeffs(0x4'0000, index);
  // Each coefficient has a 32-bit register of its own, so entry 9 lies 36 bytes into the table.
  // The cast keeps the 16-bit pattern of a negative coefficient.
  Check("luma horizontal table from the calculator", f.Read(0x64010 + 4 * 9),
        static_cast<uint16_t>(horizontal[9]));
  Check("chroma horizontal table alike", f.Read(0x64250 + 4 * 9),
        static_cast<uint16_t>(horizontal[9]));
  // The horizontal index is cached: a marker survives the same step; the vertical table is
  // written every time.
  f.shadow->WriteRegValue(0x64010, 0xABCD);
  // Marks entry 0 of the vertical table as well, so that one further call shows both behaviours.
  f.shadow->WriteRegValue(0x64130, 0xABCD);
  // The call before had 4001 capped to 4.0, so 4000 gives the same horizontal step and finds the
  // cached index. With another step the horizontal marker would be overwritten.
  d.SetOutputPictureSizeFormat(4000, 1000, 1000, 1000, 0, kBESProcOut2Plane8, 1, 1, 0, true, 0,
                               kDMAYCC4208_2Plane, false);
  Check("a cached horizontal table is not written", f.Read(0x64010), 0xABCD);
  const int16_t* unit = AlgoMisc::mpInstance->GetBESCoeffs(0x1'0000, index);
  Check("the vertical table is written every time", f.Read(0x64130),
        static_cast<uint16_t>(unit[0]));
  // 4:2:2 input into a two-plane output: chroma vertical from the doubled step 2.0.
  d.SetOutputPictureSizeFormat(1000, 1000, 1000, 1000, 0, kBESProcOut2Plane8, 1, 1, 0, true, 0,
                               kDMAYCC4228_1Plane, true);
  const int16_t* doubled = AlgoMisc::mpInstance->GetBESCoeffs4Taps(0x2'0000, index);
  Check("chroma vertical from twice the step", f.Read(0x64370 + 4 * 20),
        static_cast<uint16_t>(doubled[20]));
  // A tap field holds the number of taps less one: four taps give 3, eight give 7. The shift binds
  // before the mask, so this compares bits 5-10.
  Check("four taps: 3 in both tap fields", f.Read(0x64000) >> 5 & 0x3F, 3 | 3 << 3);

  // Still 1000 x 1000 from the calls above. The refused call asks for 320 x 240, so a write would
  // show.
  const uint32_t size = f.Read(0x64008);
  d.SetOutputPictureSizeFormat(640, 480, 320, 240, 0, kBESProcOut1Plane8, 1, 1, 0, true, 0,
                               kDMAYCC4208_2Plane, false);
  Check("one plane on scaler 0 writes nothing", f.Read(0x64008), size);
  d.SetOutputPictureSizeFormat(640, 480, 320, 240, 4, kBESProcOut1Plane8, 1, 1, 1, false, 0,
                               kDMAYCC4208_2Plane, false);
  // The fifth argument, 4, is added to the output height: 240 + 4 = 244 in the upper half, with
  // the width of 320 left as it is.
  Check("one plane on scaler 1: height + top offset", f.Read(0x70008), 244u << 16 | 320);
}

// Runs on whatever Steps left in the shadow, so most checks mask out just the field that the
// setter before them writes.
void Setters(const Fixture& f) {
  CISPBESProcDrvQ8& d = *f.driver;
  d.SetScalerVertNumTap(kBESProcVertTaps8, 0);
  Check("eight taps on scaler 0", f.Read(0x64000) >> 5 & 0x3F, 7 | 7 << 3);
  d.SetScalerVertNumTap(kBESProcVertTaps4, 1);
  Check("four taps on scaler 1: bits 6-8 and 9-11", f.Read(0x70000) >> 6 & 0x3F, 3 | 3 << 3);
  const uint32_t before = f.Read(0x64000);
  d.EnableScaler(true, 2);
  d.SetScalerVertNumTap(kBESProcVertTaps4, 2);
  // The eighth argument is the scaler number. The scenario also looks for the messages that these
  // refusals log, so the numbers 2 and 5 must stay as they are.
  d.SetupWarpConfig(0, 0, 0, 1, 1, 0, 0, 5, 0, 0, 0, 0);
  Check("scaler 2 changes nothing", f.Read(0x64000), before);
  d.SetupWarpConfig(4, 1, 1, 7, 2, 0, 0, 0, 1, 0, 3, 0);
  // Seen after the shift by 5: the two tap fields in bits 0-5, the width class in bits 6-7 and the
  // flag in bit 8, which are bits 5-13 of the register.
  Check("warp set-up: taps, width class 2, two-scaler flag", f.Read(0x64000) >> 5 & 0x1FF,
        7 | 7 << 3 | 2 << 6 | 1 << 8);
  // Bits 0-1 hold the mode and bit 2 the bypass, so mode 0 with bypass reads 4 below.
  Check("warp mode 3 without bypass", f.Read(0x644E8) & 7, 3);
  d.SetupWarpConfig(4, 1, 1, 7, 2, 0, 0, 0, 1, 0, 0, 1);
  Check("warp mode 0 with bypass", f.Read(0x644E8) & 7, 4);
  d.ConfigInputSource(0, 3);
  Check("scaler 0 from source 3: code 28 at 0x8F4", f.Read(0x8F4), 28);
  d.ConfigInputSource(1, 4);
  Check("scaler 1 from source 4: code 47 at 0x8F0", f.Read(0x8F0), 47);
  // The select held 28 from source 3, so reading 0 shows that an unknown source is written as 0
  // and not ignored.
  d.ConfigInputSource(0, 9);
  Check("another source selects 0", f.Read(0x8F4), 0);
  d.SetSrcSize(0x1FFF, 0x2001, 1);
  Check("sizes are 13 bits", f.Read(0x70004) & 0x1FFF'1FFF, 0x0001'1FFF);
  d.SetScalerCropStart(100, 50, 0);
  Check("crop x in bits 16-29", f.Read(0x644EC), 100u << 16);
  d.SetBesProcTileConfig(1, true, false, true);
  Check("tile configuration of scaler 1", f.Read(0x704C4) & 7, 0x5);
  d.SetAuxPyrProcConfig(true, false, 3, 1);
  Check("pyramid: mode bit and not-b", f.Read(0x74000) & 5, 5);
  // The two level bits wrap: 3 + 2 = 5 leaves 1.
  Check("pyramid: second stage level code (3 + 2) mod 4", f.Read(0x7406C) >> 10 & 3, 1);
  // Bit 0 of a stage's word is clear while the stage runs, so the OR of both is 0 only if neither
  // is stopped.
  Check("pyramid: both stages run", (f.Read(0x74054) & 1) | (f.Read(0x7406C) & 1), 0);
  // DMA addresses split at 64 bytes; the chroma remainder counts 2-byte units.
  alignas(64) static uint8_t picture[256];
  // The array's 64-byte alignment makes the remainders predictable: 6 stays 6, and 70 is 64 + 6,
  // whose 6 bytes are 3 chroma units.
  d.SetDMATransferAddress(picture + 6, picture + 70, 128, 128, 1);
  CISPLogicalDMA* luma = d.DMAGet(kBESProcDMALumaOut1);
  CISPLogicalDMA* chroma = d.DMAGet(kBESProcDMAChromaOut1);
  Check("luma remainder", luma->offsetX, 6);
  Check("chroma remainder in 2-byte units", chroma->offsetX, 3);
  Check("chroma address 64-byte aligned", chroma->address % 64, 0);
}

// One call of SetWarperM3DmaBuffer and the length in words that it must report, where 0 means
// refused.
struct BufferCase {
  const char* what;
  uint32_t count;
  uint32_t band;
  uint32_t outWidth;
  uint32_t length;
};

void WarpBuffers(const Fixture& f) {
  CISPBESProcDrvQ8& d = *f.driver;
  // There are more matrices than the largest count used, 71, so the calls read only initialised
  // entries. Being static, they also stay off the job's small stack.
  static float matrices[80][9];
  for (auto& m : matrices) {
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::memcpy(m, identity, sizeof m);
  }
  alignas(64) static int buffer[432];
  const BufferCase cases[] = {
      {"four bands of 64: 2 + 24 + 6 words", 4, 64, 1024, 32},
      {"band 16 has no strips: the header alone", 4, 16, 1024, 2},
      {"70 bands fill 428 words", 70, 32, 1024, 2 + 6 * 70 + 6},
      {"71 bands do not fit 432 words", 71, 32, 1024, 0},
      {"280 rows do not fit the rows byte", 70, 128, 1024, 0},
      // 10 bands of 48 lines make 15 rows, one strip each: five strips would have no matrix.
      {"more strips than matrices are refused", 10, 48, 1024, 0},
  };
  for (const BufferCase& c : cases) {
    // No case expects 99, so a call that returned without setting the length would fail, the
    // refusals included.
    uint32_t length = 99;
    d.SetWarperM3DmaBuffer(matrices, c.count, c.band, c.outWidth, 256, c.outWidth, 256, 0, 0, 1,
                           buffer, 432, &length);
    Check(c.what, length, c.length);
  }
  // The identity over 1024 x 256 in two bands of 128.
  uint32_t length = 0;
  d.SetWarperM3DmaBuffer(matrices, 2, 128, 1024, 256, 1024, 256, 0, 0, 1, buffer, 432, &length);
  // After two header words come six words per strip boundary: x, y and w - 1 of the left corner,
  // then of the right. Two strips have three boundaries, hence 2 + 3 x 6 = 20. In 12.4, 1024 is
  // 16384 and 128 is 2048.
  const uint32_t expected[20] = {0x0820'0001, 0x420, 0,    0, 0, 16384, 0, 0,     0,    2048,
                                 0,           16384, 2048, 0, 0, 4096,  0, 16384, 4096, 0};
  Check("identity buffer length", length, 20);
  for (unsigned i = 0; i < 20; ++i) {
    // Silent on a match. The expected 0xFFFF can't equal an index below 20, so a mismatch prints
    // FAIL with the index of the wrong word.
    if (uint32_t(buffer[i]) != expected[i]) Check("identity buffer word", i, 0xFFFF);
  }
  // Diagnostic mode 1: w is counter x 0.25 + 1, the counter running 0, 1, 2, 3.
  d.DiagnosticModeSet(1);
  d.SetWarperM3DmaBuffer(matrices, 1, 128, 1024, 256, 1024, 256, 0, 0, 1, buffer, 432, &length);
  // The first run uses counter 0 and gives w = 1; this one uses 1 and gives w = 1.25, so w - 1 is
  // 0x4000 in 16.16. Word 4 is the first corner's w - 1. Setting mode 2 keeps the counter, so the
  // next block needs exactly these two runs before it.
  d.SetWarperM3DmaBuffer(matrices, 1, 128, 1024, 256, 1024, 256, 0, 0, 1, buffer, 432, &length);
  Check("diagnostic w - 1 of the second run", uint32_t(buffer[4]), 0x4000);
  // Mode 2 at a downscale of exactly 5 on both axes: counter 2 gives w = 2 x 0.3 x 0.25 + 0.2, and
  // w - 1 = -0.65 is -42598.4 in 16.16, cut toward zero. At 4 the matrix's w stays.
  d.DiagnosticModeSet(2);
  d.SetWarperM3DmaBuffer(matrices, 1, 128, 5120, 1280, 1024, 256, 0, 0, 1, buffer, 432, &length);
  Check("diagnostic mode 2 at a downscale of 5", uint32_t(buffer[4]), uint32_t(-42598));
  d.SetWarperM3DmaBuffer(matrices, 1, 128, 4096, 1024, 1024, 256, 0, 0, 1, buffer, 432, &length);
  Check("diagnostic mode 2 at a downscale of 4", uint32_t(buffer[4]), 0);
  // The mode lasts from call to call until it is changed, and would otherwise still alter w in the
  // later strip buffers of this driver.
  d.Reset();
  Check("reset clears the diagnostic mode", d.DiagnosticModeGet(), 0);
}

// Covers three outputs of the distortion code: the node mesh, the single-window buffer of
// SetGDCCpuBuffer and the strip buffer that also takes matrices.
void Mesh(const Fixture& f) {
  CISPBESProcDrvQ8& d = *f.driver;
  sGdcCfg cfg{};
  cfg.coeffA[0] = 10;  // D1 = 10 %.
  cfg.pixelPitch = 1.0f;
  cfg.strength = 1.0f;
  // Two ints per node, x then y in 12.4, so node 5 is at indices 10 and 11.
  static int mesh[2 * 16];
  uint32_t count = 0;
  // 65 x 65: 4 x 4 nodes 32 apart; the centre (32, 32) is node 5.
  d.SetGDCMeshBuffer(mesh, 32, &count, &cfg, {.x = 0, .y = 0, .width = 65, .height = 65});
  Check("mesh of 16 nodes", count, 32);
  Check("the node on the centre stays", uint32_t(mesh[10]) << 16 | uint32_t(mesh[11]),
        512u << 16 | 512);
  // Node 0 at (0, 0): 32 sqrt 2 from the centre, moved to 1 / 1.1 of it.
  Check("a node moves toward the centre", uint32_t(mesh[0]),
        uint32_t(std::lround((32 - 32 / 1.1) * 16)));
  // One int short of the 32 needed: the call must report 0 rather than a partial mesh.
  d.SetGDCMeshBuffer(mesh, 31, &count, &cfg, {.x = 0, .y = 0, .width = 65, .height = 65});
  Check("a buffer too small is refused", count, 0);
  // The capacity given is far beyond the 32 ints behind mesh, so that only the node limit can
  // refuse. The refusal has to come before anything is written.
  d.SetGDCMeshBuffer(mesh, 1'000'000, &count, &cfg,
                     {.x = 0, .y = 0, .width = 4230, .height = 3200});
  Check("more than 13,433 nodes are refused", count, 0);

  // One pass: the second crop 1024 x 768 at (8, 4) put out at 512 x 384, 16 x 12 cells; the
  // corners scale by 2 from the output grid, in 12.4.
  sGdcMetaInfo meta{};
  meta.passes = 1;
  meta.secondCropX = 8;
  meta.secondCropY = 4;
  meta.secondCropWidth = 1024;
  meta.secondCropHeight = 768;
  meta.outWidth = 512;
  meta.outHeight = 384;
  // A value shift of 0 stands for unset here: the buffer gets 12 in its place, while the radius
  // shift of 17 goes through unchanged.
  GDCHeader header{.centerX = 0x1234, .centerY = 0x567, .radiusShift = 17, .valueShift = 0};
  GDCTable table{};
  table.entry[255] = -3;
  // 145 words are 5 of header, 128 that hold the 256 table entries in pairs, and 12 for four
  // corners of three words.
  static int cpu[145];
  d.SetGDCCpuBuffer(&header, &table, &meta, cpu, 145, &count, kGdcPass0);
  Check("one pass: command 7, 16 columns, 12 rows", uint32_t(cpu[0]), 7u | 16u << 16 | 12u << 24);
  Check("one pass: the centre", uint32_t(cpu[2]) << 16 | uint32_t(cpu[3]), 0x1234u << 16 | 0x567);
  Check("one pass: steps 8 8, radius shift 17, value shift 12", uint32_t(cpu[4]),
        8u | 8u << 8 | 17u << 16 | 12u << 24);
  // Entry 255 is the upper half of the last table word, 4 + 128 = 132, and -3 reads there as
  // 0xFFFD.
  Check("one pass: the table's last entry", uint32_t(cpu[4 + 128]) >> 16, 0xFFFD);
  // The window's right edge is 8 + 1024 = 1032 and its lower edge 4 + 768 = 772, both times 16.
  // The third word of each corner is w - 1, which is 0 without a perspective.
  const uint32_t corners[12] = {8 * 16, 4 * 16,   0, 1032 * 16, 4 * 16,   0,
                                8 * 16, 772 * 16, 0, 1032 * 16, 772 * 16, 0};
  bool same = true;
  for (unsigned i = 0; i < 12; ++i) same = same && uint32_t(cpu[133 + i]) == corners[i];
  Check("one pass: the corners of the window", same, 1);
  // The GDC form of the strip buffer: command 7, header and table, strips from byte 532.
  static float identity[2][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}, {1, 0, 0, 0, 1, 0, 0, 0, 1}};
  alignas(64) static int gdc[432];
  d.SetWarperGDCM3DmaBuffer(identity, 2, 128, 1024, 256, 1024, 256, 0, 0, &header, &table, gdc, 432,
                            &count);
  // The same as 133 words of header and table plus three boundaries of six words.
  Check("GDC strips: (2 x 24 + 556) / 4 words", count, 151);
  Check("GDC strips: command 7", uint32_t(gdc[0]) & 0xFFFF, 7);
  // Corners start at word 133; 12 skips two boundaries and 4 reaches the right corner's y, which
  // is 256 lines x 16.
  Check("GDC strips: the last corner's y", uint32_t(gdc[133 + 12 + 4]), 4096);
  meta.passes = 2;
  header = {};
  table = {};
  // An invalid id or pass count is logged, not refused: the buffer keeps its full length. The
  // scenario expects both messages.
  d.SetGDCCpuBuffer(&header, &table, &meta, cpu, 145, &count, static_cast<eGdcPassId>(2));
  Check("an invalid pass id still gives 145 words", count, 145);
  meta.passes = 3;
  d.SetGDCCpuBuffer(&header, &table, &meta, cpu, 145, &count, kGdcPass0);
  Check("an invalid pass count gives a zero window", uint32_t(cpu[1]), 0);
  Check("the default value shift", uint32_t(cpu[4]) >> 24, 12);
}

// Ends the fixture's life, so nothing may use it after this call. The load flags and the driver
// count are static, shared by both drivers: the first loads and the last stops.
void Coprocessors(Fixture& f) {
  // This window reads the co-processor's own memory, not the shadow. The word is only printed,
  // since the image is opaque and has no value to expect.
  const hal::Window warp{hal::Address(regs::kWarpM3.memory)};
  Check("the warp image is loaded", CISPBESProcDrvQ8::staticWarpM3Loaded, 1);
  Check("the sensor image is loaded", CISPBESProcDrvQ8::staticSensorM3Loaded, 1);
  CLogger::Print("warp memory word 0 0x%x\n", warp.read32(0));
  Fixture second = Make("BesDrv2");
  Check("two drivers", CISPBESProcDrvQ8::staticCount, 2);
  Destroy(second);
  Check("the first keeps the co-processors", CISPBESProcDrvQ8::staticWarpM3Loaded, 1);
  // Only the warp processor is stopped and resumed, which is why the scenario counts two warp
  // starts but one sensor start.
  CISPBESProcDrvQ8::StopWarpM3();
  Check("power-off stops the warp", CISPBESProcDrvQ8::staticWarpM3Loaded, 0);
  CISPBESProcDrvQ8::Resume();
  Check("resume loads it again", CISPBESProcDrvQ8::staticWarpM3Loaded, 1);
  Destroy(f);
  Check("the last driver stops both",
        CISPBESProcDrvQ8::staticWarpM3Loaded + CISPBESProcDrvQ8::staticSensorM3Loaded, 0);
}

// The distortion tables put 6 KB of arrays on their caller's stack, more than the job's task has
// to spare: they run on a task with an agent's 16 KiB, which reports what it used. The lens moves
// every radius by 1 / 1.01 (D2 = 1 %, strength 1) on a 4000 x 3000 sensor whose centre 1000 x 750
// is cropped and put out unscaled, so the optical centre is (499.5, 374.5).
constexpr size_t kTableTaskStack = 16 * 1024;

// Lives on the stack of Tables, which waits for done before it returns, so the pointer handed to
// the task stays valid until the signal.
struct TableTask {
  CISPBESProcDrvQ8* driver;
  SEMA done;
};

void DistortionTables() {
  auto& task = *static_cast<TableTask*>(CTaskPool::instance->InqTaskArg());
  CISPBESProcDrvQ8& d = *task.driver;
  sGdcCfg cfg{};
  cfg.coeffA[8] = 1;
  cfg.pixelPitch = 1.0f;
  cfg.strength = 1.0f;
  sGdcMetaInfo meta{};
  meta.sensorWidth = 4000;
  meta.sensorHeight = 3000;
  // The crop is centred on the sensor: (4000 - 1000) / 2 = 1500 and (3000 - 750) / 2 = 1125.
  meta.cropX = 1500;
  meta.cropY = 1125;
  meta.cropWidth = meta.scaledWidth = meta.secondCropWidth = meta.outWidth = 1000;
  meta.cropHeight = meta.scaledHeight = meta.secondCropHeight = meta.outHeight = 750;
  GDCHeader header{};
  GDCTable table{};
  d.GetM3GDCParamters(&cfg, &meta, &header, &table, 1);
  // 499.5 x 16 = 7992 and 374.5 x 16 = 5992.
  Check("tables: the centre in 12.4", uint32_t(header.centerX) << 16 | uint32_t(header.centerY),
        7992u << 16 | 5992u);
  // The 1024 x 768 area reaches 655 pixels: L = 10480 has 14 bits.
  Check("tables: radius shift 14 + 3", header.radiusShift, 17);
  // Radius step 4: e_i = 0.04 i, at most 10.2, so the value shift is 19 - 4 = 15.
  Check("tables: value shift", header.valueShift, 15);
  // The values are in 12.4, which already holds 4 fraction bits, so a shift of 15 leaves a factor
  // of 2^11: 10.2 x 2048 = 20889.6, rounded up.
  Check("tables: entry 255 is round(0.04 x 255 x 2^11)", uint16_t(table.entry[255]), 20890);
  Check("tables: one pass reads the second crop", uint32_t(meta.pass[0].outWidth), 1000);
  float in[256], out[256];
  d.GetGDCTable(&cfg, &meta, in, out);
  // Rmax is the sensor corner's 2499.3 pixels: step 10; radius 1000 comes from 1000 / 1.01.
  Check("tables: radius 100 x 10", uint32_t(out[100]), 1000);
  // out holds the evenly spaced radii and in the radius each one is taken from: 1000 / 1.01 =
  // 990.099.
  Check("tables: and where it comes from, x 1000", uint32_t(std::lround(in[100] * 1000)), 990099);
  float strength = 0;
  d.GetMaxGDCStrength(&cfg, &meta, &strength);
  Check("tables: the strength limit below 2305 pixels, x 100",
        uint32_t(std::lround(strength * 100)), 75);
  static float identity[1][9] = {{1, 0, 0, 0, 1, 0, 0, 0, 1}};
  alignas(64) static int buffer[432];
  uint32_t length = 0;
  // Feeds the header and table computed above into the strip buffer, so the centre and entry 255
  // can be followed from the lens settings to the co-processor's words.
  d.SetWarperGDCM3DmaBuffer(identity, 1, 128, 1000, 750, 1000, 750, 0, 0, &header, &table, buffer,
                            432, &length);
  Check("tables: the co-processor's buffer, (24 + 556) / 4 words", length, 145);
  Check("tables: its centre", uint32_t(buffer[2]), 7992);
  Check("tables: its entry 255", uint32_t(buffer[5 + 127]) >> 16, 20890);
  // Printed after the table calls so that the figure includes their arrays. The scenario parses
  // this line and allows at most three quarters of the stack.
  CLogger::Print("distortion tables stack used %zu of %zu\n",
                 rtxc_task_stack_watermark(KS_inqtask()), kTableTaskStack);
  // Must be the last use of task: once signalled, Tables may return and its stack frame is gone.
  KS_signal(task.done);
  (void)CTaskPool::instance->Terminate(0);
}

void Tables(Fixture& f) {
  (void)CSignalPool::instance->Acquire();
  TableTask task{.driver = f.driver, .done = CSemaphorePool::instance->Acquire()};
  // Waits only if the task was started, since otherwise nobody would signal and the job would
  // hang. A failed start still shows, because the scenario then finds no stack line.
  if (CTaskPool::instance->Spawn("GdcTables", 20, kTableTaskStack, DistortionTables, &task) != 0) {
    (void)KS_wait(task.done);
  }
  CSemaphorePool::instance->Return(task.done);
  CSignalPool::instance->Return();
}

}  // namespace

// ResetDefaults comes first because it needs untouched registers, and Coprocessors last because it
// deletes the fixture.
void BesDriverJob() {
  // Steps reads its reference tables through this instance, so it has to exist first.
  AlgoMisc::CreateInstance();
  Fixture f = Make("BesDrv");
  CLogger::Print("driver up\n");
  ResetDefaults(f);
  Steps(f);
  Setters(f);
  WarpBuffers(f);
  Mesh(f);
  Tables(f);
  Coprocessors(f);
}

}  // namespace engine_test
