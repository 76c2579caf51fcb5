// The hub's core as its host sees it: bring-up, the announcements, requests to services, what a
// malformed message gets, and the host's sleep.
#include <algorithm>
#include <array>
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

// Boots the hub and drives it from the host's side, checking replies, reports, log lines, pin
// levels and doorbells. Ordinary requests go through Call, GetProperty and SetProperty, which hand
// back a status and a payload. Hand-made messages are built with Message and posted with
// SendMessage; the board must then run for a while before their answers are looked up in the
// endpoint's reports by argument number. Several scenarios close with an echo, so that a refusal
// that leaves the hub stuck also fails. The sleep scenarios depend on order: arm the wake, switch
// the host off, run the board, switch the host on.
constexpr uint32_t kApp = 0;       // On "misc".
constexpr uint32_t kWakeHint = 2;  // On "aggregate1".

class CoreScenario : public HubScenario {
 protected:
  /// The hub goes on serving.
  void ExpectEcho() {
    // The payload is compared as well as the status, so a bare kOk without the text sent does not
    // pass. The checks are EXPECTs: a failed echo is recorded and the calling scenario goes on.
    const AopHost::Reply echo = hub().Call("misc", kApp, spu::opcode::kPing, Bytes("still here"));
    EXPECT_EQ(echo.status, spu::kOk);
    EXPECT_EQ(echo.payload, Bytes("still here"));
  }
};

TEST_F(CoreScenario, EveryBoundServiceAnnouncesItselfOnceWithItsRow) {
  EXPECT_EQ(hub().ready_count(), std::size(spu::wire::kHostEndpoints));
  aop.host().syslog().AwaitLine("===( VUZ IS READY )===");
  constexpr uint32_t kStarted = 1u << 2, kInternal = 1u << 31;
  // Both maps are keyed by the announced name, not by the endpoint, because one endpoint can carry
  // several services. The final comparisons are on whole maps, so an extra service fails just as a
  // missing one does.
  std::map<std::string, uint32_t> announced;
  std::map<std::string, uint32_t> flags;
  for (const spu::wire::HostEndpoint& known : spu::wire::kHostEndpoints) {
    for (const AopHost::Report& report : hub().TakeReports(known.name)) {
      if (std::string_view(known.name) == "aggregate2" && report.key == 2 && report.type == 196) {
        // The folio cover reads its sensors once at system ready: no cover attached.
        EXPECT_EQ(report.payload, (std::vector<std::byte>{std::byte{1}, std::byte{0}}));
        // This report is no announcement, so it must leave the loop before the type check and the
        // decoding below.
        continue;
      }
      ASSERT_EQ(report.type, spu::report_type::kAnnouncement) << known.name << " " << report.key;
      const auto payload = base::Load<spu::wire::Announcement>(report.payload);
      ASSERT_TRUE(payload.has_value());
      // emplace reports false in its second member when the name is already there, which is how a
      // service that announces itself twice is caught. The flags map would silently overwrite the
      // first entry.
      EXPECT_TRUE(announced.emplace(payload->name, payload->index).second) << payload->name;
      flags[payload->name] = payload->flags;
    }
  }
  // The services that have a host endpoint; rows whose service is not in this image yet fail their
  // init and are not announced.
  EXPECT_EQ(announced, (std::map<std::string, uint32_t>{{"SPUApp", 0x10000000},
                                                        {"wakehint", 0x10000001},
                                                        {"accel", 0x10000002},
                                                        {"gyro", 0x10000003},
                                                        {"profile", 0x10000004},
                                                        {"aop-folio-cover", 0x10000006},
                                                        {"tilvarcontrol", 0x10000007},
                                                        {"brindo", 0x1000000B},
                                                        {"cevarn", 0x1000000C},
                                                        {"smc-control", 0x1000000D},
                                                        {"i2c", 0x1000000F},
                                                        {"compass", 0x10000012},
                                                        {"pressure", 0x10000014},
                                                        {"zerith", 0x10000015},
                                                        {"devmotion6", 0x10000016},
                                                        {"tza", 0x10000017},
                                                        {"gesture", 0x10000018},
                                                        {"orientation", 0x10000019},
                                                        {"devmotion", 0x1000001A},
                                                        {"devmotion10", 0x1000001B},
                                                        {"aop-voicetrigger", 0x1000001C},
                                                        {"aop-audio", 0x1000001D},
                                                        {"prox", 0x1000001E},
                                                        {"als", 0x1000001F},
                                                        {"ttw", 0x10000020},
                                                        {"zerith-supervisor", 0x10000021}}));
  // With bits 2 and 31 the two values in use are 0x00000004 for an ordinary service and 0x80000004
  // for an internal one. Each row carries kStarted.
  EXPECT_EQ(flags, (std::map<std::string, uint32_t>{{"SPUApp", kInternal | kStarted},
                                                    {"wakehint", kStarted},
                                                    {"accel", kStarted},
                                                    {"gyro", kStarted},
                                                    {"profile", kInternal | kStarted},
                                                    {"aop-folio-cover", kStarted},
                                                    {"tilvarcontrol", kInternal | kStarted},
                                                    {"brindo", kInternal | kStarted},
                                                    {"cevarn", kInternal | kStarted},
                                                    {"smc-control", kInternal | kStarted},
                                                    {"i2c", kInternal | kStarted},
                                                    {"devmotion6", kStarted},
                                                    {"devmotion", kStarted},
                                                    {"devmotion10", kStarted},
                                                    {"compass", kStarted},
                                                    {"tza", kStarted},
                                                    {"gesture", kStarted},
                                                    {"orientation", kStarted},
                                                    {"aop-audio", kInternal | kStarted},
                                                    {"zerith", kInternal | kStarted},
                                                    {"pressure", kStarted},
                                                    {"prox", kStarted},
                                                    {"als", kStarted},
                                                    {"ttw", kStarted},
                                                    {"aop-voicetrigger", kInternal | kStarted},
                                                    {"zerith-supervisor", kStarted}}));
}

