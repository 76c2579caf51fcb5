// The hub's core as its host sees it: bring-up, the announcements, requests to services, what a
// malformed message gets, and the host's sleep.
#include <cstring>
#include <map>
#include <string>

#include "zizov/aopfw/tests/hub_fixture.h"
#include "zizov/wire/endpoint.h"
#include "zizov/wire/messages.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/status.h"

namespace rig {
namespace {

using testing::ElementsAreArray;

constexpr uint32_t kApp = 0;       // On "misc".
constexpr uint32_t kWakeHint = 2;  // On "aggregate1".

class CoreScenario : public HubScenario {
 protected:
  /// The hub goes on serving.
  void ExpectEcho() {
    const AopHost::Reply echo = hub().Call("misc", kApp, spu::opcode::kPing, Bytes("still here"));
    EXPECT_EQ(echo.status, spu::kOk);
    EXPECT_EQ(echo.payload, Bytes("still here"));
  }
};

TEST_F(CoreScenario, EveryBoundServiceAnnouncesItselfOnceWithItsRow) {
  EXPECT_EQ(hub().ready_count(), std::size(spu::wire::kHostEndpoints));
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  std::map<std::string, uint32_t> announced;
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    for (const AopHost::Report& report : hub().TakeReports(known.name)) {
      ASSERT_EQ(report.type, spu::report_type::kAnnouncement);
      const auto payload = base::Load<spu::wire::Announcement>(report.payload);
      ASSERT_TRUE(payload.has_value());
      EXPECT_TRUE(announced.emplace(payload->name, payload->index).second) << payload->name;
    }
  }
  // The services of rows 0, 1, 4 and 7 that have a host endpoint; the others are not in this image
  // yet.
  EXPECT_EQ(announced, (std::map<std::string, uint32_t>{{"SPUApp", 0x10000000},
                                                        {"wakehint", 0x10000001},
                                                        {"profile", 0x10000004},
                                                        {"tilvarcontrol", 0x10000007}}));
}

TEST_F(CoreScenario, RequestsReachTheServiceOperations) {
  const AopHost::Reply tag = hub().GetProperty("misc", kApp, spu::property::kTag);
  EXPECT_EQ(tag.status, spu::kOk);
  EXPECT_EQ(U32(tag.payload), 0u);

  const AopHost::Reply short_key =
      hub().Call("misc", kApp, spu::opcode::kGetProperty, std::vector<std::byte>(3));
  EXPECT_EQ(short_key.status, spu::kBadArgument);
  EXPECT_TRUE(short_key.payload.empty());

  EXPECT_EQ(hub().Call("misc", kApp, 200).status, spu::kUnsupported);
  EXPECT_EQ(hub().SetProperty("misc", kApp, 999, Bytes(uint32_t{1})).status, spu::kUnsupported);

  const std::string name = "AOPSupportsTallyset";
  std::vector<std::byte> named = Bytes(uint64_t{0});
  for (const std::byte b : Bytes(std::string_view(name))) named.push_back(b);
  const AopHost::Reply tallyset =
      hub().Call("aggregate1", kWakeHint, spu::opcode::kGetNamedProperty, named);
  EXPECT_EQ(tallyset.status, spu::kOk);
  EXPECT_EQ(U32(tallyset.payload), 1u);

  const AopHost::Reply descriptor =
      hub().Call("aggregate1", kWakeHint, spu::opcode::kGetReportDescriptor);
  EXPECT_EQ(descriptor.status, spu::kOk);
  EXPECT_EQ(descriptor.payload.size(), 20u);
}

TEST_F(CoreScenario, TheAppEchoesAndRoutesPowerRequests) {
  ExpectEcho();
  struct Case {
    uint32_t value;
    uint32_t status;
  };
  for (const Case& c : {Case{1, spu::kOk}, Case{1, spu::kOk}, Case{2, spu::kUnsupported},
                        Case{3, spu::kBadArgument}, Case{0, spu::kOk}}) {
    EXPECT_EQ(hub().SetProperty("misc", kApp, 44, Bytes(c.value)).status, c.status) << c.value;
  }
  const uint32_t wrong_kind[] = {2, 1};
  EXPECT_EQ(hub().SetProperty("misc", kApp, 221, Bytes(wrong_kind)).status, spu::kBadArgument);
  const AopHost::Reply version = hub().GetProperty("misc", kApp, 20);
  EXPECT_EQ(version.status, spu::kOk);
  EXPECT_THAT(
      std::string(reinterpret_cast<const char*>(version.payload.data()), version.payload.size()),
      testing::StartsWith("Marlo: Marlo-1.0.0 - Client: aopfw\nModules:\n"));
  // A DRAM hold above nine seconds is refused.
  const uint32_t hold[] = {0, 10};
  EXPECT_EQ(hub().Call("misc", kApp, 34, Bytes(hold)).status, spu::kBadArgument);
}

/// What a peer sends that the hub must not trust.
struct Malformed {
  const char* what;
  std::vector<std::byte> (*build)(AopHost& hub);
  uint32_t status;  ///< Of the reply; 0 when the message is dropped unanswered.
};

std::vector<std::byte> Request(AopHost& hub, uint16_t opcode, std::vector<std::byte> payload,
                               uint8_t report_class = 1) {
  return hub.Message(hub.endpoint("misc"), report_class, opcode, 77, payload);
}

const Malformed kMalformed[] = {
    {"a message shorter than its headers",
     [](AopHost& hub) {
       std::vector<std::byte> message = Request(hub, 0, std::vector<std::byte>(4));
       message.resize(39);
       return message;
     },
     0},
    {"a message of another format",
     [](AopHost& hub) {
       std::vector<std::byte> message = Request(hub, 0, std::vector<std::byte>(4));
       message[0] = std::byte{3};
       return message;
     },
     0},
    {"a record longer than its message",
     [](AopHost& hub) {
       std::vector<std::byte> message = Request(hub, 0, std::vector<std::byte>(8));
       message[sizeof(SPUMessageHeader)] = std::byte{200};
       return message;
     },
     0},
    {"a request without its prefix",
     [](AopHost& hub) { return Request(hub, 0, std::vector<std::byte>(2)); }, spu::kBadArgument},
    {"a request for the hub's own opcode",
     [](AopHost& hub) { return Request(hub, spu::opcode::kStart, std::vector<std::byte>(12)); },
     spu::kBadArgument},
    {"a request that installs an event source",
     [](AopHost& hub) {
       return Request(hub, spu::opcode::kAddEventSource, std::vector<std::byte>(12));
     },
     spu::kBadArgument},
    {"a forwarded command with the hub's own opcode",
     [](AopHost& hub) {
       const uint32_t input[] = {0, 0x10000000, 2, spu::opcode::kNotify};
       return Request(hub, 39, Bytes(input));
     },
     spu::kBadArgument},
    {"a shared-memory request that is cut short",
     [](AopHost& hub) { return Request(hub, 0, std::vector<std::byte>(10), 3); },
     spu::kBadArgument},
    {"a shared-memory request beyond the physical address space",
     [](AopHost& hub) {
       spu::wire::SharedMemoryRequest request{};
       request.input_address = 0xFFFF'FFFF'FFFF'F000;
       request.input_size = 64;
       return Request(hub, 0, Bytes(request), 3);
     },
     spu::kBadArgument},
};

class MalformedScenario : public CoreScenario, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedScenario, IsRefusedAndTheHubServesOn) {
  const Malformed& malformed = GetParam();
  hub().TakeReports("misc");
  hub().SendMessage("misc", kApp, malformed.build(hub()));
  board.RunFor(1ms);
  ExpectEcho();
  std::vector<AopHost::Report> replies;
  for (const AopHost::Report& report : hub().endpoint("misc").reports) {
    if (report.argument == 77) replies.push_back(report);
  }
  if (malformed.status == 0) {
    EXPECT_TRUE(replies.empty());
  } else {
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(U32(replies[0].payload), malformed.status);
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, MalformedScenario, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Malformed>& info) {
                           std::string name;
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(CoreScenario, AReportKeptWhileTheHostSleepsWakesItOnceAndArrivesOnWake) {
  const uint32_t seconds = 1;
  hub().TakeReports("misc");
  ASSERT_EQ(hub().Call("misc", kApp, 33, Bytes(seconds)).status, spu::kOk);
  hub().HostOff("misc");
  AopHost::Endpoint& misc = hub().endpoint("misc");
  misc.doorbells.clear();
  board.RunFor(1500ms);
  EXPECT_THAT(misc.doorbells, ElementsAreArray({1u}));
  EXPECT_TRUE(aop.peripherals().HostForcedAwake());
  EXPECT_TRUE(hub().TakeReports("misc").empty());

  // While the host wakes, a reply is kept too, without another doorbell.
  hub().SendMessage("misc", kApp,
                    hub().Message(misc, 1, spu::opcode::kPing, 91, std::vector<std::byte>(6)));
  board.RunFor(10ms);
  EXPECT_EQ(misc.doorbells.size(), 1u);

  hub().HostOn("misc");
  const std::vector<AopHost::Report> reports = hub().TakeReports("misc");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, 208);
  EXPECT_EQ(reports[0].flags & 0x80, 0x80);
  EXPECT_TRUE(std::ranges::any_of(misc.reports, [](const AopHost::Report& report) {
    return report.argument == 91 && report.type == 0x80;
  }));
  EXPECT_FALSE(aop.peripherals().HostForcedAwake());
}

}  // namespace
}  // namespace rig
