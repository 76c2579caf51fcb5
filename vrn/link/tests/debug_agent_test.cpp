// The debug agent, through the host's client.
#include "vrn/link/tests/loopback_rig.h"

namespace loopback {
namespace {

namespace wire = vrn::wire;
using namespace std::chrono_literals;
using enum wire::DebugCommand;
using testing::AllOf;
using testing::HasSubstr;
using Status = wire::DebugStatus;

class DebugAgent : public OnEachPort {
 protected:
  DebugAgent() { target->Boot(); }

  // Serves get and set alike. A set answers with the value it replaced, which the level tests rely
  // on.
  uint32_t Value(wire::DebugCommand command, uint32_t handle, uint32_t value = 0) {
    const auto answer = debug.Call(command, wire::DebugHandleValue{handle, value});
    EXPECT_EQ(answer.status, Status::kDone);
    return answer.record.value;
  }

  /// The listing that a walk by index leads one to expect.
  void Walk(const rig::DebugClient::Object& object, size_t depth, int& number, std::string& text) {
    // Numbers run on through the whole walk, parent before children, and one bar is added for each
    // level: the fifth object, if at depth 2, starts with [004] ||+.
    text += rig::Format("  [%03d] %s+ %#x - %s\n", number++, std::string(depth, '|').c_str(),
                        object.handle, object.name.c_str());
    const auto children = debug.Children(object.handle);
    EXPECT_EQ(children.size(), object.child_count) << object.name;
    EXPECT_EQ(children.size(), Value(kChildrenTotal, object.handle)) << object.name;
    for (const auto& child : children) Walk(child, depth + 1, number, text);
  }
};
LOOPBACK_ON_EACH_PORT(DebugAgent);

TEST_P(DebugAgent, WalkListingAndSearchAgreeOnTheTree) {
  // Power adds the frame pipeline and the bus user under LOOPBACK, so that the tree has some
  // depth.
  target->Run(Power{1});
  const auto root = debug.Root();
  EXPECT_EQ(std::tuple(root.name, root.debug_level, root.child_count), std::tuple("ROOT", 20, 1u));
  EXPECT_EQ(debug.Children(root.handle).at(0).handle, debug.Find("LOOPBACK")->handle);

  for (const auto& top : {root, debug.Environment()}) {
    int number = 0;
    std::string expected;
    Walk(top, 0, number, expected);
    // Keeps the comparison from passing on a nearly empty tree.
    EXPECT_GT(number, 8);
    EXPECT_THAT(debug.Text(kObjectList, top.handle), HasSubstr(expected));
  }
  EXPECT_THAT(debug.Text(kObjectInfoRecursive, 0),
              AllOf(HasSubstr("OBJECT: PoolMan child of LOOPBACK"), HasSubstr("    NONE\n"),
                    HasSubstr("total command acked = 0"), HasSubstr("Processed commands = 1\n")));
  EXPECT_THAT(
      debug.Text(kObjectInfoRecursive, debug.Environment().handle),
      AllOf(HasSubstr("[0000]: TERMINAL [UNIDIRECTIONAL]"), HasSubstr("[0002]: IO_T2H \n")));
}

TEST_P(DebugAgent, SetsLevelsOfObjectsAndMachines) {
  const uint32_t controller = debug.Find("LOOPBACK")->handle;
  // The answer is the old level, and 1000 is cut to 255. The recursive set further down takes
  // handle 0 for the root, so it answers with the root's 20 and not with LOOPBACK's 255.
  EXPECT_EQ(Value(kDebugLevelSet, controller, 1000), 20u);
  EXPECT_EQ(Value(kDebugLevelGet, controller), 255u);
  EXPECT_EQ(Value(kDebugLevelSetRecursive, 0, 5), 20u);
  EXPECT_EQ(debug.Find("LOOPBACK")->debug_level, 5);
  target->Run(Flood{.error_length = 1});
  board.RunFor(1ms);
  EXPECT_FALSE(host.log().Contains("ERR: "));

  EXPECT_EQ(debug.Call<wire::DebugFsmTotal>(kFsmTotal).record.count, 1u);
  const auto machine = debug.Call(kFsmByIndex, wire::DebugFsmByIndex{0}).record;
  EXPECT_STREQ(machine.name, "LOOPBACKFSM");
  // The machine goes by two names: LOOPBACKFSM, which Controller built with NameAppend, and Idler,
  // from its table. Both must lead to one handle.
  EXPECT_EQ(debug.Call(kFsmByName, wire::DebugFsmByName{"Idler"}).record.handle, machine.handle);
  EXPECT_EQ(Value(kFsmDebugLevelSet, machine.handle, 256), 10u);
  EXPECT_EQ(Value(kFsmDebugLevelGet, machine.handle), 255u);
  EXPECT_EQ(debug.Text(kFsmLog, machine.handle), "");
  // Index 0 is the only one in use, and the handle of an object is not accepted as that of a
  // machine.
  EXPECT_EQ(debug.Call(kFsmByIndex, wire::DebugFsmByIndex{1}).status, Status::kFailed);
  EXPECT_EQ(debug.Call(kFsmDebugLevelGet, wire::DebugHandleValue{controller}).status,
            Status::kFailed);
}

TEST_P(DebugAgent, ReportsOnThePlatform) {
  const std::string tasks = debug.Text(kTaskList);
  for (const char* task : {"LOOPBACK", "DEBUG AGENT", "ChMan03"})
    EXPECT_THAT(tasks, HasSubstr(task));
  EXPECT_THAT(debug.Text(kConfiguration), HasSubstr("mode = TARGET"));
  EXPECT_THAT(debug.Text(kInterruptStatistics), HasSubstr("registered callbacks = 1"));
  EXPECT_THAT(debug.Text(kMmuLog), HasSubstr("WIRED"));
  EXPECT_THAT(debug.Text(kHeapStatistics), HasSubstr("- " + debug.Environment().name + " ---"));
  EXPECT_EQ(debug.Text(kKernelStatisticsFull), "");
  // The request carries 9 and 9, so a 0 must come from the target and cannot be an echo.
  EXPECT_EQ(debug.Call(kUnitTestStatus, wire::DebugUnitTestStatus{9, 9}).record.passes, 0u);
  EXPECT_EQ(debug.Call(kPerformanceStart, uint32_t{0x11}).status, Status::kDone);
  EXPECT_EQ(debug.Call<wire::DebugPerformanceStop>(kPerformanceStop).record.counter_count,
            GetParam() == Port::kRtxc ? 8u : 0u);
}

TEST_P(DebugAgent, PoolsShowThatAPowerCycleLeaksNothing) {
  const auto totals = [&] {
    const std::string pools = debug.Text(kKernelPools);
    return pools.substr(0, pools.find("  Occurred"));
  };
  const std::string before = totals();
  const size_t blocks = memory.blocks().size();
  EXPECT_THAT(before, HasSubstr("  Mailboxes: Total: 128, Available = 128\n"));
  target->Run(Power{1});
  // If power took nothing from the pools, the equality below would prove nothing.
  EXPECT_NE(totals(), before);
  target->Run(Power{0});
  EXPECT_EQ(totals(), before);
  EXPECT_EQ(memory.blocks().size(), blocks);
}

TEST_P(DebugAgent, RefusesForgedAndStaleHandles) {
  target->Run(Power{1});
  // PoolMan goes away with Power{0}, which leaves a handle that was good a moment ago.
  const uint32_t stale = debug.Find("PoolMan")->handle;
  target->Run(Power{0});

  debug.set_verbose(true);
  for (const uint32_t handle : {stale, 0x4010u, 0xFFFFFFFFu}) {
    for (const int code : {6, 7, 8, 9, 10, 11, 12, 13, 17, 18, 19, 28}) {
      const std::array<uint32_t, 16> record{handle};
      EXPECT_EQ(debug.Call(wire::DebugCommand(code), record).status, Status::kFailed) << code;
    }
  }
  EXPECT_FALSE(debug.Find(std::string(32, 'x')));
  EXPECT_FALSE(debug.Find("nobody"));
  EXPECT_EQ(debug.Call(kRootGet, uint32_t{}).status, Status::kFailed);  // No room for the answer.
  EXPECT_EQ(debug.Call(wire::DebugCommand{40}, uint32_t{}).status, Status::kUnsupported);
  // Controller's SpecialFn adds its four arguments: 1 + 2 + 4 + 2^40 is 0x10000000007. The high
  // bit shows that they travel in 64 bits.
  debug.Call(kSpecialFn,
             wire::DebugSpecialFn{debug.Find("LOOPBACK")->handle, {1, 2, 4, 1ul << 40}});

  // This line comes from the last command, so once it is there the earlier ones can be checked
  // without waiting. They give the command in hex: 1c is code 28 and 13 is code 19.
  host.AwaitLog("return = 10000000007 \n");
  EXPECT_THAT(host.log().text(),
              AllOf(HasSubstr("DEBUG AGENT: CMD = 1c - Wrong component handle : 0x4010\n"),
                    HasSubstr("CMD = 13 - Wrong FSM handle"), HasSubstr("name too long [> 31]"),
                    HasSubstr("No object with such name : nobody\n")));
}

TEST_P(DebugAgent, TextStaysWithinItsSizeAndTheMessage) {
  const uint32_t root = debug.Root().handle;
  // A size of 16 leaves 15 characters and the terminator, which cuts the text two spaces into its
  // second line. In the next call the 8-byte message is the limit and leaves 7 characters.
  EXPECT_EQ(debug.Call(kObjectInfo, wire::DebugHandleText{root, 16}, 64).text, "OBJECT: ROOT\n  ");
  EXPECT_EQ(debug.Call(kObjectInfo, wire::DebugHandleText{root, UINT32_MAX}, 8).text, "OBJECT:");

  // Size 0 sends the object's text to the log, but not that of the pools. The pools are asked for
  // first, so their text would have come before the awaited line.
  debug.Call(kKernelPools, wire::DebugText{0});
  debug.Call(kObjectInfo, wire::DebugHandleText{root, 0});
  host.AwaitLog("OBJECT: ROOT\n");
  EXPECT_FALSE(host.log().Contains("Queues: Total"));
}

}  // namespace
}  // namespace loopback
