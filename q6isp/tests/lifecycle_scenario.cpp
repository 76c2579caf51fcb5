// The camera image from power-on to its end, as the host sees it.
#include <cstdio>
#include <numeric>
#include <regex>
#include <string>
#include <string_view>

#include "rig/hosts/camera/camera_board.h"
#include "rig/hosts/camera/camera_client.h"
#include "rig/hosts/vrn/debug_client.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using namespace q6isp::wire;
using testing::ContainsRegex;
using testing::Each;
using testing::HasSubstr;
using testing::Not;

// Members are built in declaration order: the camera on the scenario's board, then the host taken
// from that camera, then both clients on that host, so reordering them would hand a client an
// unbound reference.
class Lifecycle : public rig::Scenario {
 protected:
  void Boot() {
    camera.Boot();
    client.AwaitReady();
  }
  // Power goes off only after the image has answered the suspend command. The status is an EXPECT,
  // so a failed suspend is recorded and the power-off still runs.
  void SuspendAndPowerOff() {
    EXPECT_EQ(client.Call(CISP_CMD_SUSPEND).status, Status::kDone);
    camera.PowerOffWhenStopped();
  }
  // The count comes back from the running image through a command, so the tests also use it as
  // proof that the image still answers after a boot or resume.
  uint32_t ChannelCount() {
    return client.Call<ConfigGetCommand>(CISP_CMD_CONFIG_GET).record.channel_count;
  }
  const std::string& log() { return host.log().text(); }

  rig::CameraBoard camera{board};
  rig::VrnHost& host = camera.host();
  rig::CameraClient client{host};
  rig::DebugClient debug{host};
};

TEST_F(Lifecycle, BootsWithWhatTheHostTellsIt) {
  host.settings().platform_id = 175;
  host.settings().physical_base = 0x8123'4000;
  // Argument n holds 0xA00 + n, so a log row shows which arguments it prints. Of the 22 given, the
  // image is expected to report 20: its last row ends at 0xa13, argument 19.
  host.settings().boot_arguments.resize(22);
  std::iota(host.settings().boot_arguments.begin(), host.settings().boot_arguments.end(), 0xA00);
  // Board 175 has a camera PMU: argument 15 is where the boot loader left the SPMI masters'
  // addresses, which the board fills in when it is 0.
  host.settings().boot_arguments[15] = 0;
  camera.processor().SetClockMhz(400);
  Boot();
  char arguments_12_to_17[96];
  // Formatted only after the boot, because argument 15 was 0 until the board filled it in.
  std::snprintf(arguments_12_to_17, sizeof arguments_12_to_17,
                "    0012: 0x000a0c 0x000a0d 0x000a0e %#08x 0x000a10 0x000a11\n",
                host.settings().boot_arguments[15]);

  const rig::VrnHost::Requirements& asked = host.requirements();
  // The extra heap of 0x5000000 bytes is 80 MiB, the same 80 that the log's ExtraHeapAdd() line
  // shows below.
  EXPECT_EQ(std::tuple(asked.channel_count, asked.table_size, asked.descriptor_size,
                       asked.extra_heap_size, asked.flag),
            std::tuple(7, 44864, 256, 0x5000000, 0));
  EXPECT_EQ(host.channel_count(), 7);
  EXPECT_EQ(host.channel("TERMINAL").descriptor().slot_count, 512);
  EXPECT_EQ(host.channel("IO_T2H").descriptor().ring_address,
            host.startup_block().table_address + 0xAD00);
  EXPECT_EQ(host.Scratch(3), 0);
  // The run-control word: the processor's run bit, and in bits 8-15 the 4 that the ISP's static
  // tunables give the wrapper.
  EXPECT_EQ(board.bus().Read32(0x2'2B40'0040), 0x401);

  size_t position = 0;
  for (const char* text : {
           "- TAMBRO ---",
           "  Platform : mode = TARGET, ID = 0x0000af, HW = 00000000.00000000\n",
           "  System Clock : 400000000 Hz\n",
           "  Boot arguments entries : 20\n",
           static_cast<const char*>(arguments_12_to_17),
           "    0018: 0xa12 0xa13\n",
           "  Physical memory base : 0x81234000 [TLB base 0x",
           "size : 16777216 [0x1000000] [16.0 MB]\n",
           "  Application : q6isp [release]\n",
           "ExtraHeapAdd():80\npage wiring: disabled\nmmu logger : enabled\n",
           "[ISP] CTRL READY\n",
       }) {
    // Each search starts where the previous text was found, which enforces the order. A miss has
    // to end the test, since npos would make the later searches fail too.
    position = log().find(text, position);
    ASSERT_NE(position, std::string::npos) << text << " is missing or out of order in\n" << log();
  }
}

