// The camera board's platform, seen from the host and from the devices.
#include <regex>

#include "rig/hosts/camera/camera_board.h"
#include "rig/testing/scenario.h"
#include "vrn/bsp/tests/platform_jobs.h"
#include "vrn/bsp/wire/host_interface.h"
#include "vrn/wire/build_information.h"

namespace {

using namespace std::chrono_literals;
using namespace platform_test;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

/// Notes each handler's call and withdraws the request, as serving a device would.
class Witness : public rig::Device {
 public:
  // The processor is held by reference, so the camera must outlive the witness.
  explicit Witness(rig::camera::Processor& processor) : processor_(processor) {}

  // Raises or withdraws one interrupt. A host timer also needs its status register set: 12 becomes
  // timer 4, whose status is at 0x94. The subtraction is stored unsigned, so a number below 8
  // wraps to a huge value and skips the timer branch.
  void Request(int number, uint32_t timer_status = 2) {
    const unsigned timer = number - bsp::wire::interrupt::kFirstHostTimer;
    if (timer < bsp::wire::interrupt::kHostTimers) {
      processor_.host_interface().Poke32(bsp::wire::host_interface::TimerStatus(timer),
                                         timer_status);
    }
    // Only a status above `kTimerIdle` raises the input, so 1 and 0 both lower it.
    processor_.interrupts().SetInput(number, timer_status > 1);
  }
  // Leaves the list empty, so that each batch of calls is judged by itself.
  std::vector<int> TakeCalls() { return std::exchange(calls_, {}); }

  uint64_t Read(uint64_t, unsigned) override { return 0; }
  // The handler in the image writes its own number here. Lowering the input at once keeps a served
  // source from being delivered again when the handler unmasks it.
  void Write(uint64_t, unsigned, uint64_t number) override {
    calls_.push_back(number);
    Request(number, 0);
  }

 private:
  rig::camera::Processor& processor_;
  std::vector<int> calls_;
};

class Platform : public rig::Scenario {
 protected:
  Platform() { board.bus().AddDevice("witness", kWitness, sizeof(uint32_t), witness); }

  void Start(Job job) {
    camera.Start();
    host.SetScratch(kJobRegister, std::to_underlying(job));
  }
  void RunUntilLog(Job job, std::string_view text) {
    Start(job);
    host.AwaitLog(text);
  }
  bool done() { return host.Scratch(kDoneRegister) == 1; }
  const std::string& log() { return host.log().text(); }

  // Raises all the requests before the board runs again, so the order of the result is the order
  // of service and not that of the requests.
  std::vector<int> CallsAfter(std::initializer_list<int> requests) {
    for (const int number : requests) witness.Request(number);
    board.RunFor(1ms);
    return witness.TakeCalls();
  }

  // Takes the first match. The leading space and the colon keep X1 from matching X10. If the
  // register was not logged, the expectation fails and `stoull` then throws on the empty match.
  uint64_t LoggedRegister(const std::string& name) {
    std::smatch match;
    EXPECT_TRUE(std::regex_search(log(), match, std::regex(" " + name + ": 0x([0-9A-F]{16})\n")));
    return std::stoull(match[1], nullptr, 16);
  }

