// Requests that devices raise themselves: the host registers a line, the requester writes the
// published request register and rings the published doorbell. Real-time bandwidth lifts DCS past
// the host's ceiling; a clock between two level clocks dithers the clock domain.
#include "k4417pmp/pmp/perf_manager/tests/fixture.h"

namespace pmp_test {
namespace {

namespace desc = wp::PmDescription;

struct Doorbell {
  std::string name;
  uint32_t kind;
  uint64_t request_register;
  uint64_t page;
  uint32_t bit;
};

class DeviceRequests : public PerfScenario {
 protected:
  Doorbell DoorbellAt(uint32_t i) {
    const uint64_t entry =
        pw::region::kPerformanceManager + desc::kDoorbells + desc::kDoorbellStride * i;
    return {.name = RegionText(entry, desc::kDoorbellNameSize),
            .kind = Region32(entry + desc::kDoorbellKind),
            .request_register = Region32(entry + desc::kDoorbellRegister) |
                                uint64_t{Region32(entry + desc::kDoorbellRegister + 4)} << 32,
            .page = Region32(entry + desc::kDoorbellPage) |
                    uint64_t{Region32(entry + desc::kDoorbellPage + 4)} << 32,
            .bit = Region32(entry + desc::kDoorbellBit)};
  }

  /// What the requester does: the value into its register, then its bit into the trigger page.
  void Ring(const Doorbell& doorbell, uint32_t value) {
    board.bus().Write32(doorbell.request_register, value);
    board.bus().Write32(doorbell.page, doorbell.bit);
  }

