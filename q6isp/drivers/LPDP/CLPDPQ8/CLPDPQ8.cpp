// The LPDP receiver's power, lane routing, equalization, link set-up and side-band paths.
#include "q6isp/drivers/LPDP/CLPDPQ8.h"

#include <array>
#include <cstdio>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/FE/Q8/CSideBandDrvQ8.h"
#include "q6isp/drivers/LPDP/wire/lpdp.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Brings a channel of the LPDP receiver up from its connectivity record and takes it down again.
// LinkTraining runs the whole path: PowerOnOff powers the receivers that the channel's lanes need,
// then the link maps, the PHY rate, the link controller and the stream blocks are written in turn.
// The counts in users let channels share a receiver, which is powered with its first user and
// switched off with its last. Reset returns the tuning state to its defaults, and ErrorCheck adds
// up the lane error counters.
constexpr char kLogSource[] = "q6isp/drivers/LPDP/CLPDPQ8/CLPDPQ8";

namespace lpdp = q6isp::wire::lpdp;
namespace phy = lpdp::lane_phy;
namespace lk = lpdp::link;

// Other negative AUX numbers also mean that no AUX lane is routed, but this one alone sets the
// lanes' kNoAux bit and leaves bit 12 out of phy::kAux in PowerOnOff.
constexpr int32_t kNoAux = -2;
constexpr uint32_t kPolls = 1000;
constexpr uint64_t kLinkRateUnit = 270'000'000;
constexpr uint64_t kTrainedRateThreshold = 1'000'000'000;
constexpr uint32_t kAllLanesDisabled = 0x3F;

// Negative entries mark unused places in a lane list; the upper bound keeps a bad number from
// forming a register address past the last lane.
bool Used(int32_t lane) { return lane >= 0 && lane < static_cast<int32_t>(lpdp::kLanes); }

void Tick() { KS_delay(SELFTASK, 1); }

/// The reference divider of each band of link rates, in MHz.
struct DividerRow {
  uint32_t minimum, maximum, divider;
};
// DividerFor takes the first row whose maximum reaches the rate, so the rows must stay in
// ascending order, and a shared bound belongs to the lower row: 1100 MHz gives 7, not 6.
constexpr std::array<DividerRow, 15> _refDividerTbl = {{
    {700, 760, 7},
    {760, 870, 6},
    {870, 1100, 7},
    {1100, 1300, 6},
    {1300, 1400, 5},
    {1400, 1700, 7},
    {1700, 2000, 6},
    {2000, 2400, 5},
    {2400, 2650, 6},
    {2650, 3250, 7},
    {3250, 3900, 6},
    {3900, 4500, 7},
    {4500, 4800, 5},
    {4800, 5400, 6},
    {5400, 10000, 5},
}};

/// The connectivity record's LPDP fields, by their place among its unit indices.
uint32_t LinkOf(const sChannelConnectivity& record) {
  return static_cast<uint32_t>(record.units[0]);
}
uint32_t StreamOf(const sChannelConnectivity& record) {
  return static_cast<uint32_t>(record.units[1]);
}

}  // namespace

// A configurator that does not exist counts as a missing record, so callers have a single null
// case to handle.
const sChannelConnectivity* CLPDPQ8::RecordOf(int channel) {
  CSystemConfigurator* configurator = CSystemConfigurator::instance;
  const sChannelConnectivity* record =
      configurator != nullptr ? configurator->ConnectivitiesGet(static_cast<unsigned long>(channel))
                              : nullptr;
  if (record == nullptr) VRN_ERROR("%s: Could not find channel %i mapping\n", NameGet(), channel);
  return record;
}

/// Which receivers a channel's lanes and AUX lane need.
struct CLPDPQ8::Needs {
  std::array<bool, kReceivers> receiver{};
};

CLPDPQ8::CLPDPQ8(const char* name, CObject* parent, hal::Window registerBase)
    : CLPDP(name, parent, registerBase) {
  // The side-band drivers must exist before Reset, which calls into each of them; instance is set
  // last, once the state has its defaults.
  for (unsigned n = 0; n < kSideBands; ++n) {
    char text[vrn::kNameSize];
    std::snprintf(text, sizeof text, "SideBandIn%u", n);
    sideBandIn[n] = new CSideBandInDrvQ8(text, this, n);
    std::snprintf(text, sizeof text, "SideBandOut%u", n);
    sideBandOut[n] = new CSideBandOutDrvQ8(text, this, n);
  }
  Reset();
  instance = this;
}

