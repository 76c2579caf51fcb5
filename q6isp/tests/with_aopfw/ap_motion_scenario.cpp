// Motion from the real hub: the samples of a turn as the hub sent them and as the camera decoded
// them, the camera's counters, a ping that looks like a lost sample, the motion rate set and read
// over the link, and the link across the camera's suspend.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "q6isp/tests/with_aopfw/aop_fixture.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/host_metadata_lens.h"

namespace aop_test {
namespace {

using namespace q6isp::wire;

constexpr rig::Duration kRest = 2500ms, kTurn = 2s, kAfter = 500ms;
constexpr double kDegrees = 60, kRate = 30;

using rig::AngleBetween;
using rig::Microseconds;
using Packet = spu::camera_link::OISMotionPacket;

class Motion : public AopScenario {
 protected:
  /// START on the camera, so that its channel commands are served, and a property of the
  /// motion-capture filter on channel 0.
  void StartCamera() {
    ASSERT_EQ(peers.client().Call(CISP_CMD_START, StartStopCommand{}).status, Status::kDone);
  }
  Status SetProperty(uint32_t property, uint32_t value) {
    sCIspCmdChProperty command{};
    command.property = property;
    command.value = value;
    return peers.client().Channel(CISP_CMD_CH_PROPERTY_WRITE, 0, command).status;
  }
  uint32_t RateGet() {
    const auto answer = peers.client().Call(CISP_CMD_CH_MC_DATARATE_GET, WordCommand{});
    EXPECT_EQ(answer.status, Status::kDone);
    return answer.record.value;
  }