  uint64_t Histogram(const char* group, const char* name, std::vector<uint64_t>& counts) {
    const rig::Report report = pmp.host().reports().Refresh();
    uint64_t total = 0;
    counts.clear();
    for (const rig::ReportChannel::Value& bucket : report[group, name].values) {
      counts.push_back(bucket.value & ((uint64_t{1} << 36) - 1));
      total += counts.back();
    }
    return total;
  }
};

TEST_F(DeviceRequests, RealTimeBandwidthLiftsDcsPastTheCeilingAndCountsItsDelayOnce) {
  levels.SetStepTime(60us);
  Start();
  SetMode(1);
  EXPECT_EQ(Call(0x0020610000000002), 0x0020710000000002u) << "DCS ceiling 0";
  EXPECT_EQ(Call(0x0020A00000820028), 0x0020B00000820028u);
  const Doorbell doorbell = DoorbellAt(0);
  EXPECT_EQ(doorbell.name, "ISP");
  EXPECT_EQ(doorbell.kind, 1u);
  EXPECT_EQ(doorbell.page, 0x2'3BC1'C000u + 5 * 0x4000) << "line 40";
  EXPECT_EQ(doorbell.bit, 1u << 0);
  EXPECT_EQ(board.bus().Read32(doorbell.request_register), 0u) << "cleared at registration";

  Ring(doorbell, 9000);  // read bandwidth 9000: at least the second threshold
  const rig::Time rung = board.now();
  AwaitLevel(kDcs, 2);
  const rig::Duration reached = board.now() - rung;
  EXPECT_EQ(CodesOf(kDcs), (std::vector<uint32_t>{4, 5, 6}));
  board.RunFor(1ms);
  EXPECT_EQ(Level(kDcs), 2u) << "the real-time slot is exempt from the ceiling";

  std::vector<uint64_t> counts;
  EXPECT_EQ(Histogram("BW Req. Delay", "RT", counts), 1u);
  // Two model steps of 60 µs, plus the firmware's own latency: the 100-150 µs bucket.
  ASSERT_GT(counts.size(), 2u);
  EXPECT_EQ(counts[2], 1u) << "reached after " << rig::InSeconds(reached) * 1e6 << " us";

  Ring(doorbell, 0);
  AwaitLevel(kDcs, 0);
  EXPECT_EQ(Histogram("BW Req. Delay", "RT", counts), 2u) << "the release is answered at once";
  EXPECT_EQ(counts[0], 1u);
}

TEST_F(DeviceRequests, RealTimeRegistrationRefusesLinesThatServeAlready) {
  Start();
  SetMode(1);
  EXPECT_EQ(Call(0x0020A00000820028), 0x0020B00000820028u);
  // The same line again, GPU's state line, a line beyond a byte, a device without the right.
  for (const uint64_t request :
       {0x0020A00000820028ull, 0x0020A00000820030ull, 0x0020A00000820180ull, 0x0020A0000081002Aull})
    EXPECT_EQ(Call(request), (request & ~0xFFFFFFFFull) + (uint64_t{1} << 44))
        << std::hex << request;
  EXPECT_EQ(Call(0x0020A00000820029), 0x0020B00000820029u) << "the second slot";
  EXPECT_EQ(Call(0x0020A0000082002A), 0x0020B00000000000u) << "no third slot";
}

TEST_F(DeviceRequests, ClockBetweenTwoLevelClocksDithersTheClockDomain) {
  levels.SetStepTime(4us);
  Start();
  SetMode(1);
  EXPECT_EQ(Call(0x0020C00000830029), 0x0020D00000830029u);
  const Doorbell doorbell = DoorbellAt(0);
  EXPECT_EQ(doorbell.name, "VENC");
  EXPECT_EQ(doorbell.kind, 2u);
  Ring(doorbell, 2000u << 16 | 400);  // 400 MHz, period 2000 µs
  board.RunFor(5ms);
  // VENC's clocks are 360, 533 and 712 MHz: 400 lies (400 - 360) / 173 of the way to level 1.
  const rig::Time from = board.now();
  constexpr int kPeriods = 20;
  board.RunFor(kPeriods * 2ms);
  const rig::Time to = board.now();
  for (int p = 0; p < kPeriods; ++p) {
    const rig::Time start = from + p * 2ms;
    const double high = rig::InSeconds(levels.TimeAt(kCendro, 3, start, start + 2ms)) * 1e6;
    const double low = rig::InSeconds(levels.TimeAt(kCendro, 2, start, start + 2ms)) * 1e6;
    EXPECT_NEAR(high, 462, 5) << "period " << p;
    EXPECT_NEAR(high + low, 2000, 0.001);
  }
  const double seconds = rig::InSeconds(to - from);
  const double mean = (533 * rig::InSeconds(levels.TimeAt(kCendro, 3, from, to)) +
                       360 * rig::InSeconds(levels.TimeAt(kCendro, 2, from, to))) /
                      seconds;
  EXPECT_NEAR(mean, 400, 1);
  EXPECT_EQ(levels.TimeAt(kCendro, 4, from, to), rig::Duration{});

  // A clock at a level's own clock holds that level and stops the dither.
  Ring(doorbell, 2000u << 16 | 533);
  board.RunFor(1ms);
  const rig::Time steady = board.now();
  board.RunFor(10ms);
  EXPECT_EQ(levels.TimeAt(kCendro, 3, steady, board.now()), board.now() - steady);
}

TEST_F(DeviceRequests, ClockRegistrationIgnoresLinesPastAByteAndLinesThatServeAlready) {
  Start();
  SetMode(1);
  EXPECT_EQ(Call(0x0020C00000990029), 0x0020D00000000000u) << "no device has host id 0x99";
  EXPECT_EQ(Call(0x0020C00000830029), 0x0020D00000830029u);
  // Past 127, a line that a byte would keep as 0x80, below 32, the GPU's state line, the energy
  // hub's doorbell line, VENC's clock line; then a second clock line for VENC.
  for (const uint64_t request :
       {0x0020C00000820080ull, 0x0020C00000820180ull, 0x0020C0000082001Full, 0x0020C00000820030ull,
        0x0020C00000820040ull, 0x0020C00000820029ull, 0x0020C0000083002Aull}) {
    Send(request);
    board.RunFor(500us);
    EXPECT_FALSE(pmp.pmp().TryReceive().has_value()) << std::hex << request;
  }
  EXPECT_EQ(Call(0x0020C0000082002B), 0x0020D0000082002Bu);
  EXPECT_EQ(DoorbellAt(0).name, "VENC");
  EXPECT_EQ(DoorbellAt(1).name, "ISP");
  EXPECT_EQ(DoorbellAt(2).name, "") << "the refused lines published nothing";

  // VENC's line still raises VENC's clock domain.
  Ring(DoorbellAt(0), 712);
  AwaitLevel(kCendro, 2);
  EXPECT_EQ(Level(kSoc), 0u);
}

TEST_F(DeviceRequests, ClockRequestOfADeviceWithoutLevelClocksEndsAtOnce) {
  Start();
  SetMode(1);
  pmp.host().trace().Start();
  EXPECT_EQ(Call(0x0020C0000081002C), 0x0020D0000081002Cu) << "the GPU, which has no clocks";
  EXPECT_EQ(Call(0x0020C0000083002D), 0x0020D0000083002Du) << "VENC";
  pmp.host().trace().Drain();
  pmp.host().trace().ForgetRecords();
  Ring(DoorbellAt(0), 533);
  board.RunFor(1ms);
  EXPECT_EQ(pmp.host().trace().Drain(0x86020008).size(), 1u);
  EXPECT_TRUE(pmp.host().trace().Drain(0x86020009).empty()) << "the request stops at its start";
  EXPECT_EQ(Level(kSoc), 0u);

  Ring(DoorbellAt(1), 533);
  AwaitLevel(kCendro, 1);
  board.RunFor(1ms);
  EXPECT_EQ(pmp.host().trace().Drain(0x86020008).size(), 2u);
  EXPECT_EQ(pmp.host().trace().Drain(0x86020009).size(), 1u) << "VENC's request runs through";
}

}  // namespace
}  // namespace pmp_test
