#include "q6isp/tests/with_aopfw/aop_fixture.h"

namespace aop_test {
namespace {

/// The motion service on the hub's "tza" endpoint, and its command that asks for a report.
constexpr uint32_t kMotionService = 0x10000017;
constexpr uint16_t kReportCommand = 32;
/// Report 29: the gyro-bias record was made; its time at payload offset 16.
constexpr std::byte kBiasReport{29};
constexpr uint16_t kMotionReportType = 196;

}  // namespace

void AopScenario::SetUp() { peers.Boot(); }

void AopScenario::PlaceLinks() {
  const PeerBoard::Placement placed = peers.PlaceLinks();
  for (unsigned k = 0; k < PeerBoard::kLinks; ++k) {
    ASSERT_EQ(placed.rings[k], 0u) << "property 211 on link " << k;
    ASSERT_EQ(placed.endpoints[k], 0u) << "0x4603 for endpoint " << k;
    ASSERT_EQ(placed.streaming[k], 0u) << "property 208 on link " << k;
  }
  ASSERT_EQ(placed.fusion, 0u) << "property 212";
}

void AopScenario::AwaitMotion() {
  board.RunUntil([&] { return !Samples().empty(); }, 3s, "the hub's first motion sample");
}

CaptureInfo AopScenario::Info() {
  CaptureInfo info = rig::ReadCaptureInfo(debug);
  EXPECT_TRUE(info.complete) << info.text;
  return info;
}

std::vector<SnoopedSample> AopScenario::Samples() const { return rig::SnoopedSamples(peers); }

std::string AopScenario::Log() { return peers.camera().host().log().text(); }

size_t AopScenario::Occurrences(std::string_view text) {
  const std::string log = Log();
  size_t count = 0;
  for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
  return count;
}

void AopScenario::WatchBias() {
  (void)peers.hub().TakeReports("tza");
  ASSERT_EQ(
      peers.hub()
          .Call("tza", kMotionService, kReportCommand, std::vector{std::byte{21}, std::byte{1}})
          .status,
      0u);
}

uint64_t AopScenario::FirstBiasRecord() {
  for (const rig::AopHost::Report& report : peers.hub().TakeReports("tza")) {
    if (report.type == kMotionReportType && report.payload.size() == 32 &&
        report.payload[0] == kBiasReport)
      return base::Load<uint64_t>(report.payload, 16).value();
  }
  return ~uint64_t{0};
}

}  // namespace aop_test
