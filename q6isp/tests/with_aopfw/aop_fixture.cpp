/*
 * Shared set-up and readings for the scenarios that run the camera against the real hub. SetUp
 * boots the peer board; the scenarios then place the links, start the camera, wait for motion and
 * stream channel 0 in the order each one needs. The readings come from the debug agent, the ring
 * snoop, the camera's log and the hub's reports, so they reflect the board's state at the moment
 * of the call.
 */
#include "q6isp/tests/with_aopfw/aop_fixture.h"

#include "q6isp/wire/buffer_pool_commands.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"
#include "q6isp/wire/stream_commands.h"

namespace aop_test {
namespace {

using namespace q6isp::wire;

/// The motion service on the hub's "tza" endpoint, and its command that asks for a report.
constexpr uint32_t kMotionService = 0x10000017;
constexpr uint16_t kReportCommand = 32;
/// Report 29: the gyro-bias record was made; its time at payload offset 16.
constexpr std::byte kBiasReport{29};
constexpr uint16_t kMotionReportType = 196;

}  // namespace

/// The data source that the multi-scale back end's one-time set-up starts.
constexpr unsigned kMsBESetupSource = 27;

void AopScenario::SetUp() {
  // The multi-scale back end takes its set-up at once.
  peers.camera().configuration().OnGo(kMsBESetupSource,
                                      [](const rig::camera::ConfigurationBlock::LatchedGo&) {});
  // Boot comes after the handler is registered, so a set-up begun during boot already finds it.
  peers.Boot();
}

// A failed ASSERT leaves only this helper, not the calling test; a caller that must stop wraps the
// call in ASSERT_NO_FATAL_FAILURE.
void AopScenario::StartSystem() {
  ASSERT_EQ(peers.client().Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1}).status,
            Status::kDone);
  ASSERT_EQ(peers.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
}

void AopScenario::StreamChannel0(std::initializer_list<uint16_t> sections) {
  using Kind = rig::FrameHost::Kind;
  constexpr uint32_t kChannel = 0;
  const uint32_t word = rig::CameraClient::ChannelWord(kChannel);
  rig::CameraClient& client = peers.client();
  // A second call replaces the frame host, and with it the frames collected so far.
  frames.emplace(peers.camera().host());
  ASSERT_EQ(client.Channel(CISP_CMD_CH_CAMERA_CONFIG_SELECT, word, sCIspCmdChValue32{}).status,
            Status::kDone);
  for (const uint16_t section : sections) {
    sCIspCmdChMetaDataEnable enable{};
    enable.field = section;
    enable.on = 1;
    ASSERT_EQ(client.Channel(CISP_CMD_CH_META_DATA_ENABLE, word, enable).status, Status::kDone)
        << "section " << section;
  }
  // Read after the sections are enabled, because they change the metadata size reported here. The
  // count goes in as the room for entries and comes back as the number reported.
  sCIspCmdChBufferPoolInfoGet report{};
  report.count = sCIspCmdChBufferPoolInfoGet::kMaxEntries;
  const auto got = client.Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_GET, word, report)
                       .As<sCIspCmdChBufferPoolInfoGet>();
  for (const Kind kind : {Kind::kMetadata, Kind::kRaw}) {
    const uint32_t pool = rig::FrameHost::HostPool(kChannel, kind);
    // Zero marks a pool that the report doesn't list, which the assertion after the search
    // catches.
    uint32_t bytes = 0;
    for (uint32_t i = 0; i < got.count && i < sCIspCmdChBufferPoolInfoGet::kMaxEntries; ++i) {
      if (got.entries[i].index == pool) bytes = got.entries[i].size;
    }
    ASSERT_NE(bytes, 0u) << "no pool of kind " << uint32_t(kind);
    if (kind == Kind::kMetadata && sections.size() != 0) {
      sCIspCmdChBufferPoolInfoSet set{};
      set.slot = static_cast<uint16_t>(pool);
      set.planeCount = 1;
      set.planes[0].size = bytes;
      set.planes[0].stride = bytes;
      ASSERT_EQ(client.Channel(CISP_CMD_CH_BUFFER_POOL_CONFIG_SET, word, set).status,
                Status::kDone);
    }
    frames->Lend(kChannel, kind, bytes);
  }
  // Both pools have been lent their buffers by now, and the channel starts before its exposure and
  // white balance loops.
  for (const uint16_t id : {CISP_CMD_CH_START, CISP_CMD_CH_AE_START, CISP_CMD_CH_AWB_START})
    ASSERT_EQ(client.Channel(id, word).status, Status::kDone) << id;
}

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
  // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns a
  // value.
  EXPECT_TRUE(info.complete) << info.text;
  return info;
}

std::vector<SnoopedSample> AopScenario::Samples() const { return rig::SnoopedSamples(peers); }

std::string AopScenario::Log() { return peers.camera().host().log().text(); }

size_t AopScenario::Occurrences(std::string_view text) {
  const std::string log = Log();
  size_t count = 0;
  // Stepping by one character counts overlapping matches: "aa" occurs twice in "aaa".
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
    // The size is tested before the first byte is read, and 32 bytes also cover the eight-byte
    // time at offsets 16 to 23.
    if (report.type == kMotionReportType && report.payload.size() == 32 &&
        report.payload[0] == kBiasReport)
      return base::Load<uint64_t>(report.payload, 16).value();
  }
  // The largest value makes a check that samples are no older than the record fail when no record
  // came.
  return ~uint64_t{0};
}

}  // namespace aop_test