  // `host` and `witness` are initialised from `camera`, so it must stay declared before them.
  rig::CameraBoard camera{board, "bsp_test_image"};
  rig::VrnHost& host = camera.host();
  Witness witness{camera.processor()};
};

TEST_F(Platform, PassesItsSelfTest) {
  // Waiting for the closing line means that a failure logged by an earlier check is already in the
  // text examined below.
  RunUntilLog(Job::kSelfTest, "self-test done");
  EXPECT_THAT(log(), Not(HasSubstr("FAILED")));
  EXPECT_THAT(log(), HasSubstr("Wiring is currently disabled for mem type 0"));
}

TEST_F(Platform, WiresPagesOnDemand) {
  RunUntilLog(Job::kPageWiring, "self-test done");
  EXPECT_THAT(log(), Not(HasSubstr("FAILED")));
  // 0x1000000 is 16 MiB, which is `kSharedBase`.
  EXPECT_THAT(log(), HasSubstr("Shared window : base : 0x1000000 [dynamic wiring]"));
}

TEST_F(Platform, ServesEveryKindOfInterrupt) {
  RunUntilLog(Job::kInterrupts, "listening");
  // Reading an event masks its source, so the second round shows that the handlers unmasked
  // theirs.
  for (int round = 0; round < 2; ++round) {
    // The requests go in descending order and must be served in ascending order. 40 must not be
    // served at all; nothing withdraws it, so it is still raised in the second round.
    EXPECT_THAT(CallsAfter({110, 109, 108, 107, 103, 40, 14}),
                ElementsAre(14, 103, 107, 108, 109, 110));
    // Status 1 is idle, not pending, so 13 must be missing from the calls that follow.
    witness.Request(13, 1);
    EXPECT_THAT(CallsAfter({12, 8}), ElementsAre(8, 12));
  }
  // The word of pin 5. 0x180 is the trigger mode 0x380 without `kInterruptEnable`, which is 0x200.
  EXPECT_EQ(board.bus().Read32(bsp::wire::kPinsBase + 4 * kExternalPin), 0x180);
}

TEST_F(Platform, UartEchoesMoreThanItsRingHolds) {
  rig::camera::Uart& uart = camera.processor().uart();
  camera.processor().interrupts().Connect(kUartTransmit, uart.transmit_interrupt());
  camera.processor().interrupts().Connect(kUartReceive, uart.receive_interrupt());
  RunUntilLog(Job::kUart, "listening");
  // UBRDIV: `kSampleRate4` with a divisor of 0x33.
  EXPECT_EQ(uart.Peek32(0x28), 0xC0033);

  std::string text;
  // Counting upwards makes a lost, repeated or swapped piece show in the comparison. The text ends
  // with 777 and has 3002 characters.
  for (int number = 0; text.size() < 3000; ++number) text += std::to_string(number) + " ";
  uart.Type(text);
  // The wait also ends if too much is sent; the exact comparison then fails.
  board.RunUntil([&] { return uart.sent().size() >= text.size(); }, 1s, "the echo");
  EXPECT_EQ(uart.sent(), text);
}

TEST_F(Platform, ResumeRestoresMasksAndTimers) {
  Start(Job::kSuspend);
  host.AwaitBoot();
  camera.PowerOffWhenStopped();
  board.RunFor(1s);
  camera.Resume();
  host.AwaitLog("both timers run");
  EXPECT_THAT(log(), HasSubstr("hook 0\nhook 1\n------- Resumed -------\n"));
  // 103 is served after the resume, while 40 stays unserved as it does in the interrupts job.
  EXPECT_THAT(CallsAfter({40, 103}), ElementsAre(103));
}

TEST_F(Platform, ShutdownWaitsForTheHardware) {
  Start(Job::kShutdown);
  host.AwaitBoot();
  board.RunUntil([&] { return host.stopped(); }, 1s, "the shutdown");
  EXPECT_TRUE(camera.processor().AllowsPowerOff());
  // 4 is the first doorbell and 103 a line of the controller; neither may lead to a handler's call
  // any more.
  EXPECT_THAT(CallsAfter({4, 103}), IsEmpty());
  EXPECT_EQ(camera.core().state(), rig::Core::State::kWaiting);

  // An interrupt alone must not end the shutdown. Only when bit 0 of the run status is set may the
  // image report that it is done.
  camera.core().SetIrq(true);
  board.RunFor(100us);
  EXPECT_FALSE(done());
  board.bus().Write32(bsp::wire::kRunStatusRegister, 1);
  board.RunUntil([&] { return done(); }, 1ms, "the end of the shutdown");
}

TEST_F(Platform, EnvironmentCanBeTornDown) {
  Start(Job::kTeardown);
  // The end is read from the done register, because this job cannot log it.
  board.RunUntil([&] { return done(); }, 1s, "the teardown");
  EXPECT_THAT(camera.memory().blocks(), IsEmpty());
}

TEST_F(Platform, Arm64OnlyNullReadIsReportedAndDumped) {
  camera.core().ExpectStop();
  RunUntilLog(Job::kFault, "Backtrace:: \n");
  EXPECT_THAT(log(), HasSubstr("Exception:\n  Type: 0 (Synchronous)\nCD: Prepare4Coredump:\n"));
  EXPECT_THAT(log(), HasSubstr("Possible Exception TASK = MAIN, PC: 0x"));
  // The faulting read is 8 bytes past null.
  EXPECT_EQ(LoggedRegister("FAR"), 8);
  EXPECT_EQ(LoggedRegister("ESR") >> 26, 0x25);  // A data abort at this level.
  EXPECT_TRUE(host.core_dump_ready());

  const bsp::wire::CoreDump dump = camera.processor().ReadCoreDump();
  // The pattern shows that the registers were saved before the fault handling overwrote them: x9
  // must hold 0xC0DE09 and x15 0xC0DE0F.
  for (int n = 9; n <= 15; ++n) EXPECT_EQ(dump.x[n], kRegisterPattern + n);
  for (int n = 0; n < 30; ++n) EXPECT_EQ(dump.x[n], LoggedRegister("X" + std::to_string(n)));
  EXPECT_EQ(dump.pc, LoggedRegister("LR"));
  EXPECT_EQ(dump.sp, dump.x[29] - 16);
  board.RunFor(1ms);
  EXPECT_EQ(camera.core().state(), rig::Core::State::kStopped);
}

TEST_F(Platform, Arm64OnlyBacktraceStartsAtTheFaultsCaller) {
  camera.core().ExpectStop();
  RunUntilLog(Job::kFaultWithBacktrace, "Backtrace");
  board.RunFor(1ms);
  std::smatch first;
  // An assertion and not an expectation, since the address below is parsed from this match.
  ASSERT_TRUE(
      std::regex_search(log(), first, std::regex("0000 q6isp \\[release\\]\t(0x[0-9a-f]+)")));
  const uint64_t address = std::stoull(first[1], nullptr, 16);
  // Entry 0000 must already lie in `target_task`, with no frame of the fault handling before it.
  EXPECT_THAT(camera.core().FormatBacktrace({&address, 1}), HasSubstr("target_task"));
}

TEST_F(Platform, Arm64OnlyColdStartWithoutReloadIsCounted) {
  RunUntilLog(Job::kInterrupts, "Restart count : 0");
  board.RunFor(5ms);
  // Starts the same board a second time, so the count must go from 0 to 1.
  Start(Job::kSelfTest);
  host.SetScratch(7, 1);  // A resume is asked for, but nothing was suspended.
  host.AwaitLog("self-test done");
  EXPECT_THAT(log(), HasSubstr("Restart count : 1"));
  EXPECT_THAT(log(), Not(HasSubstr("FAILED")));
}

TEST_F(Platform, Arm64OnlyBuildInformationIsWhereToolsLookForIt) {
  const auto build = board.bus().Load<vrn::wire::BuildInformation>(0x4010);
  // The same value as `kSharedSize`, the size of the host memory window.
  EXPECT_EQ(build.sys_shared_size, 0x9F000000);
  EXPECT_EQ(board.bus().Read32(0x4110), 0x05000000);
  EXPECT_STREQ(build.compilemode.data(), "release");
  EXPECT_EQ(board.bus().Read32(0x4068), 0xD503201F);
}

using PlatformWithoutHost = rig::Scenario;

TEST_F(PlatformWithoutHost, ServesItselfAndLogsToTheUart) {
  rig::camera::Processor processor(board, "bsp_test_image");
  // No host is there to provide the shared window, so plain RAM takes its place.
  board.bus().AddRam("host memory", bsp::wire::kSharedBase, bsp::wire::kSharedSize);
  // The job goes straight into scratch register 6, at offset 0x118, and has to be there before the
  // power comes on.
  processor.host_interface().Poke32(bsp::wire::host_interface::kScratch + 4 * kJobRegister,
                                    std::to_underlying(Job::kSimulatedHost));
  processor.PowerOn();
  // A reference, so the condition below sees the text grow.
  const std::string& console = processor.uart().sent();
  board.RunUntil([&] { return console.contains("granted 1\n"); }, 1s, "the console");
  EXPECT_THAT(console, HasSubstr("mode = HOST"));
  EXPECT_THAT(console, HasSubstr("ExtraHeapAdd():80\n"));
}

}  // namespace
