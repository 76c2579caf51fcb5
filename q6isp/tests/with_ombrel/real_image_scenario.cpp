// The real camera image beside the neural engine's: the host's property 0x1B0C sets the AI
// camera's five networks up through the engine's program server, and after the engine's endpoint
// has gone and come back (suspended meanwhile) a channel restart sets them up again on a new
// block. Judged by what crossed the media bus (the snoop) and the server's own counts.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "ombrelfw/wire/command.h"
#include "q6isp/tests/with_ombrel/engine_rig.h"
#include "q6isp/wire/capture_sync_commands.h"
#include "q6isp/wire/command.h"

namespace {

using namespace engine_test;
using Status = q6isp::wire::Status;
using Message = rig::MediaBusSnoop::ProgramMessage;
namespace link = ::ombrel::wire;

constexpr uint32_t kChannel = 0;
constexpr uint32_t kEnableProperty = 0x1B0C;
constexpr uint32_t kNone = 0xFFFFFFFF;
constexpr rig::Duration kSetUpTime = std::chrono::milliseconds(100);
/// A program block of 2,840 bytes in host memory.
constexpr uint32_t kProgramBlockPages = rig::HostMemory::kPageSize;

class EngineBesideTheCamera : public RealImageWithEngine {
 protected:
  /// The property, then the set-up's end: its one block mapped by the engine.
  Answer SetUpNetworks() {
    q6isp::wire::sCIspCmdChProperty property{};
    property.property = kEnableProperty;
    property.value = 1;
    const Answer answer = Command(q6isp::wire::CISP_CMD_CH_PROPERTY_WRITE, kChannel, property);
    (void)board.TryRunUntil([&] { return SharedBlock().has_value(); }, kSetUpTime);
    return answer;
  }

  /// The camera's requests from `first` on: a description, then a load, of each network in turn,
  /// each answered by its reply with the network's version and the ids the load hands out.
  /// Answers the ids, network by network.
  std::vector<std::pair<uint32_t, uint32_t>> ExpectSetUp(size_t first) {
    std::vector<Message> requests, replies;
    for (const Message& m : link.snoop().messages()) {
      const bool set_up = m.command() <= 1 || m.command() == 4 || m.command() == 5;
      if (!set_up) continue;
      (m.way == rig::MediaBusSnoop::Way::kFromCamera ? requests : replies).push_back(m);
    }
    std::vector<std::pair<uint32_t, uint32_t>> ids;
    EXPECT_EQ(requests.size(), first + 10);
    EXPECT_EQ(replies.size(), first + 10);
    if (requests.size() < first + 10 || replies.size() < first + 10) return ids;
    for (size_t k = 0; k < std::size(kNetworks); ++k) {
      SCOPED_TRACE(kNetworks[k].program);
      const Message& describe = requests[first + 2 * k];
      const Message& load = requests[first + 2 * k + 1];
      EXPECT_EQ(describe.command(), 0u);
      EXPECT_EQ(describe.program(), kNetworks[k].program);
      EXPECT_EQ(load.command(), 1u);
      EXPECT_EQ(load.program(), kNetworks[k].program);
      const Message& described = replies[first + 2 * k];
      const Message& loaded = replies[first + 2 * k + 1];
      EXPECT_EQ(described.command(), 4u);
      EXPECT_EQ(loaded.command(), 5u);
      EXPECT_LT(describe.at, described.at);
      EXPECT_LT(described.at, load.at);
      EXPECT_LT(load.at, loaded.at);
      EXPECT_TRUE(described.block && loaded.block);
      if (!described.block || !loaded.block) continue;
      EXPECT_EQ(described.block->description.version.get(), kNetworks[k].version);
      const auto& context = loaded.block->context;
      EXPECT_NE(context.programId.get(), kNone);
      EXPECT_NE(context.processId.get(), kNone);
      ids.emplace_back(context.programId.get(), context.processId.get());
    }
    return ids;
  }

