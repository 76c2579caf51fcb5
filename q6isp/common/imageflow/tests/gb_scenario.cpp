// The graph's channels at run time: the colour back-end tiles and the memory
// cache behind them, two channels stopped and torn down in the controller's
// order, and a tear-down that leaves the graph as it was before the set-up.
// Expected values are the closed forms of the planning rules, worked out here;
// the host's records and the peer window's registers are the rig's.
#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "q6isp/common/imageflow/CImageFlow.h"
#include "q6isp/common/imageflow/tests/q6isp_graph_rig.h"
#include "q6isp/wire/back_channel.h"
#include "q6isp/wire/command.h"

namespace {

using namespace std::chrono_literals;
using q6isp::wire::sMCacheRelease;
using q6isp::wire::sMCacheRequest;
using q6isp::wire::sMCacheUpdate;
using Grant = rig::camera::BackChannelHost::MCacheGrant;
using graph_test::doubles::Op;
using graph_test::doubles::Target;

constexpr uint16_t kRequest = 0x0E06, kUpdate = 0x0E07, kRelease = 0x0E08;
constexpr uint32_t kTileStream = 1, kMBNRStream = 2;
/// The multi-scale back end's data source in the configuration block.
constexpr unsigned kMsBESource = 27;

/// The tiles' memory-cache size at a 1 degree margin for 8-bit lines of x bytes
/// and h lines: m = round(tan(1 deg) x/2 + 4.5), v = min(2m, h/2), L = 4
/// (round((v + 15)/8 + 0.5) + 2), and 3 L S for 4:2:0 output (format 0), 2 L S
/// otherwise, S = roundup128(x).
uint32_t TileCacheBytes(uint32_t x, uint32_t h, bool halfChroma) {
  const double m = std::round(std::tan(6.28 / 360.0) * x * 0.5 + 4.5);
  const double v = std::min(2 * m, static_cast<double>(h >> 1));
  const double l = 4 * (std::round((v + 15) / 8 + 0.5) + 2);
  const uint32_t stride = (x + 127) / 128 * 128;
  return static_cast<uint32_t>((halfChroma ? 3 : 2) * l) * stride;
}

template <typename Record>
Record As(const rig::camera::BackChannelHost::Record* record) {
  Record out{};
  std::memcpy(&out, record->bytes.data(), std::min(sizeof(out), record->bytes.size()));
  return out;
}

class GraphRun : public graph_test::GraphScenario {
 protected:
  void BootWithBackChannel() {
    Boot();
    client.Call(q6isp::wire::CISP_CMD_RPC_ENABLE, q6isp::wire::WordCommand{.value = 1});
    SetSensor(0, true, false);
    SetSensor(2, true, false);
    ASSERT_EQ(Step("gbgstart"), 0u) << "the graph's filters run their tasks";
  }
  /// The controller's set-up of a channel, then its start.
  void StartChannel(uint64_t ch) {
    ASSERT_EQ(Step("gaup", ch), 0u) << ch;
    ASSERT_EQ(Step("gbstart", ch), 0u) << ch;
  }
  uint64_t StartedCount() { return Step("gbcount") & 0xFFFF'FFFF; }
  size_t RecordsOf(uint16_t id) { return back_channel.RecordsOf(id).size(); }
  /// Frames of channel `ch` that reached the video flow.
  uint64_t FramesAtFlow(uint64_t ch) {
    return FlowFrames(Target::kVideoFlow, ch, graph_test::FlowCount::kFrames);
  }
  void Settle() { board.RunFor(5ms); }
};

// 0x3203 with four tables; channel 0 asks for 3840 x 2160 tiles of format 0,
// channel 2 for 4096 x 2304: a request, then an update; a smaller request asks
// nothing; the last tile user's stop clears the three granted stream ids in
// every table, then releases the stream.
TEST_F(GraphRun, TilesAreBackedByTheMemoryCacheUntilTheirLastUserStops) {
  BootWithBackChannel();
  const std::array<uint64_t, 4> bases = {0xF130'0000, 0xF130'1000, 0xF130'2000, 0xF130'3000};
  peer.SetIdClearBases(bases);
  ASSERT_EQ(Step("gbidclr", bases[0] | bases[1] << 32, bases[2] | bases[3] << 32), 0u);
  back_channel.GrantMCache(kTileStream, {.kind = Grant::Kind::kAll, .ids = {21, 22, 23}});

  StartChannel(0);
  EXPECT_EQ(Step("gbtiles", 0, 3840 | uint64_t{2160} << 32, 0), 0u);
  Settle();
  ASSERT_EQ(RecordsOf(kRequest), 1u);
  const auto request = As<sMCacheRequest>(back_channel.RecordsOf(kRequest)[0]);
  EXPECT_EQ(request.stream, kTileStream);
  EXPECT_EQ(request.requested, TileCacheBytes(3840, 2160, true));
  EXPECT_EQ(request.requested, 645'120u);

  StartChannel(2);
  EXPECT_EQ(Step("gbtiles", 2, 4096 | uint64_t{2304} << 32, 0), 0u);
  Settle();
  ASSERT_EQ(RecordsOf(kUpdate), 1u);
  const auto update = As<sMCacheUpdate>(back_channel.RecordsOf(kUpdate)[0]);
  EXPECT_EQ(update.stream, kTileStream);
  EXPECT_EQ(update.requested, TileCacheBytes(4096, 2304, true));

  // Format 1 at 3840 x 2160 needs 2 L S = 430,080 bytes, within the grant.
  EXPECT_EQ(Step("gbtiles", 0, 3840 | uint64_t{2160} << 32, 1), 0u);
  Settle();
  EXPECT_EQ(RecordsOf(kRequest) + RecordsOf(kUpdate), 2u);
  EXPECT_EQ(Step("gbshared") & 0xFF, 2u) << "two tile buffers, shared";

  EXPECT_EQ(Step("gbstop", 2), 0u);
  Settle();
  EXPECT_EQ(RecordsOf(kRelease), 0u) << "channel 0 still uses the tiles";
  for (unsigned table = 0; table < 4; ++table) {
    for (uint32_t id : {21u, 22u, 23u}) EXPECT_EQ(peer.IdClearRegister(table, id) & 3, 0u);
  }

  EXPECT_EQ(Step("gbstop", 0), 0u);
  Settle();
  for (unsigned table = 0; table < 4; ++table) {
    for (uint32_t id : {21u, 22u, 23u}) {
      EXPECT_EQ(peer.IdClearRegister(table, id) & 3, 1u) << "table " << table << ", id " << id;
    }
  }
  ASSERT_EQ(RecordsOf(kRelease), 1u);
  EXPECT_EQ(As<sMCacheRelease>(back_channel.RecordsOf(kRelease)[0]).stream, kTileStream);
  EXPECT_EQ(Step("gbshared") & 0xFF, 0u);
}

// Channels 0 and 2 run with MBNR buffers; channel 2 is stopped, then torn down
// as the controller does (a second stop on the way): one capture stop for
// channel 2 only, channel 0 keeps streaming and keeps the MBNR buffers and
// their memory cache; channel 0's stop then releases them.
TEST_F(GraphRun, ASecondStopOfATornDownChannelLeavesTheOtherRunning) {
  BootWithBackChannel();
  back_channel.GrantMCache(kMBNRStream, {.kind = Grant::Kind::kAll});
  SetFrameSize(0, 1920, 1080);
  SetStream(0, 30, 1'000'000, {.option = 0, .frameKind = 2, .syncGroupSize = 1});
  SetFlow(0, false);
  StartChannel(0);
  StartChannel(2);
  EXPECT_EQ(StartedCount(), 2u);
  // The first MBNR request also runs the multi-scale back end's one-time set-up: one start of
  // its data source.
  unsigned msbeStarts = 0;
  camera.configuration().OnGo(kMsBESource, [&](const auto&) { ++msbeStarts; });
  EXPECT_EQ(Step("gbmbnr", 0), 0u);
  EXPECT_EQ(msbeStarts, 1u);
  Settle();
  ASSERT_EQ(RecordsOf(kRequest), 1u);
  EXPECT_EQ(As<sMCacheRequest>(back_channel.RecordsOf(kRequest)[0]).stream, kMBNRStream);
  EXPECT_EQ(Step("gbshared") >> 8 & 0xFFFF, 4u | 4u << 8) << "four SBSLow, four SBSHigh";
  ClearCalls();

  EXPECT_EQ(Step("gbstop", 2), 0u);
  EXPECT_EQ(Step("gbdown", 2), 0u);
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop, 2), 1u);
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop, 0), 0u);
  EXPECT_EQ(StartedCount(), 1u);
  const uint64_t before = FramesAtFlow(0);
  board.RunFor(200ms);
  EXPECT_GT(FramesAtFlow(0), before) << "channel 0's frames still reach the video flow";
  EXPECT_EQ(RecordsOf(kRelease), 0u) << "no MBNR release under channel 0";
  EXPECT_EQ(Step("gbshared") >> 8 & 0xFFFF, 4u | 4u << 8);

  EXPECT_EQ(Step("gbstop", 0), 0u);
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop, 0), 1u);
  const uint64_t stopped = FramesAtFlow(0);
  board.RunFor(200ms);
  EXPECT_EQ(FramesAtFlow(0), stopped) << "no frame after the stop";
  ASSERT_EQ(RecordsOf(kRelease), 1u);
  EXPECT_EQ(As<sMCacheRelease>(back_channel.RecordsOf(kRelease)[0]).stream, kMBNRStream);
  EXPECT_EQ(Step("gbshared") >> 8 & 0xFFFF, 0u);
  EXPECT_EQ(StartedCount(), 0u);
  EXPECT_EQ(Step("gbstop", 0), 0u) << "a stop with nothing started touches nothing";
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop, 0), 1u);
}