uint32_t CLPDPQ8::Reset() {
  eqMode = 1;
  eqGainA = 10;
  eqGainB = 12;
  dfeTap = {};
  dfeVmMode = 7;
  readCoefficientsAtOff = 0;
  tunablesFromConnectivity = 1;
  externalFilter = 0;
  iTrim = {kDefaultTrim, kDefaultTrim};
  height = 1080;
  width = 1920;
  laneHoldOnRead = 1;
  for (unsigned n = 0; n < kSideBands; ++n) {
    (void)sideBandIn[n]->Reset();
    (void)sideBandOut[n]->Reset();
  }
  for (uint32_t lane = 0; lane < kLanes; ++lane) {
    DPRX_PHY_ErrorCounterEnable(lane);
    DPRX_PHY_ErrorCounterReset(lane);
  }
  rateOverride = 0;
  // Drops the counts without writing the power registers. The next power-up of a receiver then
  // counts as its first user and starts it again from kOff.
  users = {};
  return 0;
}

// Register access by absolute address.

void CLPDPQ8::Write(uint64_t address, uint32_t value) {
  // The address must be absolute and not below lpdp::kBase, since the window counts from that base
  // and the unsigned subtraction would wrap.
  registerBase.write32(address - lpdp::kBase, value);
}

uint32_t CLPDPQ8::Read(uint64_t address) { return registerBase.read32(address - lpdp::kBase); }

// Clears before it sets, so a bit in both masks ends up set. Several callers pass the complement
// of the bits to keep: ~0xFF0F'FF9F clears 0x00F0'0060. The read and the write are separate
// accesses, so nothing else may change the register between them.
void CLPDPQ8::Modify(uint64_t address, uint32_t clear, uint32_t set) {
  Write(address, (Read(address) & ~clear) | set);
}

void CLPDPQ8::WriteLane(uint32_t lane, uint32_t offset, uint32_t value) {
  Write(lpdp::LanePhy(lane) + offset, value);
}

uint32_t CLPDPQ8::ReadLane(uint32_t lane, uint32_t offset) {
  return Read(lpdp::LanePhy(lane) + offset);
}

void CLPDPQ8::ModifyLane(uint32_t lane, uint32_t offset, uint32_t clear, uint32_t set) {
  Modify(lpdp::LanePhy(lane) + offset, clear, set);
}

void CLPDPQ8::WriteLink(uint32_t link, uint32_t offset, uint32_t value) {
  Write(lpdp::Link(link) + offset, value);
}

void CLPDPQ8::WriteStream(uint32_t stream, uint32_t offset, uint32_t value) {
  Write(lpdp::Stream(stream) + offset, value);
}

// The argument is a bit number, not a mask. The register is read before the first wait, so a bit
// that is already set costs no tick.
bool CLPDPQ8::Poll(uint64_t address, uint32_t bit) {
  for (uint32_t poll = 0; poll < kPolls; ++poll) {
    if ((Read(address) >> bit & 1) != 0) return true;
    Tick();
  }
  return false;
}

// Link bring-up.

