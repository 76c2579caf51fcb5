// The LPDP receiver's lane equalization, its adapted coefficients and its side-band paths.
#include <array>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/Q8/CSideBandDrvQ8.h"
#include "q6isp/drivers/LPDP/CLPDPQ8.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Programs equalization on the receiver's lanes, captures the values the hardware adapted, and
// routes side-band data between input and output blocks. PHYAdaptiveEqualization only stores the
// mode, gains and taps; DPRX_PHY_Tunables later writes them lane by lane, so the store must come
// first. Coefficients travel the other way: a read pass fills a table indexed by coefficient and
// lane, and a getter copies it out. The side-band methods look up the channel's record for their
// unit numbers and do nothing when there is none.
constexpr char kLogSource[] = "q6isp/drivers/LPDP/CLPDPQ8/CLPDPQ8";

namespace lpdp = q6isp::wire::lpdp;

// Binary to Gray code, where neighbouring values differ in one bit: 5 (101) becomes 7 (111).
uint32_t Gray(uint32_t x) { return x ^ (x >> 1); }
// Lane lists hold signed entries; anything outside 0 to 11 marks an unused slot and must be
// filtered before the cast to unsigned.
bool Used(int32_t lane) { return lane >= 0 && lane < static_cast<int32_t>(lpdp::kLanes); }
bool KnownVmMode(uint32_t mode) {
  return mode == 1 || mode == 2 || mode == 3 || mode == 5 || mode == 7;
}

