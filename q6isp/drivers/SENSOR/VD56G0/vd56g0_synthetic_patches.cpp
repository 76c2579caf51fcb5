// SYNTHETIC boot sections and tuning runs of the VD56G0, generated here in place of the sensor
// maker's: replace this file with the real data. Addresses, lengths and closing commands are the
// chip's; every value byte is a placeholder.
#include <array>

#include "q6isp/drivers/SENSOR/VD56G0/vd56g0_patches.h"

namespace vd56g0_patches {
namespace {

template <unsigned kBytes>
using Run = std::array<unsigned short, (kBytes + 1) * 2>;

/// `kBytes` placeholder writes from `first`, then (0x0100, done).
template <unsigned kBytes>
consteval Run<kBytes> MakeRun(uint16_t first, uint8_t done, unsigned seed) {
  Run<kBytes> run{};
  for (unsigned i = 0; i < kBytes; ++i) {
    run[2 * i] = static_cast<unsigned short>(first + i);
    run[2 * i + 1] = static_cast<unsigned short>((i * 29 + seed) & 0xFF);
  }
  run[2 * kBytes] = 0x0100;
  run[2 * kBytes + 1] = done;
  return run;
}

/// A runs close with other commands; the closing pair is written as given.
template <unsigned kBytes>
consteval Run<kBytes> MakeRunClosedBy(uint16_t first, uint16_t closing, uint8_t value,
                                      unsigned seed) {
  Run<kBytes> run = MakeRun<kBytes>(first, value, seed);
  run[2 * kBytes] = closing;
  return run;
}

constexpr auto kB0Cert = MakeRun<406>(0x0900, 0x04, 1);
constexpr auto kB0Pat = MakeRun<1666>(0x0C00, 0x08, 2);
constexpr auto kB2Cert0A = MakeRun<405>(0x0900, 0x04, 3);
constexpr auto kB2Pat0A = MakeRun<1330>(0x0C00, 0x08, 4);
constexpr auto kB2Cert = MakeRun<394>(0x0900, 0x04, 5);
constexpr auto kB2Pat = MakeRun<354>(0x0C00, 0x08, 6);
constexpr auto kBaCert0A = MakeRun<412>(0x0900, 0x04, 7);
constexpr auto kBaCert = MakeRun<400>(0x0900, 0x04, 8);
constexpr auto kBaPat = MakeRun<114>(0x0C00, 0x08, 9);
constexpr auto kA0A = MakeRunClosedBy<4020>(0x0C00, 0x0103, 0x20, 10);
constexpr auto kA0C = MakeRunClosedBy<3200>(0xB580, 0x0000, 0x00, 11);
constexpr auto kA0B = MakeRunClosedBy<2048>(0xA580, 0x0100, 0x10, 12);
constexpr auto kA4 = MakeRunClosedBy<106>(0x0C00, 0x0103, 0x20, 13);
/// `kWrites` placeholder single writes spread in address order over first-last, both included.
template <unsigned kWrites>
consteval std::array<unsigned short, kWrites * 2> MakeSpread(uint16_t first, uint16_t last,
                                                             unsigned seed) {
  std::array<unsigned short, kWrites * 2> writes{};
  for (unsigned i = 0; i < kWrites; ++i) {
    writes[2 * i] = static_cast<unsigned short>(first + i * (last - first) / (kWrites - 1));
    writes[2 * i + 1] = static_cast<unsigned short>((i * 29 + seed) & 0xFF);
  }
  return writes;
}

constexpr auto kTuning = MakeSpread<147>(0x3138, 0x35E8, 14);
static_assert(kTuning[0] == 0x3138 && kTuning[2 * 146] == 0x35E8);

}  // namespace

const unsigned short kClock[6 * 2] = {0x0303, 0x02, 0x0308, 0x6C, 0x030A, 0x04,
                                      0x0301, 0x0C, 0x0302, 0x00, 0x0100, 0x01};
const unsigned short kVtPatch[1 * 2] = {0x0100, 0x80};
const Section kB0Certificate{kB0Cert.data(), 407}, kB0Patch{kB0Pat.data(), 1667};
const Section kB2Certificate0A{kB2Cert0A.data(), 406}, kB2Patch0A{kB2Pat0A.data(), 1331};
const Section kB2Certificate{kB2Cert.data(), 395}, kB2Patch{kB2Pat.data(), 355};
const Section kBaCertificate0A{kBaCert0A.data(), 413}, kBaCertificate{kBaCert.data(), 401};
const Section kBaPatch{kBaPat.data(), 115};
// The second A0 upload is two runs: 3,200 bytes, then 2,048 bytes and the closing command.
const Section kA0PatchA{kA0A.data(), 4021}, kA0PatchC{kA0C.data(), 3200};
const Section kA0PatchB{kA0B.data(), 2049}, kA4Patch{kA4.data(), 107};
// 147 single writes over 0x3138-0x35E8 in the maker's order; here in address order.
const Section kA0Tuning{kTuning.data(), 147};

}  // namespace vd56g0_patches
