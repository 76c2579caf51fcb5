// Decoding a module's focus-pixel calibration: the block sizes each family reads, the check of
// what the module memory holds against them, the three crosstalk storage formats, and the print.
#include "q6isp/filters/PDAF/engine/PDAFSensorUnit.h"

#include <cstring>

#include "q6isp/filters/PDAF/engine/nvm_nodes.h"
#include "q6isp/filters/PDAF/engine/unit_decoders.h"
#include "vrn/core/CLogger.h"

namespace {
// Names the source in the error that Decode logs; the prints carry kTag instead.
constexpr char kLogSource[] = "q6isp/filters/PDAF/engine/PDAFSensorUnit";
}  // namespace

namespace PDAF {

namespace {

// Indexed by XtalkDirection, so the order must follow that enum.
constexpr const char* kDirectionNames[4] = {"ABOVE", "LEFT", "RIGHT", "BELOW"};
constexpr char kTag[] = "SENSORUNIT";

}  // namespace

// Gives the minimum lengths that Decode demands before it runs a decoder. A family's sizes must
// change together with what its decoder reads, or the check no longer covers those reads.
UnitBlockSizes UnitBlockSizesOf(int32_t id) {
  switch (unit_decoders::FamilyOf(id)) {
    case 1:
      return {312, 384};
    case 2:
      return {576, 120};
    case 3:
      return {624, 768};
    case 4:
      return {384, 72};
    default:
      return {0, 0};
  }
}

// With a null descriptor or unit, or no decoder for the id, it returns and leaves the unit as it
// was; a missing or short block clears the unit instead. Longer blocks are accepted: family 1
// needs 312 gain bytes, so 311 fails and 400 passes.
void SensorUnit::Decode(const SensorDescr* descr, const uint8_t* gainBlock, size_t gainLength,
                        const uint8_t* xtalkBlock, size_t xtalkLength, SensorUnit* unit) {
  if (descr == nullptr || unit == nullptr) return;
  const UnitDecoder decoder = unit_decoders::DecoderOf(descr->id);
  if (decoder == nullptr) return;
  // The blocks come from the module's memory: read no byte that it does not hold.
  const UnitBlockSizes needed = UnitBlockSizesOf(descr->id);
  if (gainBlock == nullptr || xtalkBlock == nullptr || gainLength < needed.gain ||
      xtalkLength < needed.xtalk) {
    // Clears the whole unit, so no values of an earlier decode survive beside the error.
    std::memset(unit, 0, sizeof(*unit));
    CLogger::Error(vrn::prefix::kError, kLogSource, __LINE__,
                   "focus-pixel calibration too short (gain %zu of %zu, crosstalk %zu of %zu "
                   "bytes): the module stays uncalibrated",
                   gainBlock == nullptr ? 0 : gainLength, needed.gain,
                   xtalkBlock == nullptr ? 0 : xtalkLength, needed.xtalk);
    return;
  }
  // The decoder gets the full remaining lengths, not the needed sizes.
  decoder(descr, gainBlock, gainLength, xtalkBlock, xtalkLength, unit);
  std::memset(unit->scratch, 0, sizeof(unit->scratch));
}

// Widens the bytes into `scratch`, then resamples. The int8_t cast keeps the sign: byte 0xFF
// becomes -1, not 255. The caller must provide countX * countY bytes, and as many elements in
// `scratch`; nothing is checked here.
void SensorUnit::DecodeXtalk0(Grid src, Grid dst, const uint8_t* nvm, int16_t* scratch,
                              int16_t* out) {
  const int32_t count = src.countX * src.countY;
  for (int32_t i = 0; i < count; ++i) scratch[i] = static_cast<int8_t>(nvm[i]);
  Grid::Interp2D(src, dst, scratch, out);
}

// Values follow each other every 5 bits and range from -16 to 15. For slot 3 the group bit is 15,
// so `nvm` must point at byte 1 and the first value starts at its bit 7, running into the next
// byte. A slot above 7 reads nothing and resamples zeros.
void SensorUnit::DecodeXtalk1(Grid src, Grid dst, uint32_t slot, const uint8_t* nvm,
                              int16_t* scratch, int16_t* out) {
  const int32_t count = src.countX * src.countY;
  for (int32_t i = 0; i < count; ++i) {
    // Slot k starts at bit 5·k of its group; `nvm` is the byte that holds that bit.
    scratch[i] = slot > 7 ? int16_t{0}
                          : static_cast<int16_t>(nvm::SignedBitsAt(
                                nvm, (5 * slot) % 8 + 5 * static_cast<size_t>(i), 5));
  }
  Grid::Interp2D(src, dst, scratch, out);
}

// Reading backwards flips the grid on both axes: with 3 × 2 points, the first takes byte 5 and the
// last byte 0.
void SensorUnit::DecodeXtalk3(Grid src, Grid dst, const uint8_t* nvm, int16_t* scratch,
                              int16_t* out) {
  const int32_t count = src.countX * src.countY;
  for (int32_t i = 0; i < count; ++i) scratch[i] = static_cast<int8_t>(nvm[count - 1 - i]);
  Grid::Interp2D(src, dst, scratch, out);
}

void SensorUnit::log(size_t channel) const {
  for (int p = 0; p < kPhaseCount; ++p) {
    CLogger::Print("CH%zu %-11s nvm.gain[%s]:\n", channel, kTag, PhaseName(p));
    for (int r = 0; r < kLatticeSide; ++r) {
      const int16_t* v = gain[p][r];
      CLogger::Print(
          "CH%zu %-11s %02d: %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d %4d\n",
          channel, kTag, r, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10],
          v[11], v[12], v[13], v[14], v[15], v[16]);
    }
  }
  // Sixteen maps, one for each phase and direction, with nine rows each.
  for (int p = 0; p < kPhaseCount; ++p) {
    for (int d = 0; d < 4; ++d) {
      CLogger::Print("CH%zu %-11s nvm.xtalk[%s][%s]:\n", channel, kTag, PhaseName(p),
                     kDirectionNames[d]);
      for (int r = 0; r < kXtalkSide; ++r) {
        const int16_t* v = xtalk[p][d][r];
        CLogger::Print("CH%zu %-11s %02d: %+4d %+4d %+4d %+4d %+4d %+4d %+4d %+4d %+4d\n", channel,
                       kTag, r, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
      }
    }
  }
}

}  // namespace PDAF
