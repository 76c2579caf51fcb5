// The board configuration on board 174, from outside: the PMP's clock and bandwidth as the peer
// registers record the stores, multi-camera sessions as the configuration block's queue chains
// and the assignment show them, and what a hostile host may not make the configurator do.
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "q6isp/common/imageflow/tests/ba_steps.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/multicam_session.h"
#include "vrn/wire/debug.h"

namespace {

using namespace q6isp::wire;
using namespace graph_test::board_steps;

class BoardConfiguration : public graph_test::GraphScenario {
 protected:
  struct Stored {
    uint64_t address;
    uint64_t value;
    bool operator==(const Stored&) const = default;
  };

  /// The peer window's stores since the last call.
  std::vector<Stored> TakeStores() {
    std::vector<Stored> taken;
    for (const auto& store : peer.stores()) taken.push_back({store.address, store.value});
    peer.ClearStores();
    return taken;
  }

  Status PmpSetup(uint64_t clockData, uint64_t clockDoorbell, uint32_t clockBit,
                  uint64_t bandwidthData, uint64_t bandwidthDoorbell, uint32_t bandwidthBit) {
    PmpControlCommand record{};
    record.clock = {clockData, clockDoorbell, clockBit};
    record.bandwidth = {bandwidthData, bandwidthDoorbell, bandwidthBit};
    return client.Call(CISP_CMD_PMP_CTRL_SET, record).status;
  }
  Status ClockSet(uint8_t clock) {
    return client.Call(CISP_CMD_ISP_CLOCK_SET, IspClockCommand{.clock = clock}).status;
  }
  Status IdClearBases(const std::array<uint32_t, 4>& bases) {
    DsIdClearCommand record{};
    for (size_t i = 0; i < bases.size(); ++i) record.registers[i] = bases[i];
    return client.Call(CISP_CMD_SET_DSID_CLR_REG_BASE, record).status;
  }
  void SpecialFn(uint64_t code, uint64_t a, uint64_t b) {
    const uint32_t handle = debug.Find(kConfiguratorName)->handle;
    debug.Call(vrn::wire::DebugCommand::kSpecialFn,
               vrn::wire::DebugSpecialFn{handle, {code, a, b, 0}});
  }

  /// The host's session command; its data rates are the channel controller's.
  Status HostSession(uint16_t count, uint16_t mask) {
    sCIspCmdMultiCamSessionCreate record{};
    record.numCh = count;
    record.chMask = mask;
    return client.Call(CISP_CMD_MULTICAM_SESSION_CREATE, record).status;
  }
  uint64_t Session(uint32_t count, uint32_t mask, uint32_t preferred, double rate0, double rate1) {
    return Step("basessn",
                session_word::kCount.of(count) | session_word::kMask.of(mask) |
                    session_word::kPreferred.of(preferred),
                static_cast<uint64_t>(rate0), static_cast<uint64_t>(rate1));
  }
  struct Assigned {
    uint64_t unit, mode, fep;
    bool operator==(const Assigned&) const = default;
  };
  Assigned AssignmentOf(uint32_t channel) {
    const uint64_t word = Step("baassign", channel);
    return {assignment_word::kUnit.in(word), assignment_word::kMode.in(word),
            assignment_word::kFep.in(word)};
  }
  uint32_t Read32(uint64_t address) { return board.bus().Read32(address); }
  uint64_t QueueChain(unsigned sif) { return camera.configuration().SifQueueChain(sif); }
  std::vector<uint64_t> QueueChains() {
    std::vector<uint64_t> chains;
    for (unsigned sif = 0; sif < kSifs; ++sif) chains.push_back(QueueChain(sif));
    return chains;
  }

