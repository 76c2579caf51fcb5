// The host's set-up of the always-on link's endpoints through the real image's command processor:
// a set-up the camera cannot take (an endpoint above 2, one that has its rings, rings the hub has
// not laid out) is answered with status 1 and leaves the endpoint as it was.
#include <chrono>
#include <cstdint>
#include <string>

#include "q6isp/tests/core/core_fixture.h"
#include "rig/hosts/camera/hub_peer.h"
#include "rig/hosts/camera/link_doorbells.h"
#include "zizov/wire/camera_link.h"

namespace {

using namespace std::chrono_literals;
using Link = rig::HubPeer::Link;
using q6isp::wire::Status;
namespace cam = spu::camera_link;

constexpr uint32_t kRingSize = 16 * 1024;
/// The camera-to-hub doorbell of link k, as the host names it.
constexpr uint32_t kHubDoorbell = 0x01A0'0000, kHubDoorbellValue = 0x5A;

class LinkSetUp : public core_test::CoreScenario {
 protected:
  struct Place {
    uint32_t a, b;
  };
  Place LayOut(Link link) {
    const Place place{host.memory().Allocate(kRingSize), host.memory().Allocate(kRingSize)};
    hub.CreateLink(link, {.to_camera = place.a,
                          .from_camera = place.b,
                          .size = kRingSize,
                          .doorbell = kHubDoorbell + 4 * static_cast<uint32_t>(link)});
    return place;
  }
  /// CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET.
  Status SetUpEndpoint(uint32_t endpoint, const Place& place) {
    q6isp::wire::AopEndpointCommand record{};
    record.endpoint = endpoint;
    record.rings = {.read_address = place.a,
                    .read_length = kRingSize,
                    .write_address = place.b,
                    .write_length = kRingSize,
                    .notifier_register = kHubDoorbell + 4 * endpoint,
                    .notifier_value = kHubDoorbellValue};
    const Status status =
        client.Call(q6isp::wire::CISP_CMD_CH_MC_AOP_ISP_ENDPOINT_INFO_SET, record).status;
    board.RunFor(2ms);  // Its lines reach the host's log.
    return status;
  }
  /// A ping on the link, answered by the camera within 2 ms.
  bool PingAnswered(Link link) {
    hub.ClearLog();
    hub.Ping(link);
    board.RunFor(2ms);
    return !hub.log().empty() && hub.log().back().message.type == cam::type::kPingReply;
  }

  rig::LinkDoorbells doorbells{camera};
  rig::HubPeer hub{camera, doorbells};
};

TEST_F(LinkSetUp, ASetUpTheCameraCannotTakeIsStatusOneAndChangesNothing) {
  Boot();
  const Place motion = LayOut(Link::kMotion);
  EXPECT_EQ(SetUpEndpoint(3, motion), Status::kFailed) << "no endpoint 3";
  EXPECT_TRUE(Logged("endPointId 3 out of range"));

  EXPECT_EQ(SetUpEndpoint(0, motion), Status::kDone);
  EXPECT_TRUE(PingAnswered(Link::kMotion));
  const Place again = LayOut(Link::kControl);
  EXPECT_EQ(SetUpEndpoint(0, again), Status::kFailed) << "endpoint 0 has its rings";
  EXPECT_TRUE(Logged("NULL == pAopRingBuffer[pCmd->endPointId]"));
  EXPECT_TRUE(PingAnswered(Link::kMotion)) << "endpoint 0 kept its rings";

  // Rings nobody laid out: all zero.
  const Place blank{host.memory().Allocate(kRingSize), host.memory().Allocate(kRingSize)};
  EXPECT_EQ(SetUpEndpoint(1, blank), Status::kFailed);
  EXPECT_TRUE(Logged("rings not laid out"));
  // The endpoint stayed free: the host sets it up once the hub has laid its rings out.
  EXPECT_EQ(SetUpEndpoint(1, again), Status::kDone);
  EXPECT_TRUE(PingAnswered(Link::kControl));
}

}  // namespace
