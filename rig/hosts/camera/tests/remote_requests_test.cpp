// The host's executors of the focus filters' remote requests, against records laid out here as the
// image lays them out.
#include "rig/hosts/camera/remote_requests.h"

#include <cstring>
#include <numeric>

#include <gtest/gtest.h>

#include "q6isp/wire/blur_metric.h"
#include "q6isp/wire/pdaf_pixel_engine.h"
#include "rig/board/failure.h"
#include "rig/hosts/camera/back_channel_host.h"

namespace rig::camera {
namespace {

using namespace std::chrono_literals;
namespace wire = ::q6isp::wire;
using PixelContext = ::PDAF::PixelEngine::Context;

constexpr uint32_t kBase = 0x1000'0000;
constexpr uint32_t kSize = 4 << 20;
constexpr uint32_t kRecord = kBase + 0x100;
constexpr uint32_t kInputs = kBase + 0x1000;  // Four planes of 256 bytes.
// The working record lies 1 MiB into the window, well behind the input planes, which end at kBase
// + 0x1400.
constexpr uint32_t kContext = kBase + 0x10'0000;
constexpr uint32_t kOutput = kContext + offsetof(PixelContext, output);

class RemoteRequestsTest : public testing::Test {
 protected:
  // This body runs once board, memory and host are constructed, so the RAM behind the window
  // exists only from here on.
  RemoteRequestsTest() { board.bus().AddRam("host memory", kBase, kSize); }

  /// A pixel-engine update of `inputs` planes as a task sends it.
  Slot Update(uint32_t sub_command, uint32_t inputs, uint32_t context_size = sizeof(PixelContext)) {
    wire::sBackChannelRPC rpc{};
    rpc.header.id = wire::CISP_CMD_BACK_CHANNEL_RPC;
    rpc.one = 1;
    rpc.sub_command = sub_command;
    rpc.entry_count = inputs + 1;
    // The input planes come first, marked 1 in their last field, and the working record follows
    // them, marked 0. Update(17, 4) thus has five entries, with the record in entries[4]. Each
    // call overwrites the one request at kRecord, so an earlier slot then names the newer request.
    for (uint32_t i = 0; i < inputs; ++i) rpc.entries[i] = {kInputs + 256 * i, 0, 256, 1};
    rpc.entries[inputs] = {kContext, 0, context_size, 0};
    memory.Write(kRecord, rpc);
    return {kRecord, sizeof(rpc), sizeof(rpc)};
  }
  // Reads the status back from host memory, so it is an answer only once Serve has returned true.
  uint32_t StatusAnswered() { return memory.Read<wire::sBackChannelRPC>(kRecord).status; }
  /// A working record whose head says which update it is.
  std::vector<std::byte> Context(uint32_t lens_position, uint32_t implementation) {
    // All bytes but the two fields set here stay zero. The lens position is the first word of
    // params.
    std::vector<std::byte> context(sizeof(PixelContext));
    std::memcpy(&context[offsetof(PixelContext, engineImpl)], &implementation, 4);
    std::memcpy(&context[offsetof(PixelContext, params)], &lens_position, 4);
    return context;
  }