  /// The queues of a data rate in bit/s: its share of the interface's 80 queues of 2^14 bytes a
  /// microsecond, rounded.
  static uint32_t QueuesFor(double rate) {
    return static_cast<uint32_t>(std::llround(rate * 0.8 * 0.125 / 1e6 * 80 / 16'384));
  }
  static uint64_t Run(uint32_t queues, uint32_t shift) {
    return ((uint64_t{1} << queues) - 1) << shift;
  }

  static constexpr unsigned kSifs = 5;
  static constexpr char kConfiguratorName[] = "MSCSysConfigurator";
  /// The peer window's PMP registers of these scenarios.
  static constexpr uint64_t kClockData = 0x0120'0100, kClockDoorbell = 0x0120'0104;
  static constexpr uint64_t kBandwidthData = 0x0120'0108, kBandwidthDoorbell = 0x0120'010C;
  static constexpr uint64_t kWindow = 0xF000'0000;
  static constexpr unsigned kMsBESource = 27;
};

TEST_F(BoardConfiguration, PmpClockIsStoredOnlyOnceSetUpAndOnlyWhenItChanges) {
  Boot();
  TakeStores();
  EXPECT_EQ(ClockSet(1), Status{0});
  EXPECT_EQ(Step("babw", 100, 200), 0u) << "not even the total is kept";
  EXPECT_TRUE(TakeStores().empty()) << "no PMP request before its set-up";

  EXPECT_EQ(PmpSetup(kClockData, kClockDoorbell, 1, kBandwidthData, kBandwidthDoorbell, 2),
            Status{0});
  const uint64_t clockData = kClockData | kWindow, clockBell = kClockDoorbell | kWindow;
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 300}, {clockBell, 1u << 1}}))
      << "the set-up asks for clock 0";
  EXPECT_EQ(ClockSet(2), Status{0});
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 533}, {clockBell, 1u << 1}}));
  EXPECT_EQ(ClockSet(2), Status{0});
  EXPECT_TRUE(TakeStores().empty()) << "an unchanged clock is not asked again";
  EXPECT_EQ(ClockSet(1), Status{0});
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 427}, {clockBell, 1u << 1}}));
  EXPECT_EQ(ClockSet(7), Status{0});
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 300}, {clockBell, 1u << 1}}));
  host.AwaitLog("ISP_CLOCK_UNDEFINED !!");

  // F15: the data register 0x100 becomes 0xF000_0100, outside the peer window.
  EXPECT_NE(PmpSetup(0x0000'0100, kClockDoorbell, 1, kBandwidthData, kBandwidthDoorbell, 2),
            Status{0});
  EXPECT_TRUE(TakeStores().empty());
  host.AwaitLog("PMP register outside the register windows");
  EXPECT_EQ(ClockSet(2), Status{0});
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 533}, {clockBell, 1u << 1}}))
      << "the descriptors of the refused command are not taken";
}

TEST_F(BoardConfiguration, PmpBandwidthAndDitheredClockAreStoredWhenTheyChange) {
  Boot();
  ASSERT_EQ(PmpSetup(kClockData, kClockDoorbell, 1, kBandwidthData, kBandwidthDoorbell, 2),
            Status{0});
  TakeStores();
  const uint64_t data = kBandwidthData | kWindow, bell = kBandwidthDoorbell | kWindow;
  EXPECT_EQ(Step("babw", 100, 200), 300u);
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{data, 100 | 200 << 16}, {bell, 1u << 2}}));
  EXPECT_EQ(Step("babw", 100, 200), 300u);
  EXPECT_TRUE(TakeStores().empty());
  EXPECT_EQ(Step("babw", 100, 250), 350u);
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{data, 100 | 250 << 16}, {bell, 1u << 2}}))
      << "a changed write value alone is asked";

  const uint64_t clockData = kClockData | kWindow, clockBell = kClockDoorbell | kWindow;
  Step("bamhz", 300, 0);
  EXPECT_TRUE(TakeStores().empty()) << "300 MHz without dither is what the set-up asked";
  Step("bamhz", 300, 3);
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{clockData, 3 << 16 | 300}, {clockBell, 1u << 1}}))
      << "a new dither mode alone is asked";
}

