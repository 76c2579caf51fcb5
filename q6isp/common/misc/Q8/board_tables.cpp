// The board's choices: which connectivity and group tables, the SPMI and extra I2C buses, the I2C
// timing words and the strobe limits, from the board number and three boot arguments. Note the
// two tests of the test word: W905 tests bit 20 alone, Z7v wants the whole word to be 0x100000.
#include "q6isp/common/misc/Q8/board_tables.h"

#include "q6isp/common/misc/Q8/connectivity_tables.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "vrn/core/CLogger.h"

namespace board_tables {
namespace {

constexpr int32_t kDevelopmentBit = 0x10'0000;

bool DevelopmentBit(const sBoardIdentity& id) { return (id.testWord & kDevelopmentBit) != 0; }

// The revision counts only when no card argument was given; with a card present this is false for
// any revision.
bool CardNone(const sBoardIdentity& id, int32_t revision) {
  return id.card == kNoBootArg && id.revision == revision;
}

constexpr char kSelector[] = "ChannelMappingInit";

// Both callers return an empty selection after this, so ConnectivityOf then answers null for every
// channel.
void LogNoTable() {
  CLogger::Log("%s: Warning: BRINGUP optical card support deprecated\n", kSelector);
}

// Only card 5 is logged here, yet the callers load the same fallback table for other unmatched
// card numbers too.
void LogNoCard(const sBoardIdentity& id) {
  if (id.card == 5) CLogger::Log("%s: Warning: No optical card connected, load POR\n", kSelector);
}

// The result only views the tables and the build text, so both must outlive it; the callers pass
// static tables and literals.
sBoardSelection Chosen(std::span<const sVirtualChannel> channels,
                       std::span<const sMultiChannelGroup> groups, const char* board,
                       const char* build, const sBoardIdentity& id) {
  CLogger::Log("%s: %s %s, optical card %d\n", kSelector, board, build, static_cast<int>(id.card));
  return {channels, groups, build};
}

// The order of the tests sets the priority: with the development bit set, card 0 still gets the
// card 1 table and not the empty selection.
sBoardSelection SelectW905(const sBoardIdentity& id) {
  const auto& t = kConnectivityTables;
  const auto groups = t.w905Groups;
  if (DevelopmentBit(id) || id.card == 8) {
    return Chosen(t.w905Card1, groups, "W905", "development card 1", id);
  }
  if (id.card == 0) {
    LogNoTable();
    return {};
  }
  if (id.card == kNoBootArg) {
    if (id.revision == 1) return Chosen(t.w905P1, groups, "W905", "P1", id);
    if (id.revision == 2) return Chosen(t.w905P2, groups, "W905", "P2", id);
    // Any revision other than 1 or 2 lands here, including a missing one.
    return Chosen(t.w905Evt, groups, "W905", "EVT+", id);
  }
  LogNoCard(id);
  return Chosen(t.w905Card2, groups, "W905", "development card 2", id);
}

// The test word comes first, then the card, and the revision matters only without a card. With no
// match on the test word, card 10 takes development card 2, and card 5 falls through to
// development card 4.
sBoardSelection SelectZ7v(const sBoardIdentity& id) {
  const auto& t = kConnectivityTables;
  const auto groups = t.z7vGroups;
  // A word of 0x100001 does not match here, though IsZ7vTwoPmu, which tests the bit alone, still
  // answers true for it.
  if (id.testWord == kDevelopmentBit || id.card == 6) {
    return Chosen(t.z7vCard3, groups, "Z7v", "development card 3", id);
  }
  if (id.card == 2) {
    LogNoTable();
    return {};
  }
  if (id.card == 10) return Chosen(t.z7vCard2, groups, "Z7v", "development card 2", id);
  if (id.card == kNoBootArg) {
    if (id.revision == 1) return Chosen(t.z7vP1, groups, "Z7v", "P1", id);
    if (id.revision == 2) return Chosen(t.z7vP2, groups, "Z7v", "P2", id);
    return Chosen(t.z7vEvt, groups, "Z7v", "EVT+", id);
  }
  LogNoCard(id);
  return Chosen(t.z7vCard4, groups, "Z7v", "development card 4", id);
}

}  // namespace

// Without an environment the board number is 0, which falls under kOther and so gets the default
// tables.
eBoardFamily FamilyOf(uint32_t board) {
  switch (board) {
    case 172:
    case 173:
      return eBoardFamily::kZ7v;
    case 174:
      return eBoardFamily::kT8Q;
    case 175:
      return eBoardFamily::kW905;
    default:
      return eBoardFamily::kOther;
  }
}

// Only the W905 and Z7v choices look at the boot arguments; T8Q and the default board have one
// table each.
sBoardSelection Select(const sBoardIdentity& id) {
  CLogger::Log("%s: testECCvar %#x boardRev %#x opticalBdId %#x\n", kSelector,
               static_cast<unsigned>(id.testWord), static_cast<unsigned>(id.revision),
               static_cast<unsigned>(id.card));
  const auto& t = kConnectivityTables;
  switch (FamilyOf(id.board)) {
    case eBoardFamily::kW905:
      return SelectW905(id);
    case eBoardFamily::kZ7v:
      return SelectZ7v(id);
    case eBoardFamily::kT8Q:
      return {t.t8q, t.t8qGroups, "T8Q"};
    case eBoardFamily::kOther:
      break;
  }
  return {t.defaults, t.defaultGroups, "default"};
}

// Stores each group's index in its member channels. A channel listed in two groups keeps the later
// one, and a channel in no group keeps the value it had.
void AssignGroups(std::span<sVirtualChannel> channels, std::span<const sMultiChannelGroup> groups) {
  for (size_t g = 0; g < groups.size(); ++g) {
    const sMultiChannelGroup& group = groups[g];
    // The second bound keeps a count larger than the member array from reading past its end.
    for (uint64_t m = 0; m < group.count && m < sMultiChannelGroup::kMembers; ++m) {
      if (group.members[m] < channels.size()) {
        channels[group.members[m]].group = static_cast<int32_t>(g);
      }
    }
  }
}

const sChannelConnectivity* ConnectivityOf(std::span<sVirtualChannel> channels,
                                           unsigned long channel) {
  // A board may have fewer records than channels (four on the default board, none on the cards
  // without a table).
  return channel < channels.size() ? &channels[channel].connectivity : nullptr;
}

// The group number is an index into the table given to AssignGroups, so the groups passed here
// must be in the same order.
sMultiChannelGroup* GroupOf(std::span<const sVirtualChannel> channels,
                            std::span<sMultiChannelGroup> groups, unsigned long channel) {
  if (channel >= channels.size()) return nullptr;
  const int32_t group = channels[channel].group;
  // The sign is tested before the cast, since a negative number would turn into a huge size_t.
  return group >= 0 && static_cast<size_t>(group) < groups.size() ? &groups[group] : nullptr;
}

// Revision 1 counts only without a card: revision 1 with card 5 answers false.
bool IsZ7vTwoPmu(const sBoardIdentity& id) {
  return DevelopmentBit(id) || id.card == 2 || id.card == 6 || id.card == 10 || CardNone(id, 1);
}

// Without a card, revisions 1 and 2 answer true, while revision 3 or a missing one answers false.
bool IsW905SWideBeforeEvt(const sBoardIdentity& id) {
  return DevelopmentBit(id) || id.card == 0 || id.card == 1 || id.card == 8 || CardNone(id, 1) ||
         CardNone(id, 2);
}

bool SpmiBusUsed(const sBoardIdentity& id, uint32_t bus) {
  switch (FamilyOf(id.board)) {
    case eBoardFamily::kW905:
      return bus == 0;
    case eBoardFamily::kZ7v:
      // Bus 1 is in use only when the second PMU is fitted.
      return bus == 0 || (bus == 1 && IsZ7vTwoPmu(id));
    default:
      return false;
  }
}

// Bit n stands for bus n: Z7v gives 0x420 with two PMUs and 0x20 with one, W905 gives 0x20 and T8Q
// 0x8.
uint32_t SmbDeviceMask(const sBoardIdentity& id) {
  constexpr uint32_t kBus3 = 1u << 3, kBus5 = 1u << 5, kBus10 = 1u << 10;
  switch (FamilyOf(id.board)) {
    case eBoardFamily::kZ7v:
      return kBus5 | (IsZ7vTwoPmu(id) ? kBus10 : 0);
    case eBoardFamily::kW905:
      return kBus5;
    case eBoardFamily::kT8Q:
      return kBus3;
    case eBoardFamily::kOther:
      break;
  }
  return 0;
}

// On false the registers are left untouched, so the caller must check the answer before using
// them.
bool SmbRegisterMap(uint32_t board, unsigned long bus, sSMBSetupRegs* registers) {
  if (bus > 3 || registers == nullptr) return false;
  // On board 174 bus 1 alone runs at 400 kHz with its own timing words; buses 0, 2 and 3 run at 1
  // MHz.
  if (board == 174) {
    *registers = bus == 1 ? sSMBSetupRegs{400'000, 0x433333A9, 0x44340000, 0x44330000}
                          : sSMBSetupRegs{1'000'000, 0x313333A9, 0x30030020, 0x30006020};
    return true;
  }
  // The speed is the only field that varies between the remaining boards; the timing words are
  // shared.
  const uint32_t speed = board == kBoardDefault400kHz ? 400'000 : 1'000'000;
  *registers = {speed, 0x31332009, 0x30030020, 0x30006020};
  return true;
}

// Board 174 is the exception here and in StrobeIVFMVoltage; unknown boards get the common value.
uint32_t StrobeNTCVoltage(uint32_t board) { return board == 174 ? 400 : 450; }

uint32_t StrobeIVFMVoltage(uint32_t board) { return board == 174 ? 3100 : 2900; }

}  // namespace board_tables