TEST_F(Lifecycle, BootsWithoutExtraHeapOrArguments) {
  host.settings().extra_heap_size = 0;
  host.settings().boot_arguments.clear();
  Boot();
  // The two lines must be adjacent: with no arguments, no argument row may stand between them.
  EXPECT_THAT(log(), HasSubstr("Boot arguments entries : 0\n  Physical"));
  EXPECT_THAT(log(), Not(HasSubstr("Extra heap :")));
  EXPECT_EQ(ChannelCount(), 6);
}

TEST_F(Lifecycle, ResumesAgainAndAgainThenDumpsOnRequest) {
  Boot();
  for (int round = 0; round < 3; ++round) {
    SuspendAndPowerOff();
    EXPECT_EQ(host.Scratch(0), 0x08042006);
    // Emptied while the core is off, so the "Resumed" line awaited below can only come from this
    // round.
    host.log().Clear();
    board.RunFor(100ms);
    camera.Resume();
    EXPECT_EQ(host.Scratch(7), 0x08042006);
    host.AwaitLog("------- Resumed -------\n");
    EXPECT_EQ(ChannelCount(), 6);
    // A cold boot logs a restart count, as BootsColdAfterAReload checks; its absence shows that
    // the image resumed instead of starting over.
    EXPECT_THAT(log(), Not(HasSubstr("Restart count")));
  }

  // The doorbell alone is no request.
  host.RingDoorBell(0);
  board.RunFor(1ms);
  EXPECT_FALSE(host.core_dump_ready());

  const std::span<std::byte> area = board.bus().Bytes(0xFF'C000, 0x4000);
  // A non-zero fill makes the zeros expected below proof that the dump wrote them. Only the eight
  // bytes at offset 0x118 (0xFFC118) differ, so the two ranges checked stop at 0x118 and restart
  // at 0x120.
  std::ranges::fill(area, std::byte{0xEE});
  camera.core().ExpectStop();
  host.RequestCoreDump();
  board.RunUntil([&] { return host.core_dump_ready(); }, 1s, "the core dump");
  EXPECT_EQ(board.bus().Read64(0xFF'C118), uint64_t{1} << 32);
  EXPECT_THAT(area.first(0x118), Each(std::byte{}));
  EXPECT_THAT(area.subspan(0x120), Each(std::byte{}));
  board.RunFor(1ms);
  EXPECT_EQ(camera.core().state(), rig::Core::State::kStopped);
}

TEST_F(Lifecycle, AHundredSuspendsAndResumesLoseDoubleAndKeepNothing) {
  constexpr int kCycles = 100, kCallsACycle = 4;
  constexpr std::string_view kResumed = "------- Resumed -------\n";
  // What the heap holds, without its high-water marks.
  const auto heap = [&] {
    const std::string text = debug.Text(rig::DebugClient::Command::kHeapStatistics);
    std::string held;
    for (const std::string_view line : {"allocated memory:", "allocated blocks:"}) {
      const size_t at = text.find(line);
      if (at != std::string::npos) held += text.substr(at, text.find('\n', at) - at + 1);
    }
    return held;
  };
  Boot();
  const std::string held = heap();
  // Guards the final comparison: if the statistics lacked these lines, two empty strings would
  // compare equal.
  ASSERT_THAT(held, HasSubstr("allocated blocks:"));
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    for (int call = 0; call < kCallsACycle; ++call) ASSERT_EQ(ChannelCount(), 6);
    SuspendAndPowerOff();
    host.log().Clear();
    board.RunFor(10ms);
    camera.Resume();
    host.AwaitLog(kResumed);
    ASSERT_EQ(ChannelCount(), 6);
    // Gives a second "Resumed" line time to arrive before the check that the first and last
    // occurrences are the same one.
    board.RunFor(1ms);
    const std::string& text = log();
    EXPECT_EQ(text.find(kResumed), text.rfind(kResumed)) << "resumed once";
  }
  EXPECT_EQ(heap(), held);
}

TEST_F(Lifecycle, BootsColdAfterAReload) {
  Boot();
  SuspendAndPowerOff();
  host.log().Clear();
  // Loading the image again between power-off and boot is what separates this path from Resume().
  camera.core().Load();
  Boot();
  EXPECT_THAT(log(), HasSubstr("Restart count : 0\n"));
  EXPECT_EQ(ChannelCount(), 6);
}

TEST_F(Lifecycle, PlatformObjectsDescribeThemselves) {
  Boot();
  board.RunFor(10ms);
  EXPECT_THAT(debug.Info("QueuePool"), ContainsRegex("  pool = 1663\n.*  free = [0-9]+zun\n"));
  EXPECT_THAT(debug.Info("RTOSTimer"), HasSubstr("RTOS timer = YES\n  Interrupt line = 105 "));
  EXPECT_THAT(debug.Info("GPTimer0"), HasSubstr("  started = NO\n"));
  EXPECT_THAT(debug.Info("GPIO"), HasSubstr("registers = 8\n  base address = 0x22bae4100\n"));
  EXPECT_THAT(debug.Info("MMUManager"), HasSubstr("len = 0x5000000 [83886080], 1, 0,"));
  EXPECT_THAT(debug.Info("TaskPool"), HasSubstr("  exchanged = 1\n"));  // "MAIN" has ended.

  // The kernel's timer, line 105, with its one handler, ticks every millisecond.
  const auto timer_ticks = [&] {
    host.log().Clear();
    debug.Info("ISRManager");
    host.AwaitLog("  Line 3 IRQs = ");
    board.RunFor(1ms);
    std::smatch count;
    EXPECT_TRUE(std::regex_search(
        log(), count, std::regex(R"(\[03\]\[09\] count = ([0-9]+) - registered callbacks = 1\n)")))
        << log();
    return count.empty() ? 0 : std::stoi(count[1]);
  };
  const int before = timer_ticks();
  board.RunFor(10ms);
  // The first call runs 1 ms after its dump and the test another 10 ms, so 11 ticks separate the
  // two readings, give or take one.
  EXPECT_NEAR(timer_ticks() - before, 11, 1);
}

TEST_F(Lifecycle, Arm64OnlyNoTaskUsesHalfOfItsStack) {
  Boot();
  debug.set_verbose(true);
  // Walking every object verbosely, then suspending and resuming, puts load on the tasks before
  // the table with their stack use is read.
  debug.Text(rig::DebugClient::Command::kObjectInfoRecursive, debug.Environment().handle);
  ASSERT_EQ(ChannelCount(), 6);
  SuspendAndPowerOff();
  camera.Resume();
  const std::string tasks = debug.Info("TaskPool");
  // Finding a known task first shows that the table was really printed; without it, the missing
  // "!!" would also hold for an empty answer.
  EXPECT_THAT(tasks, HasSubstr("| TASKTERMINATOR\n"));
  EXPECT_THAT(tasks, Not(HasSubstr("!!")));
}

}  // namespace