TEST_F(BoardConfiguration, TheConfiguratorsInfoListsThePmpStateAndEveryChannelRecord) {
  Boot();
  const auto count = [](const std::string& text, const std::string& what) {
    size_t found = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
      ++found;
    return found;
  };
  const uint64_t channels = Step("batotvc");
  // The description's lines come over the terminal channel, whose door-bell is served apart from
  // the debug agent's reply: they are read until the last channel's line has come, or 10 ms.
  const auto info = [&] {
    const size_t from = log().size();
    const std::string text = debug.Info(kConfiguratorName);
    std::string described;
    const auto complete = [&] {
      host.DrainLogBuffer();
      described = text + log().substr(from);
      return count(described, "   VC (") >= channels;
    };
    // What came is judged below, all of it or not.
    static_cast<void>(board.TryRunUntil(complete, std::chrono::milliseconds(10)));
    return described;
  };
  const std::string before = info();
  EXPECT_NE(before.find(",IR-RGB=0,rBWR=0,wBWR=0 MBs,PMPCtrlEn=0\n"), std::string::npos) << before;
  EXPECT_EQ(count(before, "   VC ("), channels) << before;
  EXPECT_NE(before.find("   VC (0) "), std::string::npos) << before;

  ASSERT_EQ(PmpSetup(kClockData, kClockDoorbell, 1, kBandwidthData, kBandwidthDoorbell, 2),
            Status{0});
  EXPECT_EQ(Step("babw", 100, 200), 300u);
  const std::string after = info();
  EXPECT_NE(after.find(",rBWR=100,wBWR=200 MBs,PMPCtrlEn=1\n"), std::string::npos) << after;
}