/// One step of the common lane settings: the word at `offset` becomes (old & ~clear) | set.
struct LaneStep {
  uint32_t offset, clear, set;
};
// Offsets recur, and later steps add to earlier ones instead of replacing them: 0x648 collects
// 0x400, 0x300 and 0xFF, ending with 0x7FF set. Keep the clear masks of a repeated offset off the
// bits its earlier steps set.
constexpr std::array<LaneStep, 27> kCommonSettings = {{
    {0x200, 1u << 28, 0},
    {0x41C, 0x3Fu << 18, 0x10u << 18},
    {0x610, 0xF, 9},
    {0x600, 0xF, 12},
    {0x604, 0xF, 11},
    {0x608, 0xF, 9},
    {0x60C, 0xF, 9},
    {0x610, 0, 0xC000},
    {0x648, 0, 0x400},
    {0x614, 0, 0x3F3F},
    {0x678, 0xFFF, 120},
    {0x688, 0x11, 1},
    {0x684, 0xFFFF'FFFF, 500},
    {0x68C, 0xFFFF'FFFF, 300},
    {0x680, 0xC000, 0},
    {0x628, 0, 0x1F00},
    {0x624, 0, 0x7FFF},
    {0x600, 0, 0x1'8000},
    {0x648, 0, 0x300},
    {0x62C, 0x7FF, 50},
    {0x618, 0xFF, 15},
    {0x61C, 0xE, 2u << 1},
    {0x680, ~0xFFFF'C200u, 0x7D},
    {0x648, 0, 0xFF},
    {0x674, 0xFFF, 120},
    {0x69C, 0, 0xFFFF},
    {0x600, ~0xFFE7'81FFu, 0x10'3C00},
}};

}  // namespace

void CLPDPQ8::lpdprx_lane_eq_common_settings(uint32_t lane) {
  for (const LaneStep& step : kCommonSettings) ModifyLane(lane, step.offset, step.clear, step.set);
}

// `keep` names the bits that survive, the inverse of ModifyLane's clear mask. Gain A lands at bit
// 0 and gain B at bit 13, unmasked, so both must fit in four bits. With A = 5, B = 3 and set =
// 0x20010, the bits written are 0x24017.
void CLPDPQ8::LaneEqualizationGains(uint32_t lane, uint32_t keep, uint32_t set) {
  ModifyLane(lane, 0x404, ~keep, Gray(eqGainB) << 13 | Gray(eqGainA) | set);
}

// Replaces only the two four-bit gain fields, so bits 4 and 17, which modes 0, 1 and 3 force on,
// keep their old state. `mode` is the raw word for 0x640, not dfeVmMode.
void CLPDPQ8::VmFinish(uint32_t lane, uint32_t mode) {
  ModifyLane(lane, 0x404, 0x1'E00F, Gray(eqGainB) << 13 | Gray(eqGainA));
  lpdprx_lane_eq_common_settings(lane);
  WriteLane(lane, 0x640, mode);
}

// The five VM variants share one sequence and differ only in the final word.
void CLPDPQ8::lpdprx_lane_eq_vm1_cva_dfe(uint32_t lane) { VmFinish(lane, 33); }
void CLPDPQ8::lpdprx_lane_eq_vm2_pca_dfe(uint32_t lane) { VmFinish(lane, 36); }
void CLPDPQ8::lpdprx_lane_eq_vm3_dfe(uint32_t lane) { VmFinish(lane, 2); }
void CLPDPQ8::lpdprx_lane_eq_vm5_pca_dfe_cva(uint32_t lane) { VmFinish(lane, 292); }
void CLPDPQ8::lpdprx_lane_eq_vm7_cha_dfe(uint32_t lane) { VmFinish(lane, 35); }

void CLPDPQ8::LaneEqualization(uint32_t lane) {
  switch (eqMode) {
    case 0:
      LaneEqualizationGains(lane, 0xFFFC'1FE0, 0x2'0010);
      // Each tap is Gray coded, cut to five bits and placed above two preserved bits, with the top
      // bit of its byte set: tap 5 gives 7 << 2 | 0x80 = 0x9C.
      ModifyLane(lane, 0x420, ~0xFF03'0303u,
                 (Gray(dfeTap[0]) & 0x1F) << 2 | (Gray(dfeTap[1]) & 0x1F) << 10 |
                     (Gray(dfeTap[2]) & 0x1F) << 18 | 0x80'8080);
      return;
    case 1:
      LaneEqualizationGains(lane, 0xFFFC'1FE0, 0x2'0010);
      ModifyLane(lane, 0x23C, 0, 0x6000'0000);
      lpdprx_lane_eq_common_settings(lane);
      WriteLane(lane, 0x640, 2);
      return;
    case 2:
      switch (dfeVmMode) {
        case 0:
          // Updates the same gain fields as VmFinish, but skips the common settings and the 0x640
          // word.
          LaneEqualizationGains(lane, 0xFFFE'1FF0, 0);
          return;
        case 1:
          return lpdprx_lane_eq_vm1_cva_dfe(lane);
        case 2:
          return lpdprx_lane_eq_vm2_pca_dfe(lane);
        case 3:
          return lpdprx_lane_eq_vm3_dfe(lane);
        case 5:
          return lpdprx_lane_eq_vm5_pca_dfe_cva(lane);
        case 7:
          return lpdprx_lane_eq_vm7_cha_dfe(lane);
        // The lane's registers stay untouched here.
        default:
          VRN_ERROR("Invalid ADAPT DFE VM mode %u\n", dfeVmMode);
          return;
      }
    case 3:
      LaneEqualizationGains(lane, 0xFFFC'1FE0, 0x2'0010);
      return;
    default:
      // An unknown mode ignores the stored gains and writes fixed codes, 10 in the low field and 9
      // at bit 13, then follows the same steps as mode 1.
      ModifyLane(lane, 0x404, ~0xFFFE'1FF0u, 0x1'200A);
      ModifyLane(lane, 0x23C, 0, 0x6000'0000);
      lpdprx_lane_eq_common_settings(lane);
      WriteLane(lane, 0x640, 2);
      VRN_ERROR("Invalid LPDP equilization mode  %d\n", static_cast<int>(eqMode));
      return;
  }
}

// `lanes` must have kLanes entries; their order does not matter.
void CLPDPQ8::DPRX_PHY_Tunables(const int32_t* lanes) {
  for (unsigned i = 0; i < kLanes; ++i) {
    if (Used(lanes[i])) LaneEqualization(static_cast<uint32_t>(lanes[i]));
  }
}

void CLPDPQ8::PHYCheckEqualizationBypass(int channel) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return;
  // An unknown VM mode stops before any register write, whereas an unknown eqMode below is only
  // logged and the lanes are still modified.
  if (eqMode == 2 && !KnownVmMode(dfeVmMode)) {
    VRN_ERROR("%s: Invalid ADAPT DFE VM mode %u\n", NameGet(), dfeVmMode);
    return;
  }
  if (eqMode != 1 && eqMode != 2 && eqMode != 3) {
    VRN_ERROR("%s: Invalid LPDP equilization mode  %d\n", NameGet(), static_cast<int>(eqMode));
  }
  for (int32_t lane : record->lpdpLinks) {
    // This is the bit that the first common setting clears, so whichever of the two runs last
    // decides its state.
    if (Used(lane)) ModifyLane(static_cast<uint32_t>(lane), 0x200, 0, 1u << 28);
  }
}

void CLPDPQ8::PHYAdaptiveEqualization(uint16_t mode, uint32_t gainA, uint32_t gainB, uint32_t tap1,
                                      uint32_t tap2, uint32_t tap3, uint16_t vmMode, uint16_t) {
  eqMode = mode;
  eqGainA = gainA;
  eqGainB = gainB;
  dfeTap = {tap1, tap2, tap3};
  dfeVmMode = vmMode;
  readCoefficientsAtOff = 1;
  tunablesFromConnectivity = 0;
}

void CLPDPQ8::ReadAdaptationEqualizationCoefficients(const int32_t* lanes) {
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    const auto l = static_cast<uint32_t>(lanes[i]);
    // The optional hold is set before sampling and is not released here.
    if (laneHoldOnRead != 0) {
      Modify(lpdp::LaneControl(l), 0, static_cast<uint32_t>(lpdp::lane_control::kHold.mask()));
    }
    // Word 0x694 is pulsed high for one delay unit, which suspends the calling task, and is then
    // read back for the results.
    WriteLane(l, 0x694, 1);
    KS_delay(SELFTASK, 1);
    WriteLane(l, 0x694, 0);
    const uint32_t s = ReadLane(l, 0x694);
    const uint32_t t = ReadLane(l, 0x698);
    // Stored under the physical lane number, not the list position. For s = 0x5300 the first two
    // coefficients are 3 and 5.
    coefficients[0][l] = s >> 8 & 0xF;
    coefficients[1][l] = s >> 12 & 0xF;
    coefficients[2][l] = t & 0x3F;
    coefficients[3][l] = t >> 6 & 0x1F;
    coefficients[4][l] = t >> 11 & 0xF;
    coefficients[5][l] = t >> 15 & 0xF;
  }
}

// Each pointer needs room for kLanes values; lanes the last read skipped show whatever the table
// already held.
void CLPDPQ8::GetAdaptiveEqualizationCoefficients(uint32_t* c0, uint32_t* c1, uint32_t* c2,
                                                  uint32_t* c3, uint32_t* c4, uint32_t* c5) const {
  uint32_t* const out[6] = {c0, c1, c2, c3, c4, c5};
  for (unsigned k = 0; k < 6; ++k) {
    for (unsigned l = 0; l < kLanes; ++l) out[k][l] = coefficients[k][l];
  }
}

// Side-band paths.

uint32_t CLPDPQ8::SidebandDMAConfig(int channel, int, uint32_t type, uint32_t bytes,
                                    uint64_t address, uint32_t qChainBit, uint32_t bandwidthA,
                                    uint32_t bandwidthB) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return 0;
  // Only the lowest bit of `type` picks the output, so types 0 and 2 share units[3] while 1 and 3
  // share units[4].
  const auto o = static_cast<uint32_t>(record->units[3 + (type & 1)]);
  CSideBandOutDrvQ8& output = *sideBandOut[o];
  output.OutputDMAConfig(address, bytes);
  output.StreamSize(bytes);
  output.UpdateBandwidth(bandwidthA, bandwidthB);
  output.QChainSet(qChainBit);
  return o;
}

void CLPDPQ8::SidebandDMAEnable(int channel, uint32_t type, bool enable) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return;
  sideBandOut[static_cast<uint32_t>(record->units[3 + (type & 1)])]->OutputDMAEnable(enable);
}

void CLPDPQ8::SidebandDataGo(int channel, int) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return;
  sideBandIn[static_cast<uint32_t>(record->units[2])]->Go();
}

void CLPDPQ8::SidebandDataConfigure(int channel, int, uint32_t type, uint16_t streamId,
                                    bool enable) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return;
  const auto i = static_cast<uint32_t>(record->units[2]);
  const auto o = static_cast<uint32_t>(record->units[3 + (type & 1)]);
  sideBandIn[i]->Destination(o);
  // Here `type` doubles as the stream slot; the list overload takes the slot from each entry.
  sideBandIn[i]->StreamIDSelect(true, type, streamId, o);
  sideBandIn[i]->Enable(enable);
  sideBandOut[o]->Enable(enable);
}

void CLPDPQ8::SidebandDataConfigure(int channel, bool enable, uint32_t type,
                                    const sStreamIDSel* list, int count) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return;
  const auto i = static_cast<uint32_t>(record->units[2]);
  const auto o = static_cast<uint32_t>(record->units[3 + (type & 1)]);
  sideBandIn[i]->Destination(o);
  for (int n = 0; n < count; ++n) {
    // Invalid entries are still written, with destination 65535 in place of the output, so their
    // slot does not keep an earlier route.
    const uint32_t destination = list[n].valid != 0 ? o : 65535;
    sideBandIn[i]->StreamIDSelect(true, list[n].slot, list[n].streamId, destination);
    CLogger::Log("%s: en %d inx %d id %x, dst %x\n", NameGet(), list[n].valid, list[n].slot,
                 list[n].streamId, destination);
  }
  // Blocks are switched only after every slot is programmed; an empty list still sets the
  // destination and both enables.
  sideBandIn[i]->Enable(enable);
  sideBandOut[o]->Enable(enable);
}
