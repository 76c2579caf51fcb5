// The board of the kernel's test image, in any of its five configurations.
//
//   ktest::TestBoard image(board, ktest::Config::kAop);
//   image.Boot();
//   EXPECT_EQ(image.Run(ArchCommand::kWakeCount), 0);
#pragma once

#include <array>
#include <cstdint>
#include <ostream>

#include "kernel/tests/image/wire/commands.h"
#include "rig/hosts/kernel/coprocessor.h"
#include "rig/testing/scenario.h"

namespace ktest {

enum class Config { kAop, kCendro, kOmbrel, kGpu, kPmp, kOwnBuffers, kHostMapped };
/// Those of the real images.
inline constexpr std::array kAllConfigs{Config::kAop, Config::kCendro, Config::kOmbrel,
                                        Config::kGpu, Config::kPmp};

/// Its short name, which also serves `testing::PrintToStringParamName`.
void PrintTo(Config config, std::ostream* out);

rig::CoprocessorLayout LayoutOf(Config config);

class TestBoard : public rig::Coprocessor {
 public:
  TestBoard(rig::Board& board, Config config) : Coprocessor(board, LayoutOf(config)) {}
  using Coprocessor::Coprocessor;

  /// Waits for the reply.
  template <typename Command>
  uint64_t Run(Command command, uint64_t argument = 0, rig::Duration limit = rig::kReplyLimit) {
    return host().Call(wire::kCommandEndpoint, wire::CommandWord(command, argument), limit);
  }
  /// Does not wait.
  template <typename Command>
  void Send(Command command, uint64_t argument = 0) {
    host().Send(wire::kCommandEndpoint, wire::CommandWord(command, argument));
  }
};

}  // namespace ktest