  // The order matters: memory is built on board, and host on both.
  Board board;
  HostMemory memory{board, kBase, kSize};
  BackChannelHost host{board, memory, [] {}};
};

TEST_F(RemoteRequestsTest, AnUpdateAnsweredWithZeroGetsTheOutputOfTheSameLocalUpdate) {
  std::vector<std::byte> local = Context(60, /*scalar*/ 0);
  // Fills everything from output up to scratchLayout with 7, 8, 9 and so on, wrapping at 256, so
  // that a shifted or partial copy differs from it.
  std::iota(reinterpret_cast<uint8_t*>(&local[offsetof(PixelContext, output)]),
            reinterpret_cast<uint8_t*>(&local[offsetof(PixelContext, scratchLayout)]), 7);
  host.remote().RecordLocalUpdate(local);
  // A second recorded run, at 61 and with another first output byte, shows that the answer is
  // picked by the update's head and isn't simply the latest one.
  std::vector<std::byte> other = Context(61, 0);
  other[offsetof(PixelContext, output)] = std::byte{0xEE};
  host.remote().RecordLocalUpdate(other);

  // The remote run asks for the vector implementation of the update at 60.
  memory.WriteBytes(kContext, Context(60, /*vector*/ 1));
  for (const auto [sub_command, inputs] : {std::pair{14u, 1u}, {15u, 2u}, {17u, 4u}}) {
    // Clears the output of the pass before, so that each sub-command has to write it itself.
    memory.WriteBytes(kOutput, std::vector<std::byte>(sizeof(PixelContext::output)));
    ASSERT_TRUE(host.Serve(Update(sub_command, inputs)));
    EXPECT_EQ(StatusAnswered(), wire::kRPCExeSuccess);
    const auto written = memory.Bytes(kOutput, sizeof(PixelContext::output));
    EXPECT_TRUE(std::ranges::equal(
        written, std::span(local).subspan(offsetof(PixelContext, output), written.size())))
        << sub_command;
  }
  memory.WriteBytes(kContext, Context(62, 0));
  EXPECT_THROW(host.Serve(Update(14, 1)), Failure) << "no local run of it";
}

TEST_F(RemoteRequestsTest, AnswersEachSubCommandWithItsStatusAfterItsDelay) {
  host.remote().Answer(15, wire::kRPCExeOthers, 3ms);
  host.remote().Answer(17, wire::kRPCExeIspTearDown);
  memory.WriteBytes(kOutput, std::vector<std::byte>(16, std::byte{0x5A}));

  // The same slot is offered again until Serve returns true: false at 0 ms and at 2 ms, true at 3
  // ms. Serve doesn't wait by itself; only RunFor moves the board's time.
  const Slot request = Update(15, 2);
  EXPECT_FALSE(host.Serve(request));
  board.RunFor(2ms);
  EXPECT_FALSE(host.Serve(request));
  board.RunFor(1ms);
  ASSERT_TRUE(host.Serve(request));
  EXPECT_EQ(StatusAnswered(), wire::kRPCExeOthers);
  ASSERT_TRUE(host.Serve(Update(17, 4)));
  EXPECT_EQ(StatusAnswered(), wire::kRPCExeIspTearDown);
  // A failed request gets no output, so nothing had to be recorded for it.
  EXPECT_EQ(memory.Read<uint8_t>(kOutput), 0x5A);
  // Serve was called four times, but the two calls that returned false leave no entry.
  ASSERT_EQ(host.remote().served().size(), 2u);
  EXPECT_EQ(host.remote().served()[0].sub_command, 15u);
  // A status of 7 is refused when it is set, before any request asks for it.
  EXPECT_THROW(host.remote().Answer(14, 7), Failure);
}

TEST_F(RemoteRequestsTest, TheBlurMetricRunsTheScenariosReferenceOnTheRecordAndTheLevels) {
  wire::sBackChannelRPC rpc{};
  rpc.header.id = wire::CISP_CMD_BACK_CHANNEL_RPC;
  rpc.one = 1;
  rpc.sub_command = wire::kRPCBlurMetric;
  rpc.entry_count = 4;
  // Here the record comes first and the levels follow, the reverse of the order in Update. The
  // levels shrink by half, to 128, 64 and 32 bytes, so planes[2] below is entries[3].
  rpc.entries[0] = {kContext, 0, sizeof(wire::BlurM::Context), 0};
  for (uint32_t i = 1; i < 4; ++i) rpc.entries[i] = {kInputs + 256 * i, 0, 256u >> i, 1};
  memory.Write(kRecord, rpc);
  const Slot request{kRecord, sizeof(rpc), sizeof(rpc)};

  // Without a reference the record stays as prepared: no result.
  memory.Write(kContext + offsetof(wire::BlurM::Context, result), base::Le<int32_t>(-1));
  ASSERT_TRUE(host.Serve(request));
  EXPECT_EQ(StatusAnswered(), wire::kRPCExeSuccess);
  EXPECT_EQ(memory.Read<int32_t>(kContext + offsetof(wire::BlurM::Context, result)), -1);
  size_t levels = 0;
  host.remote().BlurMetricReferenceSet(
      [&](std::span<std::byte> context, std::span<const RemoteRequests::Buffer> planes) {
        levels = planes.size();
        EXPECT_EQ(planes[2].bytes.size(), 32u);
        // Zero differs from the -1 written beforehand, so reading it back proves that the
        // reference's change to its span reached host memory.
        const int32_t measured = 0;
        std::memcpy(&context[offsetof(wire::BlurM::Context, result)], &measured, 4);
      });
  memory.Write(kContext + offsetof(wire::BlurM::Context, result), base::Le<int32_t>(-1));
  ASSERT_TRUE(host.Serve(request));
  EXPECT_EQ(levels, 3u);
  EXPECT_EQ(memory.Read<int32_t>(kContext + offsetof(wire::BlurM::Context, result)), 0);

  // Only the mark of the second level changes; the rest of the request is the one that was served
  // above.
  rpc.entries[2].attributes = 0;
  memory.Write(kRecord, rpc);
  EXPECT_THROW(host.Serve(request), Failure) << "a level not marked as an input";
}

TEST_F(RemoteRequestsTest, FailsTheRunForBuffersThatAreNotThoseOfTheRequest) {
  EXPECT_THROW(host.Serve(Update(14, 2)), Failure) << "two inputs for one";
  EXPECT_THROW(host.Serve(Update(17, 4, 1024)), Failure) << "a short record";
  // Called only to lay out a well-formed request in memory; the next write then turns the mark of
  // its first input from 1 to 0.
  Update(15, 2);
  memory.Write(kRecord + offsetof(wire::sBackChannelRPC, entries[0].attributes),
               base::Le<uint32_t>(0));
  EXPECT_THROW(host.Serve({kRecord, sizeof(wire::sBackChannelRPC), 196}), Failure)
      << "an input marked as the record";
}

}  // namespace
}  // namespace rig::camera
