// The fixture of the endpoint scenarios: each chooses the configuration that it boots.
#pragma once

#include <optional>

#include "kernel/tests/image/wire/endpoint_commands.h"
#include "kernel/tests/test_board.h"

namespace ktest {

using namespace std::chrono_literals;
using namespace wire;
using Command = EndpointCommand;

inline constexpr uint64_t kOk = 0, kBadArgument = 0x80000001, kTooSmall = 0x80000004,
                          kNotReady = 0x80000007, kNotInitialized = 0x80000008,
                          kNotFound = 0x8000000C, kFull = 0x8000000E, kTimedOut = 0x8000000F,
                          kEmpty = 0x80000010;
inline constexpr uint64_t kForever = 0xFFFFFFFF;

class EndpointScenario : public rig::Scenario {
 protected:
  void Start(Config config) { image_.emplace(board, config).Start(); }
  void Boot(Config config) { image_.emplace(board, config).Boot(); }

  TestBoard& image() { return *image_; }
  rig::KernelHost& host() { return image_->host(); }
  rig::Core& core() { return image_->core(); }

  /// With and without waiting for the answer.
  uint64_t Ask(Command command, uint64_t argument = 0) { return image_->Run(command, argument); }
  void Tell(Command command, uint64_t argument = 0) { image_->Send(command, argument); }

  uint32_t Peek(std::string_view symbol) {
    return board.bus().Read32(core().Symbol(symbol).address);
  }

 private:
  std::optional<TestBoard> image_;
};

}  // namespace ktest
