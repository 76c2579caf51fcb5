// The peer window's models against what the firmware relies on: the ISP's power domains read back
// a switch at once and keep every write in order; the PMP and id-clear registers keep and record
// each store; a model nested in the window hides it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rig/board/failure.h"
#include "rig/devices/camera/peer_registers.h"
#include "rig/devices/camera/power_domains.h"

namespace rig::camera {
namespace {

using testing::ElementsAre;

// Writes to two models that share an address range, the peer window and the power domain unit
// nested in it, and compares what the bus reads back with what each model recorded. The registers
// hold current values while the records hold the history of stores, so a test can check both the
// result and the order that led to it. No test lets board time pass, so each effect must be
// visible at the very next access.
constexpr uint64_t kPmuBase = 0xF140'0000;

class PeerWindowTest : public testing::Test {
 protected:
  uint32_t Control(unsigned domain) {
    return board.bus().Read32(kPmuBase + domain * PowerDomainUnit::kStride);
  }
  void Request(unsigned domain, uint32_t value) {
    board.bus().Write32(kPmuBase + domain * PowerDomainUnit::kStride, value);
  }

  Board board;
  PeerRegisters peer{board};
  // Its base lies inside the peer window, so both models cover these addresses and the bus has to
  // choose the nested one.
  PowerDomainUnit pmu{board, kPmuBase};
};

TEST_F(PeerWindowTest, EveryDomainIsOnAtPowerOnAndReadsBackEachSwitchAtOnce) {
  for (unsigned domain = 0; domain < PowerDomainUnit::kDomains; ++domain) {
    EXPECT_EQ(Control(domain) & PowerDomainUnit::kStateMask, 0xFFu) << domain;
  }
  Request(6, PowerDomainUnit::kOffRequest);
  // The state is not an echo of the request: the off request is 0x3F0, whose low byte is 0xF0, yet
  // the state bits read 0.
  EXPECT_EQ(Control(6) & PowerDomainUnit::kStateMask, 0u);
  EXPECT_FALSE(pmu.on(6));
  EXPECT_TRUE(pmu.on(7)) << "one register a domain";
  Request(6, PowerDomainUnit::kOnRequest);
  EXPECT_EQ(Control(6) & PowerDomainUnit::kStateMask, 0xFFu);
  Request(6, 0x123);
  EXPECT_TRUE(pmu.on(6)) << "another value switches nothing";
  // The record keeps the written words, including 0x123, which changed no state.
  EXPECT_THAT(pmu.WritesOf(6), ElementsAre(0x3F0u, 0x3FFu, 0x123u));
  Request(11, PowerDomainUnit::kOffRequest);
  // Three writes to domain 6 and one to domain 11, in one list across the domains.
  ASSERT_EQ(pmu.writes().size(), 4u);
  EXPECT_EQ(pmu.writes().back().domain, 11u);
  EXPECT_TRUE(peer.stores().empty()) << "the power domains hide the window beneath them";
}

TEST_F(PeerWindowTest, ThePowerDomainsAnswerOnlyTheirControlWords) {
  // The peer window beneath does not step in for an offset that the unit refuses; the access
  // fails.
  EXPECT_THROW(board.bus().Read32(kPmuBase + 4), Failure);
  EXPECT_THROW(board.bus().Write64(kPmuBase + 8, 0x3FF), Failure);
}

TEST_F(PeerWindowTest, StoresAreKeptAndRecordedInOrder) {
  board.bus().Write32(0xF120'0100, 533);
  board.bus().Write32(0xF120'0104, 0x2);
  board.bus().Write32(0xF120'0100, 427);
  EXPECT_EQ(board.bus().Read32(0xF120'0100), 427u);
  EXPECT_EQ(board.bus().Read32(0xF120'0108), 0u) << "never written";
  EXPECT_THAT(peer.StoresAt(0xF120'0100), ElementsAre(533u, 427u));
  // The two reads above left no entry: the record holds stores alone.
  ASSERT_EQ(peer.stores().size(), 3u);
  EXPECT_EQ(peer.stores()[1].address, 0xF120'0104u);
  EXPECT_EQ(peer.stores()[1].size, 4u);
  peer.ClearStores();
  EXPECT_TRUE(peer.stores().empty());
  EXPECT_EQ(peer.Register(0xF120'0104), 0x2u) << "the registers keep their values";
  EXPECT_THROW(board.bus().Read32(PeerRegisters::kEnd), Failure) << "the window ends there";
}

TEST_F(PeerWindowTest, TheIdClearTablesAreRegistersOfOneWordAnIdFromEachBase) {
  peer.SetIdClearBases({0xF130'0000, 0xF130'1000, 0xF130'2000, 0xF130'3000});
  for (unsigned table = 0; table < PeerRegisters::kIdClearTables; ++table) {
    // Ids count from 1, so id n has its word at 4 (n - 1) from the table's base: id 21 is at 80
    // bytes.
    const uint64_t id21 = 0xF130'0000 + table * 0x1000 + 20 * 4;
    // Table 2 gets a different value, so a mix-up of tables would show in the checks below.
    board.bus().Write32(id21, board.bus().Read32(id21) | (table == 2 ? 0x3 : 0x1));
  }
  EXPECT_EQ(peer.IdClearRegister(0, 21), 1u);
  EXPECT_EQ(peer.IdClearRegister(2, 21), 3u);
  EXPECT_EQ(peer.IdClearRegister(3, 22), 0u);
  // Id 0 has no word; by the same formula it would lie 4 bytes before the base.
  EXPECT_THROW(peer.IdClearRegister(0, 0), Failure);
}

}  // namespace
}  // namespace rig::camera