int CLPDPQ8::LinkTraining(int channel, uint16_t id, int) {
  const sChannelConnectivity* record = RecordOf(channel);
  if (record == nullptr) return kNoConnectivity;
  if (tunablesFromConnectivity != 0) {
    // The record's order differs from the members': entry 2 is gain A and entry 1 is gain B.
    eqMode = static_cast<uint32_t>(record->training[0]);
    eqGainA = static_cast<uint32_t>(record->training[2]);
    eqGainB = static_cast<uint32_t>(record->training[1]);
    dfeVmMode = static_cast<uint32_t>(record->training[3]);
  }
  // Must be taken before PowerOnOff, which raises the counts.
  const bool first = users[0] == 0 && users[1] == 0;
  const int result = PowerOnOff(true, channel, id);
  if (result != 0) {
    VRN_ERROR("%s: LPDP power on failed", "LinkTraining");
    return result;
  }
  // With no channel up before, every link starts with its lanes disabled, and LinkLaneConfig below
  // opens those of this channel. Done while another channel runs, this would disable that
  // channel's lanes too.
  if (first) {
    for (uint32_t link = 0; link < kLinks; ++link) {
      WriteLink(link, lk::kDisabledLanes, kAllLanesDisabled);
    }
  }
  const uint32_t link = LinkOf(*record);
  const uint32_t stream = StreamOf(*record);
  StreamLinkSelect(stream, link);
  if (Used(record->aux)) AuxLinkSelect(static_cast<uint32_t>(record->aux), link);
  PHYLaneConfig(record->lpdpLinks, record->aux, link,
                rateOverride != 0 ? rateOverride : record->linkRate);
  LinkLaneConfig(record->lpdpLinks, link);
  // The rate word counts units of 270 MHz: 5.4 GHz gives 5'400'000'000 / 270'000'000 = 20. At 1
  // GHz or less the word is left as it is.
  if (record->linkRate > kTrainedRateThreshold) {
    WriteLink(link, lk::kRate, static_cast<uint32_t>(record->linkRate / kLinkRateUnit));
  }
  LinkControllerReset(link);
  BEProgramming(stream);
  LinkStreamEnable(link, stream);
  Write(lpdp::Link(link) + lk::kSetup, Read(lpdp::Link(link) + lk::kSetup) | 0x22);
  MainLinkProgramming(stream);
  AlpmConfig(link, true);
  return 0;
}

CLPDPQ8::Needs CLPDPQ8::NeedsOf(const sChannelConnectivity& record) const {
  Needs needs;
  // Negative entries are passed over silently; a number past the last lane is logged and ignored,
  // so it cannot index past the receiver flags. Lanes of the same receiver set the same flag, so a
  // channel counts as one user however many lanes it has there.
  for (int32_t lane : record.lpdpLinks) {
    if (lane < 0) continue;
    if (lane >= static_cast<int32_t>(kLanes)) {
      VRN_ERROR("%s: %s Unexpected lane index %i!!!\n", NameGet(), "PowerOnOff", lane);
      continue;
    }
    needs.receiver[static_cast<uint32_t>(lane) / lpdp::kLanesPerReceiver] = true;
  }
  if (record.aux >= static_cast<int32_t>(kLanes)) {
    VRN_ERROR("%s: %s Unexpected AUX index %i!!!\n", NameGet(), "PowerOnOff", record.aux);
  } else if (record.aux >= 0) {
    needs.receiver[static_cast<uint32_t>(record.aux) / lpdp::kLanesPerReceiver] = true;
  }
  return needs;
}

// Sets bit 0 of the power word, waits for the reset status and only then writes set-up, trim and
// bias; a timeout leaves those three unwritten. lastPower returns the power word as written, for
// PowerOnOff's final power write.
bool CLPDPQ8::PowerUpReceiver(unsigned receiver, uint32_t& lastPower) {
  const uint64_t power = lpdp::PowerControl(receiver);
  lastPower = Read(power) | 1;
  Write(power, lastPower);
  Tick();
  if (!Poll(power, lpdp::power::kResetStatus.shift)) {
    if (receiver == 0) {
      VRN_ERROR("%s: LPDPRX0 PowerCtrl APB_RESET_N_STS not triggered on time", NameGet());
    } else {
      VRN_ERROR("%s: LPDPRX1 PowerCtrl APB_RESET_N_STS not triggered on time", NameGet());
    }
    return false;
  }
  Modify(lpdp::ReceiverSetup(receiver), 0xF, 7);
  // Keeps bits 0-10, puts the trim in bits 11-14 and clears the bits above; the default trim of 8
  // becomes 0x4000.
  Write(lpdp::ReceiverTrim(receiver),
        (Read(lpdp::ReceiverTrim(receiver)) & 0x7FF) | (iTrim[receiver] & 0xF) << 11);
  Modify(lpdp::ReceiverBias(receiver), ~0xFF0F'FF9Fu, 0xC0'0040);
  return true;
}

