// What the camera's controller takes of the kernel, of shared memory and of stacks, counted on the
// running image by the kernel pools' own books (through the debug agent) and by the host's ledger
// of shared blocks, each against the same framework on the same board without the camera.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "q6isp/bench/image_footprint.h"
#include "q6isp/wire/back_channel.h"
#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace q6isp::wire;
using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::Pair;
using testing::UnorderedElementsAre;

using Blocks = q6isp_bench::ImageFootprint::Blocks;
using Task = q6isp_bench::ImageFootprint::Task;

/// One board, one image, and what its debug agent and its host can tell of it.
class Booted {
 public:
  explicit Booted(rig::Board& board, const char* image) : camera_(board, image) { camera_.Boot(); }

  rig::CameraBoard& camera() { return camera_; }
  rig::CameraClient& client() { return client_; }

  /// The objects of each kernel pool in use.
  std::map<std::string, int> InUse() {
    std::map<std::string, int> in_use;
    for (const auto& [name, pool] : footprint_.Pools()) in_use[name] = pool.in_use;
    return in_use;
  }
  /// Each task of the pool by its name: its stack as given, and the most of it ever used.
  std::map<std::string, Task> Tasks() { return footprint_.Tasks(); }
  Blocks SharedBlocks() { return footprint_.SharedBlocks(); }
  /// The names of the objects below `name` whose names contain `part`, at any depth.
  std::vector<std::string> Descendants(const std::string& name, const std::string& part) {
    return footprint_.Descendants(name, part);
  }

 private:
  rig::CameraBoard camera_;
  rig::CameraClient client_{camera_.host()};
  rig::DebugClient debug_{camera_.host()};
  q6isp_bench::ImageFootprint footprint_{camera_, debug_};
};

/// The same board, first without the camera, for the framework's own share.
class Footprint : public rig::Scenario {
 protected:
  Footprint() {
    rig::Board alone(rig::ScenarioOptions());
    Booted framework(alone, "q6isp_framework_image");
    framework_objects = framework.InUse();
    framework_blocks = framework.SharedBlocks();
    framework_tasks = framework.Tasks();
  }

  /// What the camera image holds beyond the framework.
  std::map<std::string, int> MoreObjects() {
    std::map<std::string, int> more;
    for (const auto& [pool, count] : camera.InUse()) more[pool] = count - framework_objects[pool];
    return more;
  }
  Blocks MoreBlocks() {
    Blocks more = camera.SharedBlocks();
    for (const auto& [tag, size] : framework_blocks) more.erase(more.find(tag));
    return more;
  }

  std::map<std::string, int> framework_objects;
  Blocks framework_blocks;
  std::map<std::string, Task> framework_tasks;
  Booted camera{board, "q6isp"};
};

TEST_F(Footprint, TheControllerTakesItsKernelObjectsAtBoot) {
  camera.client().AwaitReady();
  // The framework's own tasks are all still there; "MAIN" has ended in both images.
  std::map<std::string, Task> tasks = camera.Tasks();
  for (const auto& [name, task] : framework_tasks) EXPECT_EQ(tasks.erase(name), 1u) << name;
  std::vector<std::string> added;
  for (const auto& [name, task] : tasks) added.push_back(name);
  // Power-on makes the channel controller "MSC" at once: its configurator with the I2C masters'
  // tasks, the power supply's, the engine's server, loop and hardware service; the graph "Flow"
  // with the two capture wrappers (each camera position's sensor core a task, six of them), the
  // sink, the motion capture and the lens controller; the neural-engine client and its bus.
  EXPECT_THAT(
      added,
      ElementsAre("CIspEngineServerQ8PipeLoop", "CIspHWQ8", "DMBusManager", "FlowMotionCaptureAOP",
                  "FlowQ8LensController", "FlowSink", "ICWrapperDualFront",
                  "ICWrapperMultiSyncCams", "ISP", "ISPParallelTask00", "ISPParallelTask01",
                  "ISPParallelTask02", "ISPParallelTask03", "ISPParallelTask04",
                  "ISPParallelTask05", "ISPPoolMan", "IspEngServerQ8", "MSCSysConfiguratorSmb00",
                  "MSCSysConfiguratorSmb02", "MSCSysConfiguratorSmb03", "OmbrelClient",
                  "PowerSupplyDrvTask", "RPCDaemon", "fakeSensorCore"));

  // What the whole graph takes of the kernel's pools, measured: every task, pipe, pool, state
  // machine and profiler of the controller, its configurator, engine and filters brings its own.
  EXPECT_THAT(MoreObjects(),
              ElementsAre(Pair("MailboxPool", 18), Pair("QueuePool", 325), Pair("ResourcePool", 75),
                          Pair("SemaphorePool", 591), Pair("SignalPool", 330), Pair("TaskPool", 29),
                          Pair("TimerPool", 20)));
  EXPECT_THAT(
      camera.Descendants("ISP", "Pipe"),
      UnorderedElementsAre("OmbrelClientPipe", "AfeProcBank1Pipe1", "AfeProcBank1Pipe1AFE",
                           "AfeProcBank1Pipe1GOC", "AfeProcBank1Pipe1PDP", "AfeProcBank0Pipe1",
                           "AfeProcBank0Pipe1AFE", "AfeProcBank0Pipe1GOC", "AfeProcBank0Pipe1PDP",
                           "AfeProcBank1Pipe0", "AfeProcBank1Pipe0AFE", "AfeProcBank1Pipe0GOC",
                           "AfeProcBank1Pipe0PDP", "AfeProcBank0Pipe0", "AfeProcBank0Pipe0AFE",
                           "AfeProcBank0Pipe0GOC", "AfeProcBank0Pipe0PDP", "PMUCmdPipe",
                           "CRPCClientPipe", "CRPCClientPipe"));
  EXPECT_THAT(camera.Descendants("ISP", "NotifCh"),
              UnorderedElementsAre("ISPNotifCh00", "ISPNotifCh01", "ISPNotifCh02", "ISPNotifCh03",
                                   "ISPNotifCh04", "ISPNotifCh05"));
}

