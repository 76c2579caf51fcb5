// Fixtures of the scenarios for boot, exceptions, memory and power.
#pragma once

#include "kernel/tests/image/wire/arch_commands.h"
#include "kernel/tests/test_board.h"

namespace ktest {

using namespace std::chrono_literals;
using wire::ArchCommand;

class ArchBoard : public TestBoard {
 public:
  using TestBoard::Run;
  using TestBoard::TestBoard;

  /// For the commands that take a second argument.
  uint64_t RunWith(ArchCommand command, uint64_t argument, uint64_t operand) {
    Run(ArchCommand::kSetOperand, operand);
    return Run(command, argument);
  }

  /// Sends a command that must stop the image, and answers the crash log.
  rig::CrashLog Crash(ArchCommand command, uint64_t argument = 0) {
    Send(command, argument);
    return host().crash_log().AwaitCrash();
  }

  uint32_t halt_code() {
    return core().board().bus().Read32(core().Symbol("_mrl_platform_halt_code").address);
  }
};

template <Config kConfig>
class OneConfig : public rig::Scenario {
 protected:
  ArchBoard image{board, kConfig};
};

class SomeConfigs : public rig::Scenario, public testing::WithParamInterface<Config> {
 protected:
  ArchBoard image{board, GetParam()};
};

}  // namespace ktest