TEST_F(CoreScenario, RequestsReachTheServiceOperations) {
  const AopHost::Reply tag = hub().GetProperty("misc", kApp, spu::property::kTag);
  EXPECT_EQ(tag.status, spu::kOk);
  // U32 yields 0xFFFFFFFF when fewer than four bytes are there, so a 0 here also proves that the
  // reply held a whole word.
  EXPECT_EQ(U32(tag.payload), 0u);

  // The property key is a 32-bit word, so three bytes are one short of it. The refusal must come
  // without any payload.
  const AopHost::Reply short_key =
      hub().Call("misc", kApp, spu::opcode::kGetProperty, std::vector<std::byte>(3));
  EXPECT_EQ(short_key.status, spu::kBadArgument);
  EXPECT_TRUE(short_key.payload.empty());

  EXPECT_EQ(hub().Call("misc", kApp, 200).status, spu::kUnsupported);
  EXPECT_EQ(hub().SetProperty("misc", kApp, 999, Bytes(uint32_t{1})).status, spu::kUnsupported);

  const std::string name = "AOPSupportsTallyset";
  // The input for reading a named property is eight bytes, zero here, and then the name up to the
  // end of the input, without a terminator: 8 + 19 = 27 bytes. Setting one differs, as its name
  // follows a length word.
  std::vector<std::byte> named = Bytes(uint64_t{0});
  for (const std::byte b : Bytes(std::string_view(name))) named.push_back(b);
  const AopHost::Reply tallyset =
      hub().Call("aggregate1", kWakeHint, spu::opcode::kGetNamedProperty, named);
  EXPECT_EQ(tallyset.status, spu::kOk);
  EXPECT_EQ(U32(tallyset.payload), 1u);

  const AopHost::Reply descriptor =
      hub().Call("aggregate1", kWakeHint, spu::opcode::kGetReportDescriptor);
  EXPECT_EQ(descriptor.status, spu::kOk);
  // Vendor page 0xFF00, usage 0xFF, one 8-bit input field of 0 to 255.
  const uint8_t kWakeHintDescriptor[] = {0x06, 0x00, 0xFF, 0x0A, 0xFF, 0x00, 0xA1,
                                         0x01, 0x15, 0x00, 0x26, 0xFF, 0x00, 0x75,
                                         0x08, 0x95, 0x01, 0x81, 0x02, 0xC0};
  // Bytes takes the whole array, so the reply must be these 20 bytes exactly, with no length in
  // front and no padding behind.
  EXPECT_EQ(descriptor.payload, Bytes(kWakeHintDescriptor));
}