// The counts do not record which channel raised them, so each power-off must match an earlier
// successful power-up of the same channel.
int CLPDPQ8::PowerOnOff(bool on, int channel, uint16_t) {
  const sChannelConnectivity* record = RecordOf(channel);
  // Nothing to power down; nothing brought up is no success.
  if (record == nullptr) return on ? kNoConnectivity : 0;
  const Needs needs = NeedsOf(*record);
  const bool noAux = record->aux == kNoAux;
  if (!on) {
    if (users[0] == 0 && users[1] == 0) return 0;
    // Has to come before the power-off below, while the lanes still have power.
    if (readCoefficientsAtOff != 0) ReadAdaptationEqualizationCoefficients(record->lpdpLinks);
    for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
      if (needs.receiver[receiver] && users[receiver] > 0) users[receiver] -= 1;
    }
    for (int32_t lane : record->lpdpLinks) {
      if (Used(lane)) Modify(lpdp::LaneControl(lane), 1, 0x2'0400);
    }
    for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
      // Two channels on one receiver make its count 2: the first power-off brings it to 1 and
      // leaves the power on, the second brings it to 0 and writes kOff.
      if (needs.receiver[receiver] && users[receiver] == 0) {
        Write(lpdp::PowerControl(receiver), lpdp::power::kOff);
      }
    }
    return 0;
  }
  // Marks the receivers whose first user is this call. The power sequence runs for these alone, so
  // a receiver that already serves another channel is not restarted.
  std::array<bool, kReceivers> bringUp{};
  for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
    if (!needs.receiver[receiver]) continue;
    users[receiver] += 1;
    bringUp[receiver] = users[receiver] == 1;
    if (bringUp[receiver]) Write(lpdp::PowerControl(receiver), lpdp::power::kOff);
  }
  Tick();
  Tick();
  for (int32_t lane : record->lpdpLinks) {
    if (!Used(lane)) continue;
    uint32_t control = Read(lpdp::LaneControl(lane));
    // kConfiguring stays set through the power-up and the tunables; the last lane loop clears it,
    // or the undo after a timeout.
    control = lpdp::lane_control::kConfiguring.with(control, true);
    control = lpdp::lane_control::kNoAux.with(control, noAux);
    Write(lpdp::LaneControl(lane), control);
  }
  uint32_t lastPower = 0;
  for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
    if (bringUp[receiver] && !PowerUpReceiver(receiver, lastPower)) {
      // Undo this call's lane set-up and users, so that the next bring-up starts from the
      // power-up again.
      for (int32_t lane : record->lpdpLinks) {
        if (!Used(lane)) continue;
        Modify(lpdp::LaneControl(lane),
               static_cast<uint32_t>(lpdp::lane_control::kConfiguring.mask()), 0);
      }
      for (unsigned r = 0; r < kReceivers; ++r) {
        if (!needs.receiver[r]) continue;
        // With another channel on receiver 0, counts of {2, 1} go back to {1, 0} when receiver 1
        // times out, and only receiver 1 is switched off. A receiver that did come up in this call
        // is switched off again as well.
        users[r] -= 1;
        if (users[r] == 0) Write(lpdp::PowerControl(r), lpdp::power::kOff);
      }
      return kPowerUpTimeout;
    }
  }
  for (unsigned receiver = 0; receiver < kReceivers; ++receiver) {
    if (bringUp[receiver]) Write(lpdp::PowerControl(receiver), lastPower | 0x100);
  }
  DPRX_PHY_Tunables(record->lpdpLinks);
  // Runs even when no receiver was brought up, because the earlier user of a shared receiver set
  // up its own lanes and not this channel's.
  for (int32_t lane : record->lpdpLinks) {
    if (!Used(lane)) continue;
    const auto l = static_cast<uint32_t>(lane);
    Modify(lpdp::LaneControl(l), static_cast<uint32_t>(lpdp::lane_control::kConfiguring.mask()), 0);
    ModifyLane(l, 0x414, ~0xFC1F'C1FFu, 0x220'2200);
    WriteLane(l, 0x690, 0xF0);
    ModifyLane(l, 0x238, 0, 8);
    ModifyLane(l, 0x404, ~0xF81F'FFFFu, 0x400'0000);
    ModifyLane(l, 0x200, 1u << 29, 0);
    // Bit 12 depends on the AUX lane: the bits set are 0x202'E000 for kNoAux and 0x202'F000
    // otherwise.
    ModifyLane(l, phy::kAux, ~0xC1E0'0FFFu, 0x202'E000 | uint32_t{!noAux} << 12);
    ModifyLane(l, phy::kErrorCounterRead, 0, 0x1F0);
  }
  Tick();
  return 0;
}