  /// The system started, the links placed and motion flowing, channel 0 streams with host-metadata
  /// section `section` while the handset turns 9 degrees about z at kRate, for `duration`; the
  /// frames delivered before the turn.
  size_t StreamThroughATurn(uint16_t section, rig::Duration duration) {
    StartSystem();
    PlaceLinks();
    AwaitMotion();
    StreamChannel0({section});
    peers.aop().world().Restart(board.now());
    peers.aop().world().Turn({0, 0, 1}, 9, kRate);
    const size_t before = frames->frames(0).size();
    board.RunFor(duration);
    return before;
  }
  /// The samples the hub sent, by their time stamp.
  std::map<uint64_t, Packet> SentSamples() const {
    std::map<uint64_t, Packet> sent;
    for (const SnoopedSample& sample : Samples()) sent[sample.packet.timestamp] = sample.packet;
    return sent;
  }
};

/// The hub's float in the host's fixed point with `bits` fraction bits, truncated.
int32_t Fixed(float value, int bits) {
  return static_cast<int32_t>(std::trunc(static_cast<double>(value) * std::exp2(bits)));
}

/// A sample of the host's is the one the hub sent at its time stamp (run under
/// ASSERT_NO_FATAL_FAILURE): decoded, its quaternions x 2^30 (w first, where the packet has it
/// last), gravity, acceleration and the bias-corrected rate x 2^16, the acceleration's valid flag,
/// and the bias quality x 2^16.
void ExpectSentByTheHub(const sCIspMotionDataSample& m, const std::map<uint64_t, Packet>& sent) {
  const auto found = sent.find(m.aopTimeStamp);
  ASSERT_NE(found, sent.end()) << "no sample of the hub's at " << m.aopTimeStamp;
  const Packet& packet = found->second;
  EXPECT_EQ(m.packType, 2u);
  for (int c = 0; c < 4; ++c) {
    const int from = (c + 3) % 4;
    EXPECT_EQ(m.attitude[c], Fixed(packet.attitude[from], 30)) << c;
    EXPECT_EQ(m.predictedAttitude[c], Fixed(packet.predicted[from], 30)) << c;
  }
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(m.gravity[c], Fixed(packet.gravity[c], 16)) << c;
    EXPECT_EQ(m.acceleration[c], Fixed(packet.acceleration[c], 16)) << c;
    EXPECT_EQ(m.rotation[c], Fixed(packet.rate[c], 16)) << c;
  }
  EXPECT_EQ(m.accelerationValid, packet.flags & 1u);
  EXPECT_EQ(m.bias, Fixed(packet.quality, 16)) << "the bias quality";
}

TEST_F(Motion, ATurnArrivesSampleBySampleAsTheHubSentIt) {
  StartCamera();
  ASSERT_EQ(SetProperty(2305, 2), Status::kDone) << "logFlag bit 1: print every sample";
  WatchBias();
  const rig::Time start = board.now();
  peers.aop().world().Restart(start);
  peers.aop().world().Rest(kRest).Turn({0, 0, 1}, kDegrees, kRate).Rest(kAfter);
  PlaceLinks();
  board.RunUntil([&] { return board.now() >= start + kRest + kTurn + kAfter; }, 10s, "the turn");

  const std::vector<SnoopedSample> samples = Samples();
  ASSERT_GT(samples.size(), 700u);
  EXPECT_GE(samples.front().packet.timestamp, FirstBiasRecord()) << "no sample before the bias";
  for (size_t i = 1; i < samples.size(); ++i) {
    EXPECT_EQ(uint16_t(samples[i].sequence - samples[i - 1].sequence), 1u) << i;
    EXPECT_EQ(samples[i].packet.timestamp - samples[i - 1].packet.timestamp, 5000u) << i;
  }
  const CaptureInfo info = Info();
  EXPECT_EQ(info.received, samples.size());
  EXPECT_EQ(info.skipped, 0u);
  EXPECT_EQ(info.errors, 0u);
  EXPECT_GE(info.min_interval, 4750);
  EXPECT_LE(info.max_interval, 5250);

  // Every sample as the camera decoded it: the hub's floats, widened.
  const std::string log = Log();
  const auto attitudes = rig::PrintedAttitudes(log, "Attitude");
  const auto predicted = rig::PrintedAttitudes(log, "Predicted");
  ASSERT_EQ(attitudes.size(), samples.size());
  ASSERT_EQ(predicted.size(), samples.size());
  for (size_t i = 0; i < samples.size(); ++i) {
    const rig::Attitude sent = rig::AttitudeOf(samples[i].packet);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(attitudes[i][c], sent[c], 5e-9) << i;
  }

  // From the last sample before the turn to the last one: the turn's 60 degrees.
  const uint64_t turn_start = Microseconds(start + kRest),
                 turn_end = Microseconds(start + kRest + kTurn);
  size_t before = 0;
  while (before + 1 < samples.size() && samples[before + 1].packet.timestamp < turn_start) ++before;
  const double turned = AngleBetween(attitudes[before], attitudes.back());
  const double truth =
      AngleBetween(peers.aop()
                       .world()
                       .At(rig::Time(std::chrono::microseconds(samples[before].packet.timestamp)))
                       .attitude,
                   peers.aop()
                       .world()
                       .At(rig::Time(std::chrono::microseconds(samples.back().packet.timestamp)))
                       .attitude);
  EXPECT_NEAR(truth, kDegrees, 0.01);
  EXPECT_NEAR(turned, kDegrees, 0.3);
  // In the turn the prediction leads by 30 degrees a second over 10 ms.
  for (size_t i = 0; i < samples.size(); ++i) {
    const uint64_t t = samples[i].packet.timestamp;
    if (t < turn_start + 200'000 || t > turn_end - 50'000) continue;
    EXPECT_NEAR(AngleBetween(attitudes[i], predicted[i]), 0.30, 0.05) << i;
  }

  // The hub's ping takes a number of the samples' sequence: the camera sees one lost.
  ASSERT_EQ(peers.Ping(Link::kMotion), 0u);
  board.RunFor(20ms);
  const CaptureInfo after = Info();
  EXPECT_EQ(after.skipped, 1u);
  EXPECT_EQ(after.errors, 1u);
  EXPECT_EQ(Occurrences("Lost one sample here\n"), 1u);
}

/// Channel 0 streams with the stabiliser's log on while the handset turns: every frame's host
/// metadata carries the motion samples that lens control took since the frame before, each the
/// hub's floats as fixed point (quaternions x 2^30, vectors and the bias quality x 2^16,
/// truncated), and together they are every sample that the hub sent meanwhile, once each and in
/// order.
TEST_F(Motion, EachFrameCarriesTheSamplesThatTheStabiliserTook) {
  size_t first_frame = 0;
  ASSERT_NO_FATAL_FAILURE(first_frame = StreamThroughATurn(q6isp::wire::kSectionOisLog, 400ms));

  const std::map<uint64_t, Packet> sent = SentSamples();
  std::vector<uint64_t> taken;
  const std::vector<rig::FrameHost::Frame>& delivered = frames->frames(0);
  ASSERT_GT(delivered.size(), first_frame + 30) << "about 120 frames a second";
  for (size_t f = first_frame; f < delivered.size(); ++f) {
    const auto bytes = frames->Section(delivered[f], q6isp::wire::kSectionOisLog);
    ASSERT_EQ(bytes.size(), sizeof(q6isp::wire::sOisLogSection)) << "frame " << f;
    const auto* log = reinterpret_cast<const q6isp::wire::sOisLogSection*>(bytes.data());
    EXPECT_EQ(log->version, 4u);
    ASSERT_LE(log->motionCount, q6isp::wire::kLensLogMotionSamples);
    for (size_t i = 0; i < log->motionCount; ++i) {
      const q6isp::wire::sCIspMotionDataSample& m = log->motion[i];
      SCOPED_TRACE(testing::Message() << "frame " << f << " sample " << i);
      ASSERT_NO_FATAL_FAILURE(ExpectSentByTheHub(m, sent));
      taken.push_back(m.aopTimeStamp);
    }
  }
  // Every sample between the first and the last taken, once, in order.
  ASSERT_GT(taken.size(), 60u);
  auto at = sent.find(taken.front());
  for (size_t i = 0; i < taken.size(); ++i, ++at) {
    ASSERT_NE(at, sent.end());
    ASSERT_EQ(taken[i], at->first) << "sample " << i << " missing or out of order";
  }
}

/// The capture filter's own motion section: with section 21 on, every frame's host metadata holds
/// the motion records that reached the filter while it held that frame, each the hub's floats as
/// the same fixed point, and no sample twice across frames.
TEST_F(Motion, TheCaptureFiltersMotionSectionHoldsTheHubsSamplesInFixedPoint) {
  size_t first_frame = 0;
  ASSERT_NO_FATAL_FAILURE(first_frame =
                              StreamThroughATurn(q6isp::wire::kSectionMotionSamples, 300ms));

  const std::map<uint64_t, Packet> sent = SentSamples();
  const std::vector<rig::FrameHost::Frame>& delivered = frames->frames(0);
  ASSERT_GT(delivered.size(), first_frame + 20);
  std::vector<uint64_t> taken;
  for (size_t f = first_frame; f < delivered.size(); ++f) {
    const auto bytes = frames->Section(delivered[f], q6isp::wire::kSectionMotionSamples);
    ASSERT_EQ(bytes.size(), sizeof(q6isp::wire::sCIspMetaDataSharedMotion)) << "frame " << f;
    const auto* section =
        reinterpret_cast<const q6isp::wire::sCIspMetaDataSharedMotion*>(bytes.data());
    EXPECT_EQ(section->version.get(), 1u);
    ASSERT_LE(section->count.get(), q6isp::wire::sCIspMetaDataSharedMotion::kMaxSamples);
    for (size_t i = 0; i < section->count.get(); ++i) {
      q6isp::wire::sCIspMotionDataSample m{};
      std::memcpy(&m, section->sample[i].bytes, sizeof m);
      SCOPED_TRACE(testing::Message() << "frame " << f << " sample " << i);
      ASSERT_NO_FATAL_FAILURE(ExpectSentByTheHub(m, sent));
      taken.push_back(m.aopTimeStamp);
    }
  }
  ASSERT_GT(taken.size(), 30u);
  EXPECT_TRUE(std::is_sorted(taken.begin(), taken.end()));
  EXPECT_EQ(std::adjacent_find(taken.begin(), taken.end()), taken.end()) << "a sample twice";
}

TEST_F(Motion, TheRateIsSetAndReadOverTheLinkWhileSamplesFlow) {
  PlaceLinks();
  AwaitMotion();
  board.RunFor(300ms);
  EXPECT_EQ(RateGet(), 5000u);
  EXPECT_EQ(peers.MotionInterval(), 5000u);
  const uint32_t errors = Info().errors;
  peers.snoop().Clear();

  WordCommand set{};
  set.value = 2500;
  ASSERT_EQ(peers.client().Call(CISP_CMD_CH_MC_DATARATE_SET, set).status, Status::kDone);
  // The request and its reply, matched by sequence.
  const auto requests = peers.Messages(Link::kMotion, PeerBoard::kToHub);
  ASSERT_EQ(requests.size(), 1u);
  const rig::hub::Message& request = requests[0].second;
  EXPECT_EQ(request.type, link::type::kMotionRateSet);
  EXPECT_EQ(request.report_class, spu::ReportClass::kRequest);
  ASSERT_EQ(request.payload.size(), 12u);
  EXPECT_EQ(base::Load<uint32_t>(request.payload, 0).value(), 0u);
  EXPECT_EQ(base::Load<uint32_t>(request.payload, 4).value(), 213u);
  EXPECT_EQ(base::Load<uint32_t>(request.payload, 8).value(), 2500u);
  const auto replies = peers.Messages(Link::kMotion, PeerBoard::kToCamera);
  const auto reply = std::ranges::find_if(
      replies, [](const auto& m) { return m.second.type == link::type::kMotionRateSetReply; });
  ASSERT_NE(reply, replies.end());
  EXPECT_EQ(reply->second.sequence, request.sequence);
  EXPECT_EQ(base::Load<int32_t>(reply->second.payload, 0).value(), 0);

  board.RunFor(300ms);
  EXPECT_EQ(RateGet(), 2500u);
  EXPECT_EQ(peers.MotionInterval(), 2500u);
  const std::vector<SnoopedSample> samples = Samples();
  size_t apart = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    if (samples[i].at < reply->first + 20ms) continue;
    EXPECT_EQ(samples[i].packet.timestamp - samples[i - 1].packet.timestamp, 2500u) << i;
    ++apart;
  }
  EXPECT_GT(apart, 100u);
  const CaptureInfo info = Info();
  EXPECT_EQ(info.errors, errors);
  EXPECT_EQ(info.skipped, 0u);
}