TEST_F(BoardConfiguration, ARealTimeDmasBandwidthIsItsEighthOfTheAreaOverTheRateRoundedUp) {
  Boot();
  struct Case {
    uint32_t width, height;
    float rate;
    uint32_t bandwidth;  ///< Worked by hand: trunc(f32(((w × h) >> 3) / rate) + 0.99).
  };
  const Case cases[] = {
      {4000, 12, 1.5f, 4000},              // exact: 0.99 does not carry it up
      {1920, 10, 7.0f, 343},               // 342.857
      {19'200, 1, 2.399f, 1001},           // 1000.417
      {80, 1, 0.9995f, 10},                // 10.005: 0.99 short of the next
      {134'217'736, 1, 1.0f, 16'777'216},  // 2^24 + 1 in single precision
      {1920, 1080, 0.0f, UINT32_MAX},      // no rate saturates
  };
  // Each case a channel of its own, so the manager's sum for it is the one DMA's.
  uint64_t channel = 0x40;
  for (const Case& c : cases) {
    const uint64_t word =
        rate_word::kRate.of(std::bit_cast<uint32_t>(c.rate)) | rate_word::kDma.of(3);
    EXPECT_EQ(Step("bartdma", channel++, c.width | uint64_t{c.height} << 32, word), c.bandwidth)
        << c.width << " x " << c.height << " at " << c.rate;
  }
}

TEST_F(BoardConfiguration, SessionsShareOutUnitsFepsAndSifQueues) {
  Boot();
  EXPECT_EQ(QueueChains(), std::vector<uint64_t>(kSifs, 0));
  const double rate0 = 10.24e9, rate1 = 3.2e9;
  const uint32_t q0 = QueuesFor(rate0), q1 = QueuesFor(rate1);
  ASSERT_EQ(q0, 5u);
  ASSERT_EQ(q1, 2u);

  EXPECT_EQ(Session(2, 0x03, 0, rate0, rate1), 0u);
  // Channel 1 of board 174 is wired to SIF 2.
  EXPECT_EQ(QueueChains(), (std::vector<uint64_t>{Run(q0, 0), 0, Run(q1, q0), 0, 0}));
  EXPECT_EQ(AssignmentOf(0), (Assigned{0, 0, 0}));
  EXPECT_EQ(AssignmentOf(1), (Assigned{1, 0, 1}));
  EXPECT_FALSE(assignment_word::kStatic.in(Step("baassign", 0)));
  EXPECT_EQ(Session(1, 0x01, 0, rate0, 0), 0u) << "a second session is not made";
  EXPECT_EQ(assignment_word::kSessionCount.in(Step("baassign", 0)), 2u);

  EXPECT_EQ(Step("badestry"), 0u);
  EXPECT_EQ(QueueChains(), std::vector<uint64_t>(kSifs, 0));
  EXPECT_TRUE(assignment_word::kStatic.in(Step("baassign", 0)));
  // The fixed assignment: units 0, 1, 1, 0, 1; FEPs 0, 1, 2, 3, 3.
  EXPECT_EQ(AssignmentOf(2), (Assigned{1, 0, 2}));
  EXPECT_EQ(AssignmentOf(4), (Assigned{1, 0, 3}));

  // F2: a count that the mask does not give is refused, and nothing is written.
  EXPECT_EQ(Session(1, 0x03, 0, rate0, rate1), UINT64_MAX);
  EXPECT_EQ(QueueChains(), std::vector<uint64_t>(kSifs, 0));
  EXPECT_TRUE(assignment_word::kStatic.in(Step("baassign", 0)));
  // Bits above channel 5 name no channel.
  EXPECT_EQ(Session(1, 0x41, 0, rate0, rate1), 0u);
  EXPECT_EQ(QueueChains(), (std::vector<uint64_t>{Run(q0, 0), 0, 0, 0, 0}));
  EXPECT_EQ(AssignmentOf(0), (Assigned{0, 0, 0}));
  EXPECT_EQ(assignment_word::kSessionCount.in(Step("baassign", 0)), 1u);
  EXPECT_EQ(Step("badestry"), 0u);

  // The same through the host's command: the refusal is the command's failure, and the bits
  // above channel 5 reach the manager as no channel.
  EXPECT_NE(HostSession(1, 0x03), Status{0});
  EXPECT_TRUE(assignment_word::kStatic.in(Step("baassign", 0)));
  EXPECT_EQ(HostSession(1, 0x41), Status{0});
  EXPECT_FALSE(assignment_word::kStatic.in(Step("baassign", 0)));
  EXPECT_EQ(assignment_word::kSessionCount.in(Step("baassign", 0)), 1u);
  EXPECT_EQ(AssignmentOf(0), (Assigned{0, 0, 0}));
  EXPECT_EQ(Step("badestry"), 0u);
}

TEST_F(BoardConfiguration, ThreeChannelsShareUnitZeroBehindTheirMaster) {
  Boot();
  // Channels 0, 1 and 4, channel 1 flagged: it keeps unit 1 inline, the others share unit 0.
  EXPECT_EQ(Session(3, 0x13, 1u << 1, 0, 0), 0u);
  EXPECT_EQ(AssignmentOf(1), (Assigned{1, 0, 1}));
  EXPECT_EQ(AssignmentOf(0), (Assigned{0, 1, 0}));
  EXPECT_EQ(AssignmentOf(4), (Assigned{0, 1, 2}));
  EXPECT_EQ(QueueChains(), std::vector<uint64_t>(kSifs, 0)) << "no rate, no queues";
  // Asking unit 0's channel for inline statistics keeps what the session gave.
  EXPECT_EQ(Step("baprop", 0, 1, 0), 0u);
  EXPECT_EQ(Step("bagenmod", 0, 0), 1u);
  EXPECT_TRUE(Logged("can not force M2M mod for ch 0"));
  EXPECT_EQ(Step("badestry"), 0u);

  // Without flags the lowest channel is the master.
  EXPECT_EQ(Session(3, 0x13, 0, 0, 0), 0u);
  EXPECT_EQ(AssignmentOf(0), (Assigned{1, 0, 0}));
  EXPECT_EQ(AssignmentOf(1), (Assigned{0, 1, 1}));
  EXPECT_EQ(Step("badestry"), 0u);

  // Fixed: statistics through algorithm control, asked by property 1, move to unit 0.
  EXPECT_EQ(Step("baprop", 2, 1, 3), 0u);
  EXPECT_EQ(Step("bagenmod", 2, 0), 1u);
  EXPECT_EQ(AssignmentOf(2), (Assigned{0, 1, 2}));
  EXPECT_EQ(Step("baprop", 2, 1, 0), 0u);
  EXPECT_EQ(Step("bagenmod", 2, 0), 0u);
  EXPECT_EQ(AssignmentOf(2), (Assigned{1, 0, 2}));
}

TEST_F(BoardConfiguration, AHostileHostNamesNoRecordOrRegisterOutsideTheBoard) {
  Boot();
  const uint64_t channels = Step("batotvc");
  ASSERT_GT(channels, 0u);
  std::vector<uint64_t> aux;
  for (uint64_t ch = 0; ch < channels; ++ch) aux.push_back(Step("baaux", ch));

  // F4: record `a` of the debug function must be the board's.
  SpecialFn(1010, channels, 7);
  SpecialFn(1010, 6, 7);
  for (uint64_t ch = 0; ch < channels; ++ch) EXPECT_EQ(Step("baaux", ch), aux[ch]);
  EXPECT_EQ(log().find("connectivity.AUX"), std::string::npos);
  SpecialFn(1010, 0, 7);
  EXPECT_EQ(Step("baaux", 0), 7u);
  EXPECT_TRUE(Logged("vcList[0].connectivity.AUX = 7\n"));

  // F15: an id-clear table must lie in the peer or ISP window, whole.
  TakeStores();
  const uint32_t base = 0xF130'0000;
  EXPECT_NE(IdClearBases({base, base + 0x1000, 0x0130'2000, base + 0x3000}), Status{0});
  EXPECT_NE(IdClearBases({base, base + 0x1000, 0xFFF0'0000 - 0x100, base + 0x3000}), Status{0})
      << "a table that runs out of the window";
  Step("baidclr", 21, 1);
  EXPECT_TRUE(TakeStores().empty()) << "no base was taken";
  host.AwaitLog("outside the register windows");

  // A table base of 0 is a table that is not used.
  EXPECT_EQ(IdClearBases({base, base + 0x1000, 0, base + 0x3000}), Status{0});
  peer.SetIdClearBases({base, base + 0x1000, 0, base + 0x3000});
  Step("baidclr", 21, 1);
  const uint64_t register21 = (21 - 1) * 4;
  EXPECT_EQ(TakeStores(), (std::vector<Stored>{{base + register21, 1},
                                               {base + 0x1000 + register21, 1},
                                               {base + 0x3000 + register21, 1}}));
  EXPECT_EQ(Step("baidchk", 21), 1u);
  EXPECT_EQ(Step("baidchk", 22), 0u);
  Step("baidclr", 0, 1);
  EXPECT_TRUE(TakeStores().empty()) << "id 0 is none";
  EXPECT_EQ(Step("baidchk", 0), 0u);
  Step("baidclr", 21, 2);
  EXPECT_EQ(peer.IdClearRegister(0, 21), 2u);
  EXPECT_EQ(Step("baidchk", 21), 2u);
}

TEST_F(BoardConfiguration, TheBackEndIsSetUpOncePerPowerCycle) {
  // The set-up ends with the back end's data source (27) started once.
  unsigned goes = 0;
  camera.configuration().OnGo(kMsBESource, [&](const auto&) { ++goes; });
  Boot();
  EXPECT_EQ(Step("bareset"), 0u) << "a new power cycle, whatever the boot set up";
  EXPECT_EQ(Step("bamsbe", 2, 4000 | 3000 << 16), 0u) << "set up";
  const uint64_t dma = 0x2'2B89'41E8;
  EXPECT_EQ(Read32(dma + 0x10), kMsBEMainAddress & ~0x3Fu);
  EXPECT_EQ(Read32(dma + 0x14), kMsBEMainSize >> 3);
  EXPECT_EQ(Read32(dma) & 1, 1u);
  EXPECT_EQ(Read32(dma + 0x4C), static_cast<uint32_t>(kMsBEPlaneAddresses[0]) & ~0x3Fu);
  EXPECT_EQ(Read32(dma + 0x50), kMsBEPlaneSizes[0] >> 3);
  EXPECT_EQ(Read32(dma + 64 + 0x4C), kMsBEPlaneAddresses[1] & ~0x3Fu);
  EXPECT_EQ(Read32(dma + 64 + 0x50), kMsBEPlaneSizes[1] >> 2);
  EXPECT_EQ(Read32(dma + 64 + 0x3C) & 1, 1u);
  EXPECT_EQ(Read32(dma + 124 + 0x4C), 0u) << "two planes only";
  EXPECT_EQ(Read32(0x2'2B85'8000), 4000u | 3000u << 16);
  EXPECT_EQ(Read32(0x2'2B85'8004), 1u);
  EXPECT_EQ(Read32(0x2'2B80'0190), 0x80u);

  EXPECT_EQ(goes, 1u) << "the go word reads back clear";
  EXPECT_EQ(Step("bamsbe", 0, 100 | 100 << 16), 0u);
  EXPECT_EQ(Read32(0x2'2B85'8004), 1u) << "once a power cycle";
  EXPECT_EQ(goes, 1u);
  EXPECT_EQ(Step("bareset"), 0u);
  EXPECT_EQ(Step("bamsbe", 0, 0x2100 | 0x2100 << 16), 0u);
  EXPECT_EQ(Read32(0x2'2B85'8004), 3u) << "count 0 writes (0 - 1) & 3";
  EXPECT_EQ(Read32(0x2'2B85'8000), 0x100u | 0x100u << 16) << "13 bits each";
}

TEST_F(BoardConfiguration, TheTimerPoolLendsFourTimers) {
  Boot();
  const uint64_t word = Step("batimers");
  // Of the four, the boot's filters may hold some.
  EXPECT_GT(timer_word::kTaken.in(word), 0u);
  EXPECT_LE(timer_word::kTaken.in(word), 4u);
  EXPECT_EQ(timer_word::kAfterForeign.in(word), 0u) << "a foreign timer is not taken back";
  EXPECT_EQ(timer_word::kAfterReturn.in(word), timer_word::kTaken.in(word));
  EXPECT_TRUE(Logged("ISPTimerGet: NULL\n"));
}

TEST_F(BoardConfiguration, TheHighPerformanceBlocksTakeTheirModeFromSessionHostWordOrStreaming) {
  Boot();
  enum Form : uint32_t { kStreamingForm = 0, kDualForm = 1, kPipeForm = 2 };
  struct Case {
    Form form;
    uint32_t channel, streaming, hostWord;
    bool override, pipe0, pipe1;
    uint64_t mode;
  };
  const auto modeOf = [&](const Case& c) {
    const uint64_t word = hperf_word::kStreaming.of(c.streaming) |
                          hperf_word::kOverride.of(c.override) | hperf_word::kForm.of(c.form) |
                          hperf_word::kPipe0.of(c.pipe0) | hperf_word::kPipe1.of(c.pipe1);
    return Step("bahperf", c.channel, word, c.hostWord);
  };
  // Without a session: host words 7, 11 and 13 to 15 fix the mode (15 the fifth), whatever the
  // streaming mode; otherwise streaming mode 1 gives 0 on a rear channel (0, 1, 4) and 2 on a
  // front one, 3 gives 1 and 3, any other 0; the override is 6.
  const Case unshared[] = {
      {kStreamingForm, 0, 1, 7, false, false, false, 4},
      {kStreamingForm, 2, 3, 11, false, false, false, 4},
      {kStreamingForm, 0, 1, 13, false, false, false, 4},
      {kStreamingForm, 0, 1, 14, false, false, false, 4},
      {kStreamingForm, 2, 1, 15, false, false, false, 5},
      {kStreamingForm, 2, 1, 12, false, false, false, 2},
      {kStreamingForm, 0, 1, 8, false, false, false, 0},
      {kStreamingForm, 4, 3, 0, false, false, false, 1},
      {kStreamingForm, 3, 3, 0, false, false, false, 3},
      {kStreamingForm, 1, 2, 0, false, false, false, 0},
      {kStreamingForm, 5, 1, 0, false, false, false, 2},
      {kStreamingForm, 0, 3, 15, true, false, false, 6},
      {kDualForm, 2, 3, 0, false, false, false, 3},
      {kDualForm, 1, 3, 0, false, false, false, 1},
      {kDualForm, 2, 1, 15, true, false, false, 6},
      // The pipe flags: both 0, pipe 0 alone 8, pipe 1 alone 7, neither 1.
      {kPipeForm, 0, 0, 0, false, true, true, 0},
      {kPipeForm, 0, 0, 0, false, true, false, 8},
      {kPipeForm, 0, 0, 0, false, false, true, 7},
      {kPipeForm, 0, 0, 0, false, false, false, 1},
      {kPipeForm, 0, 0, 0, true, true, false, 6},
  };
  for (const Case& c : unshared) {
    EXPECT_EQ(modeOf(c), c.mode) << "form " << c.form << ", channel " << c.channel << ", streaming "
                                 << c.streaming << ", host word " << c.hostWord;
  }

  // A session decides from its units' statistics modes: unit 0 from memory and unit 1 inline
  // give 7; the dual form still reads the host word and streaming mode.
  ASSERT_EQ(Session(3, 0x13, 1u << 1, 0, 0), 0u);
  ASSERT_EQ(AssignmentOf(0).mode, 1u);
  ASSERT_EQ(AssignmentOf(1).mode, 0u);
  const Case shared[] = {
      {kStreamingForm, 2, 1, 0, false, false, false, 7},
      {kStreamingForm, 0, 3, 15, false, false, false, 7},
      {kStreamingForm, 0, 3, 15, true, false, false, 6},
      {kDualForm, 2, 1, 0, false, false, false, 2},
  };
  for (const Case& c : shared) {
    EXPECT_EQ(modeOf(c), c.mode) << "in a session: form " << c.form << ", channel " << c.channel;
  }
  EXPECT_EQ(Step("badestry"), 0u);
  // Both units inline: the default mode.
  ASSERT_EQ(Session(2, 0x03, 0, 0, 0), 0u);
  EXPECT_EQ(modeOf({kStreamingForm, 2, 3, 0, false, false, false, 0}), 0u);
  EXPECT_EQ(Step("badestry"), 0u);
  EXPECT_EQ(modeOf({kStreamingForm, 2, 3, 0, false, false, false, 3}), 3u) << "static again";
}

TEST_F(BoardConfiguration, ASharedRailGoesLowOnlyWhenEveryOnHasItsOff) {
  Boot();
  // Board GPIO 6 is the ISP's pin 16, a level word of its own.
  constexpr int kGpio = 6;
  const uint64_t level = 0x2'2BAE'4000 + 0x4000 + 4 * (16 - 4);
  const auto high = [&] { return (Read32(level) & 1) != 0; };
  const auto set = [&](int index, bool on) { SpecialFn(9910, static_cast<uint64_t>(index), on); };
  debug.Call(vrn::wire::DebugCommand::kDebugLevelSet,
             vrn::wire::DebugHandleValue{debug.Find(kConfiguratorName)->handle, 20});

  // Unshared, a pin follows every call.
  set(kGpio, true);
  set(kGpio, true);
  EXPECT_TRUE(high());
  set(kGpio, false);
  EXPECT_FALSE(high()) << "one OFF after two ONs, without a count";

  ASSERT_EQ(Step("bashare", kGpio), 0u) << "no ON counted yet";
  set(kGpio, true);
  EXPECT_TRUE(high()) << "the first ON";
  SpecialFn(9911, kGpio, 0);
  EXPECT_TRUE(Logged("gpio(6) = 1\n"));
  set(kGpio, true);
  set(kGpio, false);
  EXPECT_TRUE(high()) << "one of two users still has it on";
  set(kGpio, false);
  EXPECT_FALSE(high()) << "every ON has had its OFF";
  SpecialFn(9918, 0x2018'0322, 0);
  EXPECT_TRUE(Logged("gpio(06) = 0\n"));
  EXPECT_TRUE(Logged("gpio(08) = "));
  EXPECT_FALSE(Logged("gpio(09) = ")) << "nine entries";
  EXPECT_FALSE(Logged("unbalanced"));

  // An OFF without an ON warns and still drives the pin low; the count stays 0.
  board.bus().Write32(level, 0x41);
  ASSERT_TRUE(high());
  set(kGpio, false);
  EXPECT_TRUE(Logged("gpio 6 unbalanced ON/OFF"));
  EXPECT_FALSE(high());
  set(kGpio, true);
  EXPECT_TRUE(high()) << "the next ON is a first ON again";
  set(kGpio, false);
  EXPECT_FALSE(high());

  // The map's end: index 9 of board 174's nine entries names no GPIO.
  set(9, true);
  EXPECT_TRUE(Logged("gpio 9 not exist!"));
  EXPECT_EQ(Step("bashare", 9), 0u);
}

TEST_F(BoardConfiguration, TheBoardSupplyDrivesTheFocusMotorSupplyAndListsTheGpios) {
  Boot();
  // The expander's buck: 1,440 mV and 7.5 mV steps, a code rounded down.
  const auto buck = [](double millivolts) {
    return 1'440.0 + 7.5 * std::floor((millivolts - 1'440.0) / 7.5);
  };
  const auto misc = [&](uint32_t source, float value, uint32_t mode, uint32_t channel = 0) {
    return static_cast<int64_t>(
        Step("bamisc", source, std::bit_cast<uint32_t>(value), mode | uint64_t{channel} << 32));
  };
  // The supply queues its write to the expander: the buck follows soon after.
  const auto reaches = [&](double millivolts) {
    return board.TryRunUntil([&] { return camera.expander().millivolts() == millivolts; },
                             std::chrono::milliseconds(10));
  };
  EXPECT_EQ(misc(1, 2'750.0f, 0), 1) << "in millivolts";
  EXPECT_TRUE(reaches(buck(2'750.0)));
  EXPECT_EQ(misc(2, 0.0f, 1), 1) << "boosted";
  EXPECT_TRUE(reaches(buck(2'900.0)));
  EXPECT_EQ(Step("baadc", 0, 0x10), static_cast<uint64_t>(buck(2'900.0)))
      << "read back through the expander";
  EXPECT_EQ(misc(2, 0.0f, 0), 1);
  EXPECT_TRUE(reaches(buck(2'400.0)));
  EXPECT_EQ(misc(1, 1'000.0f, 0), 0) << "below the buck's range";
  EXPECT_TRUE(Logged("PowerSupplyDrvT8Q: voltage set failed 1000.000000 mV\n"));

  // Board 174 has neither analogue trims nor a bias DAC, nor PMU conversions.
  EXPECT_EQ(misc(3, 0.0f, 1, 0), 0);
  EXPECT_TRUE(Logged("PowerSupplyDrvT8Q MiscOutputSet: 3 not supported\n"));
  EXPECT_EQ(misc(5, -19'750.0f, 0), 0);
  EXPECT_TRUE(Logged("PowerSupplyDrvT8Q MiscOutputSet: 5 not supported\n"));
  EXPECT_EQ(Step("baadc", 2, 0), 0xFFFFu);
  EXPECT_TRUE(
      Logged("PowerSupplyDrvT8Q ManualConversionRead: index 0x2/regOffset 0x0 not supported\n"));

  // A first word of -1 lists every connected GPIO of the board's table, and only that word.
  EXPECT_EQ(Step("bameas", 0), 0u);
  EXPECT_FALSE(Logged("T8Q_PP_CAM_VCM_PVDD_WIDE"));
  EXPECT_EQ(Step("bameas", 0xFFFF'FFFF), 1u);
  const struct {
    int index;
    const char* driver;
    int pin;
    const char* name;
  } rows[] = {{0, "GPIODrvISP", 0, "T8Q_CLK_ISP_TO_WIDE"},
              {3, "GPIODrvISP", 5, "T8Q_GPIO_ISP_TO_FCAM_SHDN"},
              {6, "GPIODrvISP", 16, "T8Q_GPIO_ISP_TO_WIDE_ADC_LDO_SEL"},
              {8, "GPIODrvYiv", 0, "T8Q_PP_CAM_VCM_PVDD_WIDE"}};
  for (const auto& row : rows) {
    char line[128];
    std::snprintf(line, sizeof line, "%02d: {%s.%02d %s}, %42s   ", row.index, row.driver, row.pin,
                  "alone ", row.name);
    EXPECT_TRUE(Logged(line)) << line;
  }
}

}  // namespace
