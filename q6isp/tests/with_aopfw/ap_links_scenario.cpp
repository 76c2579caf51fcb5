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

}  // namespace
}  // namespace aop_test