// After Unbind and ChannelTearDown alone, no pipe or pool of channel 0 remains,
// nor "AFECommonPool"; the graph-wide pools stay, and a new set-up makes
// "AFECommonPool" again.
TEST_F(GraphRun, ATearDownRemovesTheChannelsObjectsAndKeepsTheGraphs) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  EXPECT_NE(debug.Find("AFECommonPool"), std::nullopt);
  EXPECT_NE(debug.Find("FlowChronelStripProcess00"), std::nullopt);
  EXPECT_EQ(Step("gbunbind", 0), 0u);
  EXPECT_EQ(Step("gbtear", 0), 0u);
  for (const char* name :
       {"FlowAlgoOutLTM00", "FlowVFlowAlgDataOut00", "FlowISPEngeVFlowACK00",
        "FlowChronelStripProcess00", "FlowICOut00", "FlowChronelOut00", "AFECommonPool"}) {
    EXPECT_EQ(debug.Find(name), std::nullopt) << name;
  }
  for (const char* name : {"FlowZRMeta", "FlowalgoBuf", "FlowMeshGrid", "FlowPCEAFDX"}) {
    EXPECT_NE(debug.Find(name), std::nullopt) << name;
  }
  EXPECT_EQ(Step("gacount"), 0u);
  EXPECT_EQ(Step("gasetup", 0), 0u);
  EXPECT_NE(debug.Find("AFECommonPool"), std::nullopt);
}