TEST_F(CoreScenario, TheAppEchoesAndRoutesPowerRequests) {
  ExpectEcho();
  struct Case {
    uint32_t value;
    uint32_t status;
  };
  // The cases run in order on one hub. Sending 1 twice shows that repeating a value is accepted,
  // and the last 0 shows that the two refusals before it did not block later requests.
  for (const Case& c : {Case{1, spu::kOk}, Case{1, spu::kOk}, Case{2, spu::kUnsupported},
                        Case{3, spu::kBadArgument}, Case{0, spu::kOk}}) {
    EXPECT_EQ(hub().SetProperty("misc", kApp, 44, Bytes(c.value)).status, c.status) << c.value;
  }
  // The CPU power-state count never goes below 0, and says where it stands.
  struct CountCase {
    uint32_t on;
    const char* line;
  };
  // The count is carried from step to step, so the order matters: 0, 1, 2, 1. Had the first
  // request taken it to -1, the second would log count=0 and not count=1. The four lines all
  // differ, so a line from an earlier step cannot satisfy a later wait.
  for (const CountCase& c : {CountCase{0, "Seting AOP_CPU power state: 0 [count=0]"},
                             CountCase{1, "Seting AOP_CPU power state: 1 [count=1]"},
                             CountCase{1, "Seting AOP_CPU power state: 1 [count=2]"},
                             CountCase{0, "Seting AOP_CPU power state: 0 [count=1]"}}) {
    // The first word is the kind of request and the second switches on or off. Kind 1 is accepted;
    // the same request with kind 2 is refused below.
    const uint32_t request[] = {1, c.on};
    EXPECT_EQ(hub().SetProperty("misc", kApp, 221, Bytes(request)).status, spu::kOk);
    aop.host().syslog().AwaitLine(c.line);
  }
  const uint32_t wrong_kind[] = {2, 1};
  EXPECT_EQ(hub().SetProperty("misc", kApp, 221, Bytes(wrong_kind)).status, spu::kBadArgument);
  const AopHost::Reply version = hub().GetProperty("misc", kApp, 20);
  EXPECT_EQ(version.status, spu::kOk);
  // The string is built from pointer and size, so it does not rely on a terminator in the payload.
  // Just the start is compared, which leaves the module list free to change.
  EXPECT_THAT(
      std::string(reinterpret_cast<const char*>(version.payload.data()), version.payload.size()),
      testing::StartsWith("Marlo: Marlo-1.0.0 - Client: aopfw\nModules:\n"));
  // A DRAM hold above nine seconds is refused.
  const uint32_t hold[] = {0, 10};
  EXPECT_EQ(hub().Call("misc", kApp, 34, Bytes(hold)).status, spu::kBadArgument);
}

