// The touch wake service through the host's endpoint 21, with the touch controller model at the
// far end of the serial line: state frames with their acknowledgement and retries, the proximity
// bit from the proximity service, taps, and frames that do not check.
#include <algorithm>
#include <bit>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/analytics.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/status.h"
#include "zizov/wire/touch.h"

namespace rig {
namespace {

namespace property = spu::touch::property;
constexpr uint32_t kTouchKey = 0x10000020;  // Row 32.
constexpr uint32_t kProxKey = 0x1000001E;

class TouchScenario : public HubScenario {
 protected:
  uint32_t SetTouch(uint32_t key, std::vector<uint8_t> value) {
    return hub().SetProperty("ttw", kTouchKey, key, std::as_bytes(std::span(value))).status;
  }
  uint32_t WriteProx(std::vector<uint8_t> bytes) {
    return hub()
        .Call("prox", kProxKey, spu::opcode::kSetReport, std::as_bytes(std::span(bytes)))
        .status;
  }
  size_t Count(uint8_t byte) {
    const auto& bytes = aop.touch().received();
    return static_cast<size_t>(std::ranges::count(bytes, byte));
  }
  /// Touch reports with this id.
  std::vector<std::vector<std::byte>> Touches(uint8_t id) {
    std::vector<std::vector<std::byte>> found;
    for (const AopHost::Report& r : hub().TakeReports("ttw")) {
      if (!r.payload.empty() && r.payload[0] == std::byte{id}) found.push_back(r.payload);
    }
    return found;
  }
};

TEST_F(TouchScenario, ProximityReachesTheControllerAndTapsReachTheHost) {
  ASSERT_EQ(SetTouch(property::kAutomaticSend, {1}), spu::kOk);
  board.RunFor(50ms);
  EXPECT_EQ(aop.touch().received(), std::vector<uint8_t>{0x40});  // Sent once: acknowledged.
  ASSERT_EQ(WriteProx({spu::proximity::report::kMode, 3}), spu::kOk);
  board.RunFor(1s);
  aop.proximity().set_target(30, 3000);
  board.RunFor(5 * 16'667us);
  const auto near = hub().TakeReports("prox");
  ASSERT_FALSE(near.empty());
  const auto state = base::Load<spu::proximity::StateReport>(near.back().payload);
  ASSERT_TRUE(state);
  EXPECT_EQ(state->state.get(), 1);
  EXPECT_NEAR(state->distance.get(), 30, 2);
  board.RunFor(20ms);
  EXPECT_EQ(Count(0x46), 1u);
  aop.proximity().set_target(std::nullopt);
  board.RunFor(500ms);
  EXPECT_EQ(Count(0x45), 1u);
  EXPECT_EQ(aop.touch().received().back(), 0x45);

  hub().TakeReports("ttw");
  aop.touch().Tap(10'000, 20'000);
  board.RunFor(20ms);
  EXPECT_EQ(aop.touch().received().back(), spu::touch::frame::kAcknowledge);
  const auto taps = Touches(spu::touch::report::kTap);
  ASSERT_EQ(taps.size(), 2u);
  // State 1 then 0, x as sent, y counted from the other edge: 0x8000 - 20,000.
  EXPECT_EQ(taps[0], (std::vector<std::byte>{std::byte{0x90}, std::byte{1}, std::byte{0x10},
                                             std::byte{0x27}, std::byte{0xE0}, std::byte{0x31}}));
  EXPECT_EQ(taps[1][1], std::byte{0});
}

TEST_F(TouchScenario, AnUnacknowledgedFrameIsSentThreeTimes) {
  aop.touch().DropNext(3);
  ASSERT_EQ(SetTouch(property::kAutomaticSend, {1}), spu::kOk);
  board.RunFor(100ms);
  EXPECT_EQ(Count(0x40), 3u);
  // The next change is acknowledged at once.
  ASSERT_EQ(SetTouch(property::kOrientation, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
            spu::kOk);
  board.RunFor(100ms);
  EXPECT_EQ(Count(spu::touch::frame::WithParity(0x40 | 0x08 | 0x20)), 1u);
  const auto orientation = Touches(spu::touch::report::kOrientation);
  ASSERT_EQ(orientation.size(), 1u);
  EXPECT_EQ(orientation[0][1], std::byte{1});
}

TEST_F(TouchScenario, FramesThatDoNotCheckAreDropped) {
  struct Case {
    std::vector<uint8_t> bytes;
    size_t taps;
  } cases[] = {
      {{0x83, 0x10, 0x27, 0x20, 0x4E, 0x00}, 0},  // The sum is not 0.
      {{0x82, 0x10, 0x27, 0x20, 0x4E, 0xD9}, 0},  // Even parity.
      {{0x83, 0x10, 0x27, 0x20, 0x4E, 0xD8}, 2},  // A tap at (10,000, 20,000).
  };
  for (const Case& c : cases) {
    hub().TakeReports("ttw");
    aop.touch().SendFrame(c.bytes);
    board.RunFor(20ms);
    EXPECT_EQ(Touches(spu::touch::report::kTap).size(), c.taps) << int(c.bytes.back());
  }
}

/// A six-byte event frame: header with odd parity, two coordinates, and the check byte that makes
/// all six sum to 0 modulo 256.
std::vector<uint8_t> EventFrame(uint8_t header, uint16_t first, uint16_t second) {
  if (std::popcount(header) % 2 == 0) header ^= 1;
  std::vector<uint8_t> bytes{header, uint8_t(first), uint8_t(first >> 8), uint8_t(second),
                             uint8_t(second >> 8)};
  unsigned sum = 0;
  for (const uint8_t b : bytes) sum += b;
  bytes.push_back(uint8_t(256 - sum % 256));
  return bytes;
}

// The controller's one-byte status frames: only an acknowledgement with bit 2 asks for the held
// values again, and a frame of even parity is dropped however its bits read.
TEST_F(TouchScenario, StatusFramesAskForTheStateAgain) {
  ASSERT_EQ(SetTouch(property::kAutomaticSend, {1}), spu::kOk);
  ASSERT_EQ(SetTouch(property::kOrientation, {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
            spu::kOk);
  board.RunFor(50ms);
  ASSERT_EQ(Touches(spu::touch::report::kOrientation).size(), 1u);
  const uint8_t state = spu::touch::frame::WithParity(0x40 | 0x08 | 0x20);
  const size_t sent = Count(state);
  struct Case {
    uint8_t status;
    size_t resent;
  } cases[] = {
      {0x04, 0},  // Bit 2 without the acknowledgement.
      {0x03, 0},  // Even parity.
      {0x0B, 0},  // An acknowledgement alone.
      {0x07, 1},  // Acknowledgement and resend.
  };
  for (const Case& c : cases) {
    const size_t before = Count(state);
    aop.touch().SendFrame({c.status});
    board.RunFor(50ms);
    const auto orientation = Touches(spu::touch::report::kOrientation);
    EXPECT_EQ(orientation.size(), c.resent) << int(c.status);
    if (!orientation.empty()) EXPECT_EQ(orientation[0][1], std::byte{1});
    EXPECT_EQ(Count(state), before + c.resent) << int(c.status);
  }
  EXPECT_EQ(Count(state), sent + 1);
}

// Second-touch frames reach the host as 0x91 pairs only while property 208 is on.
TEST_F(TouchScenario, SecondTouchesFollowTheirProperty) {
  const std::vector<uint8_t> frame = EventFrame(0x84, 1'000, 0x2000);
  hub().TakeReports("ttw");
  aop.touch().SendFrame(frame);
  board.RunFor(20ms);
  EXPECT_TRUE(Touches(0x91).empty());
  EXPECT_EQ(aop.touch().received().back(), spu::touch::frame::kAcknowledge);
  ASSERT_EQ(SetTouch(property::kSecondTouch, {1}), spu::kOk);
  aop.touch().SendFrame(frame);
  board.RunFor(20ms);
  const auto touches = Touches(0x91);
  ASSERT_EQ(touches.size(), 2u);
  // x = 1,000; y = 0x8000 - 0x2000 = 0x6000.
  EXPECT_EQ(touches[0],
            (std::vector<std::byte>{std::byte{0x91}, std::byte{1}, std::byte{0xE8}, std::byte{0x03},
                                    std::byte{0x00}, std::byte{0x60}}));
  EXPECT_EQ(touches[1][1], std::byte{0});
}

// Each tap is counted by the region of the plane that it falls in (y counted from the far edge),
// as analytics of the service's own chain.
TEST_F(TouchScenario, TapsAreCountedByRegion) {
  ASSERT_EQ(hub().Call("ttw", kTouchKey, spu::analytics::kEnable).status, spu::kOk);
  struct Case {
    uint16_t x, y;
    uint32_t region;
  } cases[] = {{10'000, 2'000, 1}, {30'000, 29'000, 11}, {25'000, 29'000, 11}, {25'000, 20'000, 6},
               {2'000, 10'000, 3}, {15'000, 29'500, 9},  {15'000, 31'000, 10}};
  for (const Case& c : cases) {
    hub().TakeReports("ttw");
    aop.touch().Tap(c.x, static_cast<uint16_t>(0x8000 - c.y));
    board.RunFor(20ms);
    std::vector<uint32_t> regions;
    for (const AopHost::Report& r : hub().TakeReports("ttw")) {
      if (r.type != spu::report_type::kAnalytics) continue;
      const auto record = base::Load<spu::analytics::Record>(r.payload);
      ASSERT_TRUE(record);
      EXPECT_EQ(record->key, 56);
      regions.push_back(record->value.get() / 65'536);
    }
    EXPECT_EQ(regions, std::vector<uint32_t>{c.region}) << c.x << "," << c.y;
  }
}

TEST_F(TouchScenario, PropertiesCheckTheirLengths) {
  EXPECT_EQ(SetTouch(property::kSecondTouch, {1, 0}), spu::kBadArgument);
  EXPECT_EQ(SetTouch(property::kOrientation, {1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}),
            spu::kUnsupported);
  ASSERT_EQ(SetTouch(property::kStatusEvent, {0}), spu::kOk);
  board.RunFor(1ms);
  EXPECT_EQ(Touches(spu::touch::report::kStatus).size(), 1u);
  const AopHost::Reply descriptor = hub().Call("ttw", kTouchKey, spu::opcode::kGetReportDescriptor);
  ASSERT_EQ(descriptor.status, spu::kOk);
  EXPECT_EQ(descriptor.payload.size(), 174u);
}

// Taps in a row carry the port's small receive ring past its end, more than once: none is lost.
TEST_F(TouchScenario, EveryTapOfARunArrives) {
  for (int i = 0; i < 12; ++i) {
    hub().TakeReports("ttw");
    aop.touch().Tap(1'000, static_cast<uint16_t>(1'000 + i));
    board.RunFor(20ms);
    const auto taps = Touches(spu::touch::report::kTap);
    ASSERT_EQ(taps.size(), 2u) << i;
    EXPECT_EQ(base::Load<uint16_t>(taps[0], 4).value_or(0), 0x8000 - 1'000 - i) << i;
  }
  EXPECT_EQ(Count(spu::touch::frame::kAcknowledge), 12u);
}

}  // namespace
}  // namespace rig
