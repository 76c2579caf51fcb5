// The links placed in the host's order, and the hub's pings answered by the camera at board time.
#include <cstring>

#include "q6isp/tests/with_aopfw/aop_fixture.h"

namespace aop_test {
namespace {

using Links = AopScenario;

TEST_F(Links, PlacedInTheHostsOrderAndEveryPingAnsweredAtBoardTime) {
  PlaceLinks();
  EXPECT_EQ(Occurrences("VUZ: Endpoint Config\n"), 3u);
  for (const Link link : {Link::kMotion, Link::kControl, Link::kFaceDepth}) {
    const std::byte data[] = {std::byte{'p'}, std::byte{'i'}, std::byte{'n'}, std::byte{'g'}};
    ASSERT_EQ(peers.Ping(link, data), 0u);
    board.RunFor(5ms);
    const auto record = peers.PingRecord(link);
    ASSERT_TRUE(record.has_value()) << "link " << PeerBoard::Index(link);
    // The camera's reply, as the snoop saw it on ring B.
    const auto replies = peers.Messages(link, PeerBoard::kToHub);
    ASSERT_EQ(replies.size(), 1u);
    const rig::hub::Message& reply = replies[0].second;
    const auto requests = peers.Messages(link, PeerBoard::kToCamera);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(reply.type, link::type::kPingReply);
    EXPECT_EQ(reply.report_class, spu::ReportClass::kReply);
    EXPECT_EQ(reply.payload.size(), requests[0].second.payload.size());
    // The camera's time in µs of the board's counter, within 1 ms after the hub sent the ping:
    // by the hub's own record, and by the board time at which the snoop saw the ping published.
    const auto published = static_cast<uint64_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(requests[0].first).count());
    EXPECT_GE(record->camera_time, record->sent);
    EXPECT_LE(record->camera_time, record->sent + 1000);
    EXPECT_GE(record->camera_time, published);
    EXPECT_LE(record->camera_time, published + 1000);
    peers.snoop().Clear();
  }
}

/// What the lens-motion scenarios' modelled hub was held to, now held against the real one: both
/// rings of a link laid out by the hub (data size = size - 192, version 7 << 16 | 6), its samples
/// one 192-byte record each with its tag and the motion link's key, and the camera's records on
/// each link with that link's key in word 2.
TEST_F(Links, TheHubLaysOutTheRingsAndEachSideWritesWithTheLinksKey) {
  PlaceLinks();
  for (const Link link : {Link::kMotion, Link::kControl, Link::kFaceDepth}) {
    const PeerBoard::LinkPlace& place = peers.place(link);
    for (const uint32_t ring : {place.ring_a, place.ring_b}) {
      EXPECT_EQ(peers.memory().Read<uint32_t>(ring), place.size - 192);
      EXPECT_EQ(peers.memory().Read<uint32_t>(ring + 4), 7u << 16 | 6);
    }
  }
  AwaitMotion();
  const auto samples = peers.snoop().RecordsOf(peers.ring(Link::kMotion, PeerBoard::kToCamera));
  ASSERT_FALSE(samples.empty());
  EXPECT_EQ(samples[0]->format, 7);
  EXPECT_EQ(samples[0]->word0, 0x2050'4F41u) << "the hub's tag";
  EXPECT_EQ(samples[0]->word2, link::key::kMotion);
  EXPECT_EQ(samples[0]->payload.size(), 40u + sizeof(link::OISMotionPacket));
  EXPECT_EQ(peers.snoop().errors(), 0u);

  constexpr std::pair<Link, uint32_t> kKeys[] = {{Link::kMotion, link::key::kMotion},
                                                 {Link::kControl, link::key::kControl},
                                                 {Link::kFaceDepth, link::key::kHalvex}};
  for (const auto& [link, key] : kKeys) {
    ASSERT_EQ(peers.Ping(link), 0u);
    board.RunFor(2ms);
    const auto replies = peers.snoop().RecordsOf(peers.ring(link, PeerBoard::kToHub));
    ASSERT_EQ(replies.size(), 1u) << PeerBoard::Index(link);
    EXPECT_EQ(replies[0]->word2, key) << PeerBoard::Index(link);
    EXPECT_EQ(peers.hub_rings(link), 1u) << "the camera rang the hub once";
  }
}

}  // namespace
}  // namespace aop_test