TEST_F(Footprint, SharedBlocksComeInWholePages) {
  camera.client().AwaitReady();
  // 'CCMD' 2,716, 'RPCC' 464 and 'MISC' 3,088 bytes, each in one 16 KiB page; the extra heap's
  // 'MISC' is the framework's, whose size the camera image asks the host for. The engine's
  // register and table pools lie in one 'CONF' block, its dump bundle in 'DUMP', the memory dump's
  // record in 'MEMD'.
  EXPECT_THAT(MoreBlocks(),
              ElementsAre(Pair("CCMD", 16384), Pair("CONF", 27344896), Pair("DUMP", 868352),
                          Pair("MEMD", 16384), Pair("MISC", 16384), Pair("MISC", 32768),
                          Pair("RPCC", 16384)));

  // The RPC check's record and buffer live while the host holds its answer, and are freed after.
  rig::camera::BackChannelHost& back = camera.camera().back_channel();
  back.Delay(5ms);
  camera.client().Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  Blocks during;
  camera.camera().host().Submit(
      "IO", camera.client().Encode(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 7}),
      sizeof(WordCommand));
  board.RunUntil([&] { return !back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC).empty(); }, 1s,
                 "the RPC check's record");
  during = MoreBlocks();
  EXPECT_EQ(during.count("RPCC"), 2u);
  EXPECT_EQ(during.count("RPCB"), 1u);
  EXPECT_EQ(back.RecordsOf(CISP_CMD_BACK_CHANNEL_RPC)[0]->bytes.size(), sizeof(sBackChannelRPC));
  camera.client().Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  board.RunFor(1ms);
  EXPECT_THAT(MoreBlocks(),
              ElementsAre(Pair("CCMD", 16384), Pair("CONF", 27344896), Pair("DUMP", 868352),
                          Pair("MEMD", 16384), Pair("MISC", 16384), Pair("MISC", 32768),
                          Pair("RPCC", 16384)));
}

/// The pool gives six times the stack asked for. After the busiest paths (traces, the RPC check,
/// a start, a suspend and a resume), no camera task has used more than it asked for, and each keeps
/// at least a quarter of what it was given. An idle worker's wait takes 784 of its 1,024 bytes.
TEST_F(Footprint, StacksAreSixTimesWhatWasAskedAndAQuarterOfThatStaysUnused) {
  rig::CameraClient& client = camera.client();
  client.AwaitReady();
  client.Call(CISP_CMD_RPC_ENABLE, WordCommand{.value = 1});
  client.Call(CISP_CMD_TRACE_ENABLE, WordCommand{.value = 0xFFFFFFFF});
  client.Call(CISP_CMD_SET_ISP_RPC_CHECK_CMD, WordCommand{.value = 7});
  for (int i = 0; i < 70; ++i) client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});
  client.Call(CISP_CMD_START, StartStopCommand{});
  board.RunFor(20ms);
  client.Call(CISP_CMD_SUSPEND);
  camera.camera().PowerOffWhenStopped();
  camera.camera().Resume();
  client.Call(CISP_CMD_CONFIG_GET, ConfigGetCommand{});

  const std::map<std::string, uint32_t> asked = {
      {"ISP", 14336},
      {"RPCDaemon", 4096},
      {"ISPParallelTask00", 1152},
      {"ISPParallelTask05", 1152},
      {"ISPPoolMan", 2304},
      {"MSCSysConfiguratorSmb00", 2048},
      {"PowerSupplyDrvTask", 3328},
      {"IspEngServerQ8", 8192},
      {"CIspEngineServerQ8PipeLoop", 4096},
      {"CIspHWQ8", 4096},
      {"ICWrapperMultiSyncCams", 16384},
      {"ICWrapperDualFront", 16384},
      {"FlowSink", 2048},
      {"FlowMotionCaptureAOP", 4096},
      {"FlowQ8LensController", 4608},
      {"fakeSensorCore", 1024},
      {"DMBusManager", 4096},
      {"OmbrelClient", 4096},
  };
  const std::map<std::string, Task> tasks = camera.Tasks();
  for (const auto& [name, size] : asked) {
    const Task& task = tasks.at(name);
    EXPECT_EQ(task.stack_size, 6 * size) << name;
    std::printf("%-18s asked %5u, given %6u, used %5u\n", name.c_str(), size, task.stack_size,
                task.stack_used);
    // Natively the stacks are the rig's fibers', which the kernel does not fill or measure.
    if (!emulated()) continue;
    EXPECT_LE(task.stack_used, size) << name;
    EXPECT_LE(task.stack_used, task.stack_size * 3 / 4) << name;
  }
}

}  // namespace