TEST_F(CoreScenario, AClientsRegionMustHoldTheControlBlockAndBothHalves) {
  // A block of 100 bytes makes halves of 128: the region needs 64 + 2 x 128 bytes.
  const HostBuffer region = aop.host().Allocate(4096);
  struct Case {
    uint64_t address;
    uint32_t size;
    uint32_t block;
    uint32_t status;  ///< The app takes no clients: a usable region gets that far.
  };
  // With a block of 100, 64 + 2 x 128 = 320 bytes just fit and 319 are one short. A block of 4096
  // needs more than 64 + 2 x 4096 = 8256 bytes, beyond its region. The last case repeats the
  // accepted size and block, so its address alone is the reason for the refusal; adding 320 to it
  // does not wrap around 64 bits.
  const Case cases[] = {
      {region.address, 320, 100, spu::kUnsupported},
      {region.address, 319, 100, spu::kBadArgument},
      {region.address, 4096, 4096, spu::kBadArgument},
      {region.address, 0, 0, spu::kBadArgument},
      {0xFFFF'FFFF'FFFF'F000, 320, 100, spu::kBadArgument},
  };
  for (const Case& c : cases) {
    const spu::wire::AttachClient request{
        .client_id = 7, .kind = 0, .address = c.address, .size = c.size, .block_size = c.block};
    EXPECT_EQ(hub().Call("misc", kApp, spu::opcode::kAttachClient, Bytes(request)).status, c.status)
        << c.size << " " << c.block;
  }
  EXPECT_EQ(hub().Call("misc", kApp, spu::opcode::kAttachClient, std::vector<std::byte>(27)).status,
            spu::kBadArgument);
  // A client is named by a 64-bit number, so seven bytes are one short.
  EXPECT_EQ(hub().Call("misc", kApp, spu::opcode::kDetachClient, std::vector<std::byte>(7)).status,
            spu::kBadArgument);
  // An unknown client detaches quietly.
  EXPECT_EQ(hub().Call("misc", kApp, spu::opcode::kDetachClient, Bytes(uint64_t{7})).status,
            spu::kOk);
  // A named property whose name runs past the input.
  std::vector<std::byte> named = Bytes(uint64_t{0});
  // The length word promises 40 characters and five follow, so the whole input is 8 + 4 + 5 = 17
  // bytes. The length has to be checked against what is left before the name is read.
  for (const std::byte b : Bytes(uint32_t{40})) named.push_back(b);
  for (const std::byte b : Bytes(std::string_view("short"))) named.push_back(b);
  EXPECT_EQ(hub().Call("aggregate1", kWakeHint, spu::opcode::kSetNamedProperty, named).status,
            spu::kBadArgument);
  ExpectEcho();
}

TEST_F(CoreScenario, TheClockMeasurementCountsTheCyclesOfOneMillisecond) {
  constexpr double kRigCoreClock = 1.2e9;  // The rig's core counts 1,200 cycles a microsecond.
  const AopHost::Reply clock = hub().Call("misc", kApp, 40);
  ASSERT_EQ(clock.status, spu::kOk);
  // This has to be an ASSERT: the next line dereferences the optional that Load returns, which
  // needs all eight bytes.
  ASSERT_EQ(clock.payload.size(), 8u);
  const double measured = static_cast<double>(*base::Load<uint64_t>(clock.payload));
  // The reply is scaled to a second: 1,200 cycles a microsecond make 1.2 million in the measured
  // millisecond and 1.2e9 in a second. The margin of 0.2 % is 2.4 million, which is 2,400 cycles
  // or 2 microseconds of that millisecond.
  EXPECT_NEAR(measured, kRigCoreClock, kRigCoreClock * 0.002);
  ExpectEcho();
}

TEST_F(CoreScenario, InjectedLoadKeepsTheLoopBusyUntilItIsTakenAway) {
  // The input is three words, namely the period and the busy time in microseconds and a zero,
  // followed by the name of the service that carries the load. The name's terminator must be part
  // of the input, so the caller passes it in the view.
  const auto inject = [&](uint32_t period, uint32_t busy, std::string_view name) {
    std::vector<std::byte> input = Bytes(std::array<uint32_t, 3>{period, busy, 0});
    for (const std::byte b : Bytes(name)) input.push_back(b);
    return hub().Call("misc", kApp, 41, input).status;
  };
  // Echoes 1.7 ms apart, each at another phase of the load: how many had to wait.
  const auto delayed_echoes = [&] {
    int delayed = 0;
    for (int i = 0; i < 5; ++i) {
      board.RunFor(1700us);
      const Time start = board.now();
      ExpectEcho();
      // Half a millisecond separates an echo served at once from one that waited for a busy
      // stretch, which lasts up to 9.9 ms.
      if (board.now() - start > 500us) ++delayed;
    }
    return delayed;
  };
  // The baseline gives the later count its meaning: without load no echo may pass the limit.
  EXPECT_EQ(delayed_echoes(), 0);

  // The explicit length of 7 keeps the zero in the view; a view made from the literal alone would
  // stop before it. With the terminator in place an unknown name gives kNotFound, while the
  // unterminated "SPUApp" is refused for its form.
  EXPECT_EQ(inject(10000, 9900, std::string_view("nobody\0", 7)), spu::kNotFound);
  EXPECT_EQ(inject(10000, 9900, "SPUApp"), spu::kBadArgument);  // No terminator.
  ASSERT_EQ(inject(10000, 9900, std::string_view("SPUApp\0", 7)), spu::kOk);
  // The load first runs a period later. Then a request waits out the busy stretch it arrives in,
  // and the loop is busy 99 % of the time.
  board.RunFor(10ms);
  // The loop is free for 100 of every 10,000 microseconds, so one of the five echoes is allowed to
  // slip through.
  EXPECT_GE(delayed_echoes(), 4);

  // Period 0 only takes the load away: no name is looked at.
  ASSERT_EQ(inject(0, 0, ""), spu::kOk);
  EXPECT_EQ(delayed_echoes(), 0);
}

TEST_F(CoreScenario, TheAppDrivesAndReadsPinsOfTheFirstBlock) {
  constexpr uint8_t kPin = 20;  // Free on this board.
  GpioController& gpio = aop.peripherals().gpio(0);
  // High comes first and low second, so the second pass has to change the level and cannot pass on
  // the pin's initial state.
  for (const uint8_t level : {1, 0}) {
    const uint8_t drive[] = {kPin, level};
    const AopHost::Reply driven = hub().Call("misc", kApp, 35, Bytes(drive));
    ASSERT_EQ(driven.status, spu::kOk);
    ASSERT_EQ(driven.payload.size(), 16u);
    // The reply to driving a pin is two 64-bit values, the first never greater than the second.
    // The size check above must come first, as both Loads are dereferenced unchecked.
    EXPECT_LE(*base::Load<uint64_t>(driven.payload), *base::Load<uint64_t>(driven.payload, 8));
    // The wire itself is inspected before the read request, so a hub that merely remembered the
    // last level written would not pass.
    EXPECT_EQ(gpio.wire(kPin).level(), level != 0);
    const AopHost::Reply read = hub().Call("misc", kApp, 36, Bytes(kPin));
    ASSERT_EQ(read.status, spu::kOk);
    EXPECT_EQ(read.payload, std::vector<std::byte>{std::byte{level}});
  }
}

TEST_F(CoreScenario, TheForwarderReachesAnyServiceByItsIndex) {
  constexpr uint32_t kProfile = 0x10000004;
  // The head is a list of words: the service's index as announced, the operation, and its
  // arguments. Operation 0 gets a property by key, 1 sets a property from key and value, and 2
  // runs an opcode with the remaining bytes as its input.
  const auto forward = [&](std::vector<uint32_t> head, std::string_view data = {}) {
    std::vector<std::byte> input;
    for (const uint32_t word : head) {
      for (const std::byte b : Bytes(word)) input.push_back(b);
    }
    for (const std::byte b : Bytes(data)) input.push_back(b);
    return hub().Call("misc", kApp, 39, input);
  };
  const AopHost::Reply tag = forward({kProfile, 0, spu::property::kTag});
  EXPECT_EQ(tag.status, spu::kOk);
  EXPECT_EQ(tag.payload, Bytes(uint32_t{0}));
  const AopHost::Reply echo = forward({0x10000000, 2, spu::opcode::kPing}, "via 39");
  EXPECT_EQ(echo.status, spu::kOk);
  EXPECT_EQ(echo.payload, Bytes(std::string_view("via 39")));
  struct Case {
    std::vector<uint32_t> head;
    uint32_t status;
  };
  // Each case breaks one part: an index nobody has, operation 3, a property the app does not know,
  // a set without its value, and a get without its key. The third is complete in form, so its
  // refusal comes from the service and not from the forwarder's input check.
  for (const Case& c :
       {Case{{0x10000099, 0, spu::property::kTag}, spu::kNoDevice},
        Case{{kProfile, 3, 0}, spu::kBadArgument}, Case{{0x10000000, 1, 999, 1}, spu::kUnsupported},
        Case{{0x10000000, 1, 999}, spu::kBadArgument},  // No value to set.
        Case{{kProfile, 0}, spu::kBadArgument}}) {
    EXPECT_EQ(forward(c.head).status, c.status) << c.head[0] << " " << c.head[1];
  }
}

/// What a peer sends that the hub must not trust.
struct Malformed {
  const char* what;
  // A function and not a ready message, because the table is filled before any hub exists, while
  // the bytes depend on the live endpoint. The lambdas capture nothing, so they convert to plain
  // function pointers.
  std::vector<std::byte> (*build)(AopHost& hub);
  uint32_t status;  ///< Of the reply; 0 when the message is dropped unanswered.
};

// Argument 77 marks the message so that its reply can be found again. The payload is taken raw,
// including the 4-byte prefix, which lets a case leave the prefix out or cut it short. Report
// class 1 is an ordinary request and 3 one through shared memory.
std::vector<std::byte> Request(AopHost& hub, uint16_t opcode, std::vector<std::byte> payload,
                               uint8_t report_class = 1) {
  return hub.Message(hub.endpoint("misc"), report_class, opcode, 77, payload);
}

const Malformed kMalformed[] = {
    {"a message shorter than its headers",
     [](AopHost& hub) {
       std::vector<std::byte> message = Request(hub, 0, std::vector<std::byte>(4));
       // The headers take 40 bytes, as the shortest request of 44 with its 4-byte prefix shows, so
       // 39 is one byte short.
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
       // The record starts right behind the message header. It now claims at least 200 bytes,
       // while the whole message has 40 + 8 = 48.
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
       // The leading 0 is the request's prefix; the forwarder's own words start at 0x10000000. An
       // opcode refused when sent directly must not get in by way of the forwarder either.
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
       // Address plus size stays below 2^64 here, so a check for wrap-around alone would not
       // refuse it; the range itself has to be compared with the physical limit.
       request.input_address = 0xFFFF'FFFF'FFFF'F000;
       request.input_size = 64;
       return Request(hub, 0, Bytes(request), 3);
     },
     spu::kBadArgument},
    // Above the addresses that the hub's tables hold: the reply must not land, with the high bit
    // dropped, in the host's own rings of "misc".
    {"a shared-memory reply above the physical addresses",
     [](AopHost& hub) {
       spu::wire::SharedMemoryRequest request{};
       // Bit 61 is set on top of the live address of the "misc" rings, so cutting the address down
       // would give a valid target. That is why the case needs the hub at hand.
       request.output_address = (uint64_t{1} << 61) | hub.endpoint("misc").allocation.address;
       request.output_size = 256;
       return Request(hub, 0, Bytes(request), 3);
     },
     spu::kBadArgument},
};

class MalformedScenario : public CoreScenario, public testing::WithParamInterface<Malformed> {};

TEST_P(MalformedScenario, IsRefusedAndTheHubServesOn) {
  const Malformed& malformed = GetParam();
  hub().TakeReports("misc");
  // Posted without waiting, because some cases get no reply at all. The run of 1 ms gives the hub
  // time to handle the message before the echo and the search for replies.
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
    // Exactly one reply is due, and its payload opens with the status word.
    ASSERT_EQ(replies.size(), 1u);
    EXPECT_EQ(U32(replies[0].payload), malformed.status);
  }
}