// Lane routing and rate.

uint32_t CLPDPQ8::DividerFor(uint64_t rate, bool& inRange) const {
  // The division drops the fraction: 1.62 GHz is looked up as 1620 and ends at the 1400-1700 row,
  // divider 7.
  const uint64_t mhz = rate / 1'000'000;
  for (const DividerRow& row : _refDividerTbl) {
    if (row.maximum >= mhz) {
      inRange = true;
      return row.divider;
    }
  }
  // Above 10'000 MHz no row fits. The caller must test inRange, as the 0 returned here is not a
  // divider.
  inRange = false;
  return 0;
}

void CLPDPQ8::PHYLaneConfig(const int32_t* lanes, int32_t aux, uint32_t link, uint64_t rate) {
  // The list must have kLanes entries, since the later loops read them all; its first four are the
  // link's lanes, one to a byte. Lanes 4 and 5 followed by unused places give 0x0504.
  uint32_t linkLanes = 0;
  for (unsigned i = 0; i < 4; ++i) {
    if (Used(lanes[i])) linkLanes |= (static_cast<uint32_t>(lanes[i]) & 0xF) << (8 * i);
  }
  Write(lpdp::LinkLanes(link), linkLanes);
  // Each lane has four bits, of which the low three hold its link; lanes 0-7 are in the low word,
  // 8-11 in the high one. Lane 9 on link 3 puts 3 in bits 4-6 of the high word. The words are read
  // first because they also hold the lanes of other links.
  uint32_t mapLow = Read(lpdp::kLaneLinkMapLow);
  uint32_t mapHigh = Read(lpdp::kLaneLinkMapHigh);
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    const auto lane = static_cast<uint32_t>(lanes[i]);
    uint32_t& map = lane < 8 ? mapLow : mapHigh;
    const uint32_t shift = 4 * (lane < 8 ? lane : lane - 8);
    map = (map & ~(7u << shift)) | (link & 7) << shift;
  }
  Write(lpdp::kLaneLinkMapLow, mapLow);
  Write(lpdp::kLaneLinkMapHigh, mapHigh);
  // Bit 0 is taken low before the divider and the lane words change and set again after them; the
  // acknowledge is awaited only then.
  for (unsigned i = 0; i < kLanes; ++i) {
    if (Used(lanes[i])) Modify(lpdp::LaneControl(lanes[i]), 1, 0);
  }
  bool inRange = false;
  const uint32_t divider = DividerFor(rate, inRange);
  // An out-of-range rate ends the set-up before any divider is written, with bit 0 of the lanes
  // still clear.
  if (!inRange) {
    VRN_ERROR("%s: %d MHz: out of range\n", "PHYLaneConfig", static_cast<int>(rate / 1'000'000));
    return;
  }
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    const auto l = static_cast<uint32_t>(lanes[i]);
    // Dividers 5, 6 and 7 become 1, 3 and 5. For 7, 7 * 2 + 6 = 20, 20 & 0xE is 4, and bit 0 makes
    // it 5.
    WriteLane(l, phy::kDivider, ((divider * 2 + 6) & 0xE) | 1);
    ModifyLane(l, 0x254, 0, 0x3C);
  }
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    const auto l = static_cast<uint32_t>(lanes[i]);
    ModifyLane(l, 0x274, ~0xFu, 0x5337'6050);
    ModifyLane(l, 0x284, ~0xFFFF'FC00u, 0x11C);
    ModifyLane(l, 0x41C, 0, 0x3'3000);
    ModifyLane(l, 0x420, 0, 0x303'0303);
  }
  for (unsigned i = 0; i < kLanes; ++i) {
    if (Used(lanes[i])) Modify(lpdp::LaneControl(lanes[i]), 0, 1);
  }
  Tick();
  // Every lane has been started by now, so the lanes settle side by side and not one after the
  // other.
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    if (!Poll(lpdp::LaneStatus(lanes[i]), lpdp::kLaneAcknowledge.shift)) {
      VRN_ERROR("%s: IRQ ACK_STS not triggered on time", NameGet());
      return;
    }
  }
  if (aux != kNoAux && Used(aux)) {
    ModifyLane(static_cast<uint32_t>(aux), phy::kAuxRoute, 0x6'0000, 0x4'0001);
  }
  for (unsigned i = 0; i < kLanes; ++i) {
    if (!Used(lanes[i])) continue;
    const auto l = static_cast<uint32_t>(lanes[i]);
    const uint32_t v = ReadLane(l, phy::kErrorCounterControl);
    // The three writes take bit 0 high, low and high again, and end with bit 1 set and bit 2
    // clear; the other bits of v are kept. With v = 4 they are 7, 2 and 3.
    WriteLane(l, phy::kErrorCounterControl, v | 3);
    WriteLane(l, phy::kErrorCounterControl, (v | 3) & ~5u);
    WriteLane(l, phy::kErrorCounterControl, (v & ~4u) | 3);
    ModifyLane(l, 0x284, 7u << 12, 1u << 12);
    Write(lpdp::LaneWord2(l), 0x3C);
  }
}

void CLPDPQ8::LinkLaneConfig(const int32_t* lanes, uint32_t link) {
  // Counting stops at the first unused place, so a channel's lanes must stand at the front of the
  // list: {4, -1, 5, -1} counts as one lane.
  unsigned used = 0;
  while (used < 4 && Used(lanes[used])) ++used;
  // Indexed by the number of lanes, with a bit set for each place that has none: two lanes give
  // 12, binary 1100.
  static constexpr std::array<uint32_t, 5> kMasks = {15, 14, 12, 8, 0};
  WriteLink(link, lk::kDisabledLanes, kMasks[used]);
  WriteLink(link, lk::kResetPulse, 7);
  WriteLink(link, lk::kResetPulse, 0);
  WriteLink(link, lk::kSetup3, 255);
  WriteLink(link, lk::kControl, 0);
  WriteLink(link, lk::kEnable, 1);
  WriteLink(link, lk::kActive, 1);
}

void CLPDPQ8::LinkControllerReset(uint32_t link) {
  // Follows the steps of LinkLaneConfig, but pulses two reset bits where that pulses three and
  // writes kSetup2 in place of kSetup3. The lane mask is not written again.
  WriteLink(link, lk::kResetPulse, 3);
  WriteLink(link, lk::kResetPulse, 0);
  WriteLink(link, lk::kSetup2, 255);
  WriteLink(link, lk::kControl, 0);
  WriteLink(link, lk::kEnable, 1);
  WriteLink(link, lk::kActive, 1);
}

void CLPDPQ8::LinkStreamEnable(uint32_t link, uint32_t stream) {
  if (stream >= kStreams) return;
  // Writes the whole word, so this stream replaces any the link had enabled before; stream 2 gives
  // 4.
  WriteLink(link, lk::kStreamEnable, 1u << stream);
}

void CLPDPQ8::LinkPortDefaultsSet(uint32_t link) {
  WriteLink(link, lk::kControl, 64);
  for (uint32_t word = 0; word < 4; ++word) WriteLink(link, lk::kPortDefaults + 4 * word, 2);
}

void CLPDPQ8::StreamLinkSelect(uint32_t stream, uint32_t link) {
  // Each stream has four bits in the map, three of them for the link: stream 2 on link 4 clears
  // bits 8-10 and sets 0x400. The bound also keeps the shift inside the word.
  if (stream >= kStreams) return;
  Modify(lpdp::kStreamLinkMap, 7u << (4 * stream), (link & 7) << (4 * stream));
}

void CLPDPQ8::AuxLinkSelect(uint32_t aux, uint32_t link) {
  // The two map words hold AUX lanes 0-7 and 8-11.
  if (aux >= kLanes) return;
  uint32_t low = Read(lpdp::kAuxLinkMapLow);
  uint32_t high = Read(lpdp::kAuxLinkMapHigh);
  uint32_t& map = aux < 8 ? low : high;
  // AUX lane 9 lands at shift 4 of the high word. The mask of 7 leaves the fourth bit of each
  // entry as it was.
  const uint32_t shift = 4 * (aux < 8 ? aux : aux - 8);
  map = (map & ~(7u << shift)) | (link & 7) << shift;
  Write(lpdp::kAuxLinkMapLow, low);
  Write(lpdp::kAuxLinkMapHigh, high);
}

void CLPDPQ8::BEProgramming(uint32_t stream) {
  static constexpr std::array<uint32_t, 4> kWords = {0, 127, 255, 3};
  for (uint32_t i = 0; i < kWords.size(); ++i) {
    WriteStream(stream, lpdp::stream::kBackEnd + 4 * i, kWords[i]);
  }
}

// Only stores the size. MainLinkProgramming writes it out, so a new size must be set before
// LinkTraining to count for that bring-up.
void CLPDPQ8::ResolSet(uint32_t newWidth, uint32_t newHeight) {
  width = newWidth;
  height = newHeight;
}

void CLPDPQ8::MainLinkProgramming(uint32_t stream) {
  WriteStream(stream, lpdp::stream::kMainLink, 0x10F);
  // Each size goes out as its high part and its low byte, in separate words: 1920 is 0x780, so 7
  // and 0x80; 1080 is 0x438, so 4 and 0x38.
  const std::array<uint32_t, 6> picture = {width >> 8,    width & 0xFF, height >> 8,
                                           height & 0xFF, 0x82,         0x80};
  for (uint32_t i = 0; i < picture.size(); ++i) {
    WriteStream(stream, lpdp::stream::kPicture + 4 * i, picture[i]);
  }
}

void CLPDPQ8::AlpmConfig(uint32_t link, bool enable) { WriteLink(link, lk::kAlpm, enable); }

void CLPDPQ8::sendWR(uint32_t count, const sLPDPLaneConfig* pairs) {
  // The offsets already count from the window's start, so lpdp::kBase is not subtracted as it is
  // in Write.
  for (uint32_t i = 0; i < count; ++i) registerBase.write32(pairs[i].offset, pairs[i].value);
}

void CLPDPQ8::InterruptEnable(eCLPDPIntSrc bits) {
  // An argument of 0 stands for all sources, here and in InterruptDisable, so a caller with
  // nothing to change must not call with an empty mask.
  Modify(lpdp::kInterruptEnable, 0, bits == 0 ? 0xFFFF'FFFF : bits);
}

void CLPDPQ8::InterruptDisable(eCLPDPIntSrc bits) {
  Modify(lpdp::kInterruptEnable, bits == 0 ? 0xFFFF'FFFF : bits, 0);
}

// Error counters.

void CLPDPQ8::DPRX_PHY_ErrorCounterEnable(uint32_t lane) {
  WriteLane(lane, phy::kErrorCounterControl, 3);
}

void CLPDPQ8::DPRX_PHY_ErrorCounterReset(uint32_t lane) {
  // Takes bit 0 low and high again, ending on the value that DPRX_PHY_ErrorCounterEnable writes,
  // so the counter is left enabled.
  WriteLane(lane, phy::kErrorCounterControl, 2);
  WriteLane(lane, phy::kErrorCounterControl, 3);
}

uint32_t CLPDPQ8::DPRX_PHY_ErrorCounterRead(uint32_t lane) {
  // Bit 2 is pulsed before the counter is read. The count is the low 16 bits, at most 65'535 for a
  // lane.
  WriteLane(lane, phy::kErrorCounterControl, 7);
  WriteLane(lane, phy::kErrorCounterControl, 3);
  return ReadLane(lane, phy::kErrorCounter) & 0xFFFF;
}

uint32_t CLPDPQ8::ErrorCheck(int channel) {
  const sChannelConnectivity* record = RecordOf(channel);
  // A missing record gives 0, the same answer as a channel without errors; RecordOf's log entry is
  // what tells them apart.
  if (record == nullptr) return 0;
  uint32_t sum = 0;
  for (int32_t lane : record->lpdpLinks) {
    if (Used(lane)) sum += DPRX_PHY_ErrorCounterRead(static_cast<uint32_t>(lane));
  }
  return sum;
}