  std::optional<rig::HostMemory::Block> SharedBlock() {
    // Of the camera's blocks that the engine has mapped, the one past the program blocks' size.
    std::optional<rig::HostMemory::Block> found;
    for (const auto& [handle, block] : camera.memory().blocks()) {
      if (block.users == 2 && block.size > kProgramBlockPages) found = block;
    }
    return found;
  }
};

TEST_F(EngineBesideTheCamera, TheEnablePropertySetsUpFiveNetworksAtTheirVersions) {
  ASSERT_NO_FATAL_FAILURE(BootBoth());
  ASSERT_EQ(SetUpNetworks().status, Status::kDone);
  const auto ids = ExpectSetUp(0);
  EXPECT_EQ(ids.size(), 5u);
  const std::string info = link.ServerInfo();
  EXPECT_THAT(info, testing::HasSubstr("  total request GetDescription = 5\n"));
  EXPECT_THAT(info, testing::HasSubstr("  total request LoadProgram = 5\n"));
  EXPECT_THAT(info, testing::HasSubstr("  total request CallProc = 0\n"));
  EXPECT_TRUE(SharedBlock().has_value()) << "one block for the networks' buffers";
  EXPECT_GT(link.camera_rings(), 0u);
  EXPECT_GT(link.engine_rings(), 0u);
  EXPECT_EQ(link.snoop().malformed(), 0u);
}

TEST_F(EngineBesideTheCamera, AfterTheEngineRestartsAChannelRestartSetsTheNetworksUpAgain) {
  ASSERT_NO_FATAL_FAILURE(StreamWide());
  RunFrames(10);
  link.Boot();
  ASSERT_TRUE(link.Open());
  ASSERT_EQ(SetUpNetworks().status, Status::kDone);
  const auto first_ids = ExpectSetUp(0);
  const auto old_block = SharedBlock();
  ASSERT_TRUE(old_block.has_value());

  EXPECT_EQ(link.CameraEndpoint(q6isp::wire::CISP_CMD_IPC_ENDPOINT_UNSET), Status::kDone);
  EXPECT_EQ(link.EngineEndpoint(link::CBRYX_CMD_IPC_ENDPOINT_UNSET), link::Status::kDone);
  // Both sides let the old block go; the host takes its pages back and marks them, and nothing
  // may write them again.
  rig::HostMemory& memory = camera.memory();
  ASSERT_FALSE(memory.blocks().contains(old_block->handle)) << "the old block is gone";
  const uint32_t guard = memory.TryAllocate(old_block->size);
  ASSERT_EQ(guard, old_block->address);
  std::ranges::fill(memory.Bytes(guard, old_block->size), std::byte{0xA5});
  EXPECT_EQ(link.SuspendAndResumeEngine(), link::Status::kDone);
  ASSERT_TRUE(link.Open());
  ASSERT_NO_FATAL_FAILURE(StopChannel(kChannel));
  ASSERT_NO_FATAL_FAILURE(StartChannel(kChannel));
  (void)board.TryRunUntil(
      [&] {
        const auto block = SharedBlock();
        return block && block->handle != old_block->handle;
      },
      kSetUpTime);

  const auto again = ExpectSetUp(10);
  EXPECT_EQ(again, first_ids) << "the server hands out the programs it set up once";
  const std::string info = link.ServerInfo();
  EXPECT_THAT(info, testing::HasSubstr("  total request GetDescription = 10\n"));
  EXPECT_THAT(info, testing::HasSubstr("  total request LoadProgram = 10\n"));
  EXPECT_TRUE(SharedBlock().has_value()) << "a new block";
  EXPECT_TRUE(std::ranges::all_of(memory.Bytes(guard, old_block->size), [](std::byte b) {
    return b == std::byte{0xA5};
  })) << "nothing wrote the old block once it was let go";
  EXPECT_EQ(link.engine().task_manager().faults(), 0u);
}

}  // namespace