// The depth engine, its algorithm and the frame history serve every channel and outlive each:
// channel 0 unbound and torn down leaves none of its pins in them. Their pin tables once still
// named the channel's deleted pipes and pools, which a later stop's timed-out dump read.
TEST_F(GraphRun, ATornDownChannelLeavesNoPinInTheFiltersEveryChannelShares) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  const char* const shared[] = {"PDE", "PCEAlgoT", "FlowChronel"};
  for (const char* filter : shared) {
    EXPECT_NE(debug.Info(filter).find("00)"), std::string::npos) << filter << " is bound";
  }
  EXPECT_EQ(Step("gbdown", 0), 0u);
  for (const char* filter : shared) {
    const std::string pins = debug.Info(filter);
    EXPECT_EQ(pins.find("00)"), std::string::npos) << filter << ":\n" << pins;
  }
}

// The common raw pools serve every rear channel at the size of their first
// request; a larger request from the host, and a shared temporal-filter
// reference larger than the shared buffers, are refused with the condition
// logged as an error, and the image runs on.
TEST_F(GraphRun, HostRequestsLargerThanTheSharedBuffersAreRefused) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  EXPECT_EQ(Step("gbrawsel", 0, 0), 0u);
  const uint64_t small = 4096 | uint64_t{4000} << 32;  // Stride 4096, 4000 pixels.
  EXPECT_EQ(Step("gbraw", 0, small, 1000 | uint64_t{4} << 32), 0u);
  EXPECT_EQ(Step("gbraw", 0, small, 2000 | uint64_t{4} << 32), uint64_t(-1));
  EXPECT_TRUE(Logged("bufferSize <= commonRawBufSize[localRawPool]"));
  EXPECT_EQ(Step("gbraw", 0, small, 800 | uint64_t{4} << 32), 0u) << "a smaller one fits";

  EXPECT_EQ(Step("gbctf", 0, 100'000 | uint64_t{256} << 32, 1), 1u);
  EXPECT_EQ(Step("gbctf", 0, 200'000 | uint64_t{256} << 32, 1), 0u);
  EXPECT_TRUE(Logged("descrCommon->ctfBufSize >= bufferSize"));
  EXPECT_EQ(Step("gbctf", 0, 100'000 | uint64_t{512} << 32, 1), 0u);
  EXPECT_TRUE(Logged("descrCommon->ctfBufStride >= stride"));
  EXPECT_EQ(Step("gbctf", 0, 50'000 | uint64_t{128} << 32, 1), 1u) << "a smaller one fits";
}

// Temporal-filter reference frames that the host's memory cannot hold, at all or only the first
// of a pair, are refused with the condition logged as an error: the host gets back every block the
// request took, and once there is room the same channel's request is served. Shared and the
// channel's own pool alike.
TEST_F(GraphRun, TemporalReferencesTheHostCannotHoldAreRefusedAndGivenBack) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  rig::HostMemory& memory = host.memory();
  const auto blocks = [&] { return memory.blocks().size(); };
  // Two planes of 100,000 bytes: one buffer fits in 256 KiB, a pair does not.
  const uint64_t shape = 100'000 | uint64_t{256} << 32;
  const uint64_t tooLarge = 0xF000'0000u | uint64_t{256} << 32;
  constexpr uint32_t kRoomForOne = 256 * 1024;
  for (const uint64_t shared : {1, 0}) {
    SCOPED_TRACE(shared ? "shared" : "own pool");
    const size_t before = blocks();
    const size_t errors = log().size();
    EXPECT_EQ(Step("gbctf", 0, tooLarge, shared), 0u);
    EXPECT_NE(log().find("pRefBuf", errors), std::string::npos);
    EXPECT_EQ(blocks(), before);

    // Leave the host room for one buffer only: a hole, then every page after it taken.
    const uint32_t hole = memory.TryAllocate(kRoomForOne);
    ASSERT_NE(hole, 0u);
    std::vector<uint32_t> filler;
    for (uint64_t size = memory.size(); size >= rig::HostMemory::kPageSize; size /= 2) {
      while (const uint32_t taken = memory.TryAllocate(size)) filler.push_back(taken);
    }
    memory.Free(hole);
    const size_t partial = log().size();
    EXPECT_EQ(Step("gbctf", 0, shape, shared), 0u);
    EXPECT_NE(log().find("pRefBuf", partial), std::string::npos);
    EXPECT_EQ(blocks(), before) << "the first buffer of the pair goes back";

    for (const uint32_t taken : filler) memory.Free(taken);
    EXPECT_EQ(Step("gbctf", 0, shape, shared), 1u);
    EXPECT_EQ(blocks(), before + 2);
    EXPECT_EQ(Step("gbctffr", 0), 0u);
    EXPECT_EQ(blocks(), before);
  }
}

// A channel's own raw pool asked for fewer buffers than it holds gives the surplus back to the
// host; a larger size replaces them all.
TEST_F(GraphRun, AShrinkingRawRequestFreesTheBuffersItNoLongerCounts) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  const auto blocks = [this] { return host.memory().blocks().size(); };
  const size_t before = blocks();
  const uint64_t shape = 4096 | uint64_t{4000} << 32;
  EXPECT_EQ(Step("gbraw", 0, shape, 1000 | uint64_t{8} << 32), 0u);
  EXPECT_EQ(blocks(), before + 8);
  EXPECT_EQ(Step("gbraw", 0, shape, 1000 | uint64_t{4} << 32), 0u);
  EXPECT_EQ(blocks(), before + 4) << "the four past the count go back to the host";
  EXPECT_EQ(Step("gbraw", 0, shape, 2000 | uint64_t{6} << 32), 0u);
  EXPECT_EQ(blocks(), before + 6);
}

/// The host block that holds `address`, if any.
std::optional<rig::HostMemory::Block> BlockHolding(const rig::HostMemory& memory,
                                                   uint64_t address) {
  for (const auto& [handle, block] : memory.blocks()) {
    if (address >= block.address && address < uint64_t{block.address} + block.size) return block;
  }
  return std::nullopt;
}

/// gbsifrq's answer: the pool's free buffers, and the first one's address above.
uint64_t FreeOf(uint64_t answer) { return answer & 0xFFFF'FFFF; }
uint64_t AddressOf(uint64_t answer) { return answer >> 32; }

// A stopped channel's SIFR blocks go, and with the last started channel the
// common ones; each pool is emptied first, so that none hands out buffers in
// memory the host has taken back. The pools have room for more buffers than
// the host asked for.
TEST_F(GraphRun, TheSifrPoolsAreEmptiedBeforeTheirBlocksGo) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gbgstart"), 0u);
  for (const uint64_t common : {1u, 0u}) {
    SCOPED_TRACE(common ? "the graph's common blocks" : "the channel's own blocks");
    const uint64_t own = common ^ 1;
    StartChannel(0);
    // 640 x 480, four thumbnails.
    EXPECT_EQ(Step("gbsifr", 0, 640 | uint64_t{480} << 32, 4 | common << 32), 0u);
    const uint64_t thumbnails = Step("gbsifrq", 0, BUFFPOOL_THUMBNAIL, own);
    const uint64_t hueMaps = Step("gbsifrq", 0, BUFFPOOL_HUEMAP, own);
    EXPECT_EQ(FreeOf(thumbnails), 4u);
    EXPECT_EQ(FreeOf(hueMaps), 8u) << "at least eight hue maps";
    ASSERT_TRUE(BlockHolding(host.memory(), AddressOf(thumbnails)).has_value());
    ASSERT_TRUE(BlockHolding(host.memory(), AddressOf(hueMaps)).has_value());

    EXPECT_EQ(Step("gbstop", 0), 0u);
    EXPECT_EQ(FreeOf(Step("gbsifrq", 0, BUFFPOOL_THUMBNAIL, own)), 0u);
    EXPECT_EQ(FreeOf(Step("gbsifrq", 0, BUFFPOOL_HUEMAP, own)), 0u);
    Settle();
    EXPECT_FALSE(BlockHolding(host.memory(), AddressOf(thumbnails)).has_value());
    EXPECT_FALSE(BlockHolding(host.memory(), AddressOf(hueMaps)).has_value());
  }
}

// The graph's streaming mode chooses the register-bank modes at once and the
// capture's streaming mode at the next start: mode 2 starts the capture in
// mode 4, mode 3 in mode 7 whatever the start asks for.
TEST_F(GraphRun, TheStreamingModeChoosesTheCapturesBanksAndStartMode) {
  struct Case {
    uint64_t graphMode, startMode, captureMode, bankMode;
  };
  constexpr Case kCases[] = {{0, 1, 1, 0}, {0, 2, 4, 0}, {2, 1, 1, 1}, {3, 1, 7, 1}, {1, 2, 4, 1}};
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gbgstart"), 0u);
  ASSERT_EQ(Step("gaup", 0), 0u);
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::Message() << "graph mode " << c.graphMode << ", start " << c.startMode);
    ClearCalls();
    Step("gbsmode", 0, c.graphMode, 0);
    EXPECT_EQ(LastArgument(Target::kCapture, Op::kRegisterBankOpModeSet, 0, 1), c.bankMode);
    EXPECT_EQ(LastArgument(Target::kChronel, Op::kRegisterBankOpModeSet, 0, 0), c.bankMode);
    ClearCalls();
    EXPECT_EQ(Step("gbstart", 0, c.startMode), 0u);
    EXPECT_EQ(LastArgument(Target::kCapture, Op::kStreamingModeSet, 0, 1), c.captureMode);
    EXPECT_EQ(Step("gbstop", 0), 0u);
  }
}

// General processing runs a channel's back end without its sensor: a channel
// stopped while it is active gives the frame history's buffers back instead of
// stopping its channel there; on a streaming channel its start only sets the
// flag.
TEST_F(GraphRun, GeneralProcessingKeepsTheFrameHistoryChannel) {
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gbgstart"), 0u);
  ASSERT_EQ(Step("gaup", 0), 0u);
  ClearCalls();
  EXPECT_EQ(Step("gbgpst", 0), 0u);
  EXPECT_EQ(Step("gbstart", 0), 0u);
  EXPECT_EQ(Step("gbstop", 0), 0u);
  EXPECT_EQ(Calls(Target::kChronel, Op::kFlushMasterSlaveSyncFrames, 0), 1u);
  EXPECT_EQ(Calls(Target::kChronel, Op::kCmdReleaseInternalBuffers, 0), 1u);
  EXPECT_EQ(Calls(Target::kCapture, Op::kCaptureStop, 0), 1u);
  EXPECT_EQ(Step("gbgpsp", 0), 0u);

  ClearCalls();
  EXPECT_EQ(Step("gbstart", 0), 0u);
  EXPECT_EQ(Step("gbgpst", 0), 0u) << "on a streaming channel: the flag alone";
  EXPECT_EQ(Step("gbgpsp", 0), 0u);
  EXPECT_EQ(Step("gbstop", 0), 0u);
  EXPECT_EQ(Calls(Target::kChronel, Op::kFlushMasterSlaveSyncFrames, 0), 0u);
}

// A channel's reset goes to the wrapper its channel belongs to; the session
// status is zeroed, then each wrapper fills its part.
TEST_F(GraphRun, ResetAndSessionStatusGoToTheChannelsWrappers) {
  Boot();
  SetSensor(0, true, false);
  SetSensor(2, true, false);
  ClearCalls();
  EXPECT_EQ(Step("gbreset", 0), 0u);
  EXPECT_EQ(Step("gbreset", 2), 0u);
  // A wrapper's calls are recorded under its first channel: 0 for the rear wrapper, 2 for the
  // front one.
  EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset, 0), 1u);
  EXPECT_EQ(Calls(Target::kWrapper, Op::kChannelReset, 2), 1u);
  EXPECT_EQ(LastArgument(Target::kWrapper, Op::kChannelReset, 2, 0), 2u);
  EXPECT_EQ(Step("gbsess"), uint64_t{1} << 32) << "the 180 bytes are zeroed first, no more";
  EXPECT_EQ(Calls(Target::kWrapper, Op::kCmdSessionStatusGet), 2u);
}

/// The host blocks asked for with a four-character tag.
size_t BlocksTagged(const rig::HostMemory& memory, const char (&tag)[5]) {
  const uint32_t word =
      uint32_t(tag[0]) << 24 | uint32_t(tag[1]) << 16 | uint32_t(tag[2]) << 8 | uint32_t(tag[3]);
  size_t count = 0;
  for (const auto& [handle, block] : memory.blocks()) count += block.tag_word == word ? 1 : 0;
  return count;
}

// The pyramid is the graph's and goes with the last started channel; a
// channel's VHDR registration buffers go with its own stop. Format 19 packs
// three pixels into four bytes: level 1 of 3000 pixels has 4 x 500 = 2000
// bytes a line, 2048 with its stride.
TEST_F(GraphRun, ThePyramidOutlivesAStopAndTheRegistrationBuffersDoNot) {
  Boot();
  SetSensor(0, true, false);
  SetSensor(2, true, false);
  ASSERT_EQ(Step("gbgstart"), 0u);
  StartChannel(0);
  StartChannel(2);
  const auto pyramidBlocks = [this] {
    return BlocksTagged(host.memory(), "PYRY") | BlocksTagged(host.memory(), "PYRU") << 8 |
           BlocksTagged(host.memory(), "PYR0") << 16;
  };
  constexpr size_t kWholePyramid = 5 | 5 << 8 | 4 << 16;  // Y, UV, scale 0.
  const uint64_t pyramid = 2 | uint64_t{19} << 8 | uint64_t{1} << 16 | uint64_t{1} << 17;
  EXPECT_EQ(Step("gbpyr", 0, 3000 | uint64_t{2000} << 32, pyramid), 0u);
  EXPECT_EQ(pyramidBlocks(), kWholePyramid);
  EXPECT_EQ(Step("gbchbuf", 0, 0) >> 32, 2048u) << "level 1's Y stride";
  EXPECT_EQ(Step("gbpyr", 2, 3000 | uint64_t{2000} << 32, pyramid), 0u);
  EXPECT_EQ(pyramidBlocks(), kWholePyramid) << "a complete pyramid asks for nothing more";
  EXPECT_EQ(Step("gbvhdr", 2, 1920 | uint64_t{1080} << 32), 0u);
  EXPECT_EQ(Step("gbchbuf", 2) & 0xFFFF'FFFF, 8u);
  EXPECT_EQ(BlocksTagged(host.memory(), "VREG"), 8u);

  EXPECT_EQ(Step("gbstop", 2), 0u);
  Settle();
  EXPECT_EQ(Step("gbchbuf", 2) & 0xFFFF'FFFF, 0u);
  EXPECT_EQ(BlocksTagged(host.memory(), "VREG"), 0u);
  EXPECT_EQ(pyramidBlocks(), kWholePyramid) << "channel 0 runs on";
  EXPECT_EQ(Step("gbstop", 0), 0u);
  Settle();
  EXPECT_EQ(Step("gbshared") >> 24 & 0xFF'FFFF, 0u);
  EXPECT_EQ(pyramidBlocks(), 0u);
}

// Classic face detection is counted over the image's channels; a channel that
// the host gives to the AI camera takes no classic detection until it gets it
// back.
TEST_F(GraphRun, FaceDetectionIsCountedAndTheAiCameraTakesAChannelFromIt) {
  Boot();
  SetSensor(0, true, false);
  SetSensor(2, true, false);
  ASSERT_EQ(Step("gbgstart"), 0u);
  ASSERT_EQ(Step("gaup", 0), 0u);
  ASSERT_EQ(Step("gaup", 2), 0u);
  const auto enabled = [this](uint64_t ch) { return Step("gbfd", ch) & 0xFF; };
  const auto permitted = [this](uint64_t ch) { return Step("gbfd", ch) >> 8 & 0xFF; };
  const auto aiCam = [this](uint64_t ch) { return Step("gbfd", ch) >> 16 & 0xFF; };
  const auto count = [this] { return Step("gbfd", 0) >> 32; };
  const uint64_t before = count();
  EXPECT_EQ(permitted(0), 1u) << "after the set-up";

  EXPECT_EQ(Step("gbfdon", 0, 1), 0u);
  EXPECT_EQ(Step("gbfdon", 0, 1), 0u);
  EXPECT_EQ(enabled(0), 1u);
  EXPECT_EQ(count(), before + 1) << "a second enable counts nothing";

  EXPECT_EQ(Step("gbcfgfd", 2, 1), 0u);
  EXPECT_TRUE(Logged("Config FD 1 (AiCam 2)\n"));
  EXPECT_EQ(permitted(2), 0u);
  EXPECT_EQ(aiCam(2), 1u);
  EXPECT_EQ(Step("gbfdon", 2, 1), 0u);
  EXPECT_EQ(enabled(2), 0u) << "the AI camera has the channel";
  EXPECT_EQ(count(), before + 1);

  EXPECT_EQ(Step("gbcfgfd", 2, 0), 0u);
  EXPECT_EQ(permitted(2), 1u);
  EXPECT_EQ(aiCam(2), 0u);
  EXPECT_EQ(Step("gbfdon", 2, 1), 0u);
  EXPECT_EQ(count(), before + 2);
  EXPECT_EQ(Step("gbfdoff", 2, 1), 0u);
  EXPECT_EQ(Step("gbfdoff", 0, 1), 0u);
  EXPECT_EQ(Step("gbfdoff", 0, 1), 0u);
  EXPECT_EQ(enabled(0), 0u);
  EXPECT_EQ(count(), before) << "a second disable counts nothing";
}

// Host-fed pools are recorded in the slots their ids name, for the binding of
// the front end to hand on; ids 18 and 25 are recorded nowhere.
TEST_F(GraphRun, HostFedPoolsLandInTheSlotsTheirIdsName) {
  struct Slot {
    uint64_t kind, slot;
  };
  struct Case {
    uint64_t id;
    std::vector<Slot> slots;
  };
  const std::vector<Case> cases = {
      {1, {{FILTER_VIDEOFLOW, 0}}},
      {4, {{FILTER_IC, 6}}},
      {5, {{FILTER_STILLFLOW, 18}, {FILTER_VIDEOFLOW, 18}}},
      {6, {{FILTER_VIDEOFLOW, 3}}},
      {7, {{FILTER_STILLFLOW, 2}}},  // The still flow exists.
      {9, {{FILTER_VIDEOFLOW, 1}}},
      {12, {{FILTER_PDEPROC, 0}}},
      {16, {{FILTER_PDEPROC, 6}}},
      {17, {{FILTER_PDEPROC, 4}}},
      {19, {{FILTER_STILLFLOW, 5}}},
      {20, {{FILTER_STILLFLOW, 4}}},
      {21, {{FILTER_VISRESIZE, 2}}},
      {22, {{FILTER_STILLFLOW, 25}}},
      {23, {{FILTER_STILLFLOW, 26}}},
      {26, {{FILTER_IC, 9}}},
      {28, {{FILTER_PDEPROC, 9}}},
  };
  Boot();
  SetSensor(0, true, false);
  ASSERT_EQ(Step("gaup", 0), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "id " << c.id);
    for (const Slot& s : c.slots) EXPECT_NE(Step("gbslot", 0, s.kind, s.slot), 1u);
    EXPECT_EQ(Step("gbdyn", 0, c.id), 0u);
    for (const Slot& s : c.slots) {
      EXPECT_EQ(Step("gbslot", 0, s.kind, s.slot), 1u) << "kind " << s.kind << ", slot " << s.slot;
    }
  }
  for (const uint64_t ignored : {18u, 25u}) {
    EXPECT_EQ(Step("gbdyn", 0, ignored), 0u);
  }
  EXPECT_EQ(Step("gbslot", 0, FILTER_VIDEOFLOW, 18), 1u) << "from id 5, untouched";
}

}  // namespace