TEST_F(Motion, AfterASuspendTheLinkIsPlacedAgainAndSamplesResume) {
  PlaceLinks();
  AwaitMotion();
  board.RunFor(300ms);
  const CaptureInfo before = Info();
  ASSERT_GT(before.received, 0u);
  ASSERT_EQ(peers.client().Call(CISP_CMD_SUSPEND).status, Status::kDone);
  peers.camera().PowerOffWhenStopped();
  const size_t sent_before = Samples().size();
  board.RunFor(1s);
  // The camera's rings are gone and ring A fills: the hub loses what does not fit and goes on.
  const std::vector<SnoopedSample> held = Samples();
  EXPECT_LT(held.size() - sent_before, 100u);
  EXPECT_TRUE(board.LogContains("enqueueReport: queue is full"));

  peers.camera().Resume();
  peers.snoop().Clear();
  const rig::Time placed = board.now();
  for (const Link link : {Link::kMotion, Link::kControl, Link::kFaceDepth})
    ASSERT_EQ(peers.SetCameraEndpoint(link), 0u);
  board.RunFor(50ms);
  const std::vector<SnoopedSample> resumed = Samples();
  ASSERT_FALSE(resumed.empty());
  EXPECT_LE(resumed.front().at - placed, 10ms);
  // The hub numbered on through what it lost.
  EXPECT_GT(uint16_t(resumed.front().sequence - held.back().sequence), 100u);
  const CaptureInfo after = Info();
  // What ring A held was discarded: a stale sample before the fresh ones would show as a gap.
  EXPECT_EQ(after.skipped, before.skipped);
  EXPECT_EQ(after.errors, 0u);
  EXPECT_GE(after.received - before.received, resumed.size());
}

}  // namespace
}  // namespace aop_test