INSTANTIATE_TEST_SUITE_P(Peers, MalformedScenario, testing::ValuesIn(kMalformed),
                         [](const testing::TestParamInfo<Malformed>& info) {
                           std::string name;
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so spaces, hyphens and apostrophes are dropped: "a message of another
                           // format" becomes "amessageofanotherformat". The descriptions must
                           // still differ from each other after that.
                           for (const char* c = info.param.what; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

TEST_F(CoreScenario, AMessageIsReadRecordByRecord) {
  AopHost::Endpoint& misc = hub().endpoint("misc");
  // Type 0x80 marks a reply. Counting by argument tells the four requests, 61 to 64, apart
  // although they share one endpoint.
  const auto answers = [&](uint16_t argument) {
    return std::ranges::count_if(misc.reports, [&](const AopHost::Report& report) {
      return report.argument == argument && report.type == 0x80;
    });
  };
  // A record of a class that is not this hub's is skipped; the request behind it is answered.
  std::vector<std::byte> message = hub().Message(misc, 5, 0, 61, std::vector<std::byte>(8));
  const std::vector<std::byte> request =
      hub().Message(misc, 1, spu::opcode::kPing, 62, std::vector<std::byte>(4));
  // The second message is appended without its message header, which leaves one message holding
  // two records back to back.
  message.insert(message.end(), request.begin() + sizeof(SPUMessageHeader), request.end());
  hub().SendMessage("misc", kApp, message);
  // The shortest request: its 4-byte prefix and no input.
  const std::vector<std::byte> shortest =
      hub().Message(misc, 1, spu::opcode::kPing, 63, std::vector<std::byte>(4));
  ASSERT_EQ(shortest.size(), 44u);
  hub().SendMessage("misc", kApp, shortest);
  // A key that no service of the endpoint has is dropped.
  hub().SendMessage("misc", 9,
                    hub().Message(misc, 1, spu::opcode::kPing, 64, std::vector<std::byte>(4)));
  board.RunFor(2ms);
  EXPECT_EQ(answers(61), 0);
  EXPECT_EQ(answers(62), 1);
  EXPECT_EQ(answers(63), 1);
  EXPECT_EQ(answers(64), 0);
  ExpectEcho();
}

TEST_F(CoreScenario, AScheduledWakeRingsOnItsSecondAndTellsTheHostWhy) {
  const uint32_t seconds = 2;
  board.RunFor(10ms);
  hub().TakeReports("misc");
  AopHost::Endpoint& misc = hub().endpoint("misc");
  ASSERT_EQ(hub().Call("misc", kApp, 33, Bytes(seconds)).status, spu::kOk);
  const Time armed = board.now();
  hub().HostOff("misc");
  // Cleared after the host goes off, so that doorbells from the request and from the switch-off
  // itself do not count.
  misc.doorbells.clear();
  // Measured from the moment of arming, so time spent in HostOff is taken off. Nothing may ring up
  // to 1,990 ms, and the next 20 ms reach 2,010 ms, which puts the wake within 10 ms of its
  // second.
  board.RunFor(armed + 1990ms - board.now());
  EXPECT_TRUE(misc.doorbells.empty());
  EXPECT_FALSE(aop.peripherals().HostForcedAwake());
  board.RunFor(20ms);
  EXPECT_THAT(misc.doorbells, ElementsAreArray({1u}));
  EXPECT_TRUE(aop.peripherals().HostForcedAwake());

  hub().HostOn("misc");
  const std::vector<AopHost::Report> reports = hub().TakeReports("misc");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, 208);
  // A zero byte, then the text with its terminator.
  std::vector<std::byte> text = Bytes(std::string_view("scheduled wake"));
  // The result is 1 + 14 + 1 = 16 bytes. The terminator is added by hand because a string_view
  // does not count it.
  text.insert(text.begin(), std::byte{0});
  text.push_back(std::byte{0});
  EXPECT_EQ(reports[0].payload, text);
  EXPECT_FALSE(aop.peripherals().HostForcedAwake());
}

TEST_F(CoreScenario, AReportKeptWhileTheHostSleepsWakesItOnceAndArrivesOnWake) {
  const uint32_t seconds = 1;
  // The announcements follow the I2C presence test.
  board.RunFor(10ms);
  hub().TakeReports("misc");
  // Armed while the host is still on, since this call needs its reply and a reply to a sleeping
  // host is lost.
  ASSERT_EQ(hub().Call("misc", kApp, 33, Bytes(seconds)).status, spu::kOk);
  hub().HostOff("misc");
  AopHost::Endpoint& misc = hub().endpoint("misc");
  misc.doorbells.clear();
  // A reply while the host sleeps neither wakes it nor waits for it: it is lost.
  hub().SendMessage("misc", kApp,
                    hub().Message(misc, 1, spu::opcode::kPing, 93, std::vector<std::byte>(6)));
  board.RunFor(10ms);
  EXPECT_TRUE(misc.doorbells.empty());
  // Together with the 10 ms above this reaches about 1.5 s, well past the wake at one second. The
  // host has been rung but is not on yet, which is the state that the next two requests need.
  board.RunFor(1490ms);
  EXPECT_THAT(misc.doorbells, ElementsAreArray({1u}));
  EXPECT_TRUE(aop.peripherals().HostForcedAwake());
  EXPECT_TRUE(hub().TakeReports("misc").empty());

  // While the host wakes, a reply is kept too, without another doorbell.
  hub().SendMessage("misc", kApp,
                    hub().Message(misc, 1, spu::opcode::kPing, 91, std::vector<std::byte>(6)));
  // The force-wake counts of the twelve endpoints that keep reports: "misc" holds the only one.
  const uint32_t force_wake_request[] = {0, 223};
  hub().SendMessage(
      "misc", kApp,
      hub().Message(misc, 1, spu::opcode::kGetProperty, 92, Bytes(force_wake_request)));
  board.RunFor(10ms);
  EXPECT_EQ(misc.doorbells.size(), 1u);

  hub().HostOn("misc");
  // The raw reply is a zero status word and twelve one-byte counts. Byte 4 is the first count, so
  // exactly one force-wake is held, by the first endpoint in that list.
  std::vector<std::byte> held(4 + 12);
  held[4] = std::byte{1};
  EXPECT_TRUE(std::ranges::any_of(misc.reports, [&](const AopHost::Report& report) {
    return report.argument == 92 && report.payload == held;
  }));
  // Once the host is on, the count has been given back. GetProperty returns the payload without
  // the status word, hence 12 bytes and not 16.
  EXPECT_EQ(hub().GetProperty("misc", kApp, 223).payload, std::vector<std::byte>(12));
  const std::vector<AopHost::Report> reports = hub().TakeReports("misc");
  // Just the wake report is handed out here. The replies 91 and 92 are not among these and are
  // looked up in the endpoint's own list instead.
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].type, 208);
  EXPECT_EQ(reports[0].flags & 0x80, 0x80);
  EXPECT_TRUE(std::ranges::any_of(misc.reports, [](const AopHost::Report& report) {
    return report.argument == 91 && report.type == 0x80;
  }));
  EXPECT_FALSE(aop.peripherals().HostForcedAwake());
  // Replies 91 and 93 differ in when they were sent: 93 before the wake rang, 91 after it.
  // Checking for 93 at the very end shows that it was not merely late.
  EXPECT_TRUE(std::ranges::none_of(
      misc.reports, [](const AopHost::Report& report) { return report.argument == 93; }));
}

}  // namespace
}  // namespace rig
