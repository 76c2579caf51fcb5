// SYNTHETIC certificate and patch sections of the VD56G2 MI, generated here in place of the
// sensor maker's: replace this file with the real data. Addresses, lengths and closing commands
// are the chip's; every value byte is a placeholder.
#include <array>

#include "q6isp/drivers/SENSOR/VD56G2/vd56g2_boot_sections.h"
#include "q6isp/drivers/SENSOR/VD56G2/wire/vd56g2.h"

namespace vd56g2_sections {
namespace {

template <unsigned kPairs>
using Pairs = std::array<unsigned short, kPairs * 2>;

/// `count` placeholder writes from `first`, at pair `at` of `pairs`.
template <unsigned kPairs>
consteval void Fill(Pairs<kPairs>& pairs, unsigned at, uint16_t first, unsigned count,
                    unsigned seed) {
  for (unsigned i = 0; i < count; ++i) {
    pairs[2 * (at + i)] = static_cast<unsigned short>(first + i);
    pairs[2 * (at + i) + 1] = static_cast<unsigned short>((i * 37 + seed) & 0xFF);
  }
}

consteval Pairs<kCertificatePairs> MakeCertificate() {
  Pairs<kCertificatePairs> pairs{};
  Fill<kCertificatePairs>(pairs, 0, 0x0900, 1002, 3);
  Fill<kCertificatePairs>(pairs, 1002, 0x0268, 8, 5);
  pairs[2 * 1010] = vd56g2::reg::kBootCommand;
  pairs[2 * 1010 + 1] = vd56g2::command::kCertificateDone;
  return pairs;
}

consteval Pairs<kPatchPairs> MakePatch() {
  Pairs<kPatchPairs> pairs{};
  Fill<kPatchPairs>(pairs, 0, 0x0F00, 2690, 7);
  pairs[2 * 2690] = vd56g2::reg::kBootCommand;
  pairs[2 * 2690 + 1] = vd56g2::command::kPatchDone;
  return pairs;
}

constexpr Pairs<kCertificatePairs> kCertificateTable = MakeCertificate();
constexpr Pairs<kPatchPairs> kPatchTable = MakePatch();

}  // namespace

const unsigned short kClock[kClockPairs * 2] = {0x0240, 0x0C,   0x0241, 0x00,   0x0242,
                                                0x02,   0x0243, 0x70,   0x0247, 0x00,
                                                0x0248, 0x00,   0x0200, 0x01};
const unsigned short kSecondPatch[kSecondPatchPairs * 2] = {vd56g2::reg::kBootCommand,
                                                            vd56g2::command::kSecondPatchDone};
const unsigned short* const kCertificate = kCertificateTable.data();
const unsigned short* const kPatch = kPatchTable.data();

}  // namespace vd56g2_sections
