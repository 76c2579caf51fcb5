// "SPUApp", the hub's own application service: the image's version, a few properties routed to
// other services, the processor's power state, the baseband coexistence lines, and diagnostic
// commands (echo, scheduled wake and panic, DRAM holds, pins, a forwarder, a clock measurement and
// load injection into another loop).
#pragma once

#include <array>
#include <cstdint>

#include "kernel/power_state.h"
#include "zizov/SPU/service/spu.h"

namespace spu::app {

/// Commands and properties, as the host numbers them.
namespace command {
inline constexpr uint32_t kEcho = 0, kPanicAfter = 32, kWakeAfter = 33, kHoldDram = 34,
                          kDrivePin = 35, kReadPin = 36, kSleepAwake = 37, kTestFlags = 38,
                          kForward = 39, kMeasureClock = 40, kInjectLoad = 41, kAcknowledge = 42,
                          kPanic = 121;
}
namespace property {
inline constexpr uint32_t kVersion = 20, kCpuPowerState = 44, kAudioIdentity = 69, kForward70 = 70,
                          kSummaries = 71, kRejected72 = 72, kHapticsFirst = 208,
                          kHapticsLast = 211, kUnsupported213 = 213, kDrawlen = 218,
                          kUnsupported220 = 220, kCpuPowerCount = 221, kBasebandLines = 222,
                          kForceWakeClients = 223, kQuietConsole = 228;
}

inline constexpr uint16_t kScheduledWakeReport = 208;

}  // namespace spu::app

class PellumApp final : public SPUService {
 public:
  PellumApp();

  void dispatchCommand(SPUCommand& command) override;

 private:
  struct PowerStatistics {
    base::Micros last_change{};
    base::Micros idle_total{};
    base::Micros running_total{};
    uint32_t idle_exits = 0;
    uint32_t running_exits = 0;
    kernel::PowerState last_state = kernel::PowerState::kRunning;
  };

  Status start(RunLoop& loop) override;
  void systemReady(RunLoop& loop) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;

  // Properties.
  Status VersionText(Reply& reply) const;
  Status AudioIdentities(Reply& reply);
  Status Summaries(Reply& reply);
  Status ForceWakeClients(Reply& reply) const;
  Status SetCpuPowerState(Bytes data);
  Status SetSummaries(Bytes data, Context context);
  Status SetCpuPowerCount(Bytes data);
  Status QuietConsole(Bytes data);

  // Commands.
  Status ArmSeconds(TimeoutEventSource& source, Bytes in);
  Status HoldDram(Bytes in);
  Status DrivePin(Bytes in, Reply& reply);
  Status ReadPin(Bytes in, Reply& reply);
  Status TestFlags(Bytes in);
  Status Forward(Bytes in, Reply& reply);
  Status MeasureClock(Reply& reply);
  Status InjectLoad(Bytes in, Reply& reply);
  [[noreturn]] void Panic(Bytes in);

  // Actions.
  void SendScheduledWake();
  void StartDramHold();
  void EndDramHold();
  void BusyWait();
  static void HoldRoutine(void* app);
  static void SleepAwakeRoutine(void* app);
  void OnPowerChange(kernel::PowerState from, kernel::PowerState to);

  TimeoutEventSource wake_source_;
  TimeoutEventSource panic_source_;
  TimeoutEventSource load_source_;
  TimeoutEventSource dram_start_source_;
  TimeoutEventSource dram_end_source_;
  base::Micros busy_length_{};
  bool busy_masked_ = false;
  SPUServiceDescriptor* load_service_ = nullptr;
  PowerStatistics power_;
  uint32_t cpu_power_state_ = 0;
  uint32_t cpu_power_count_ = 0;
  SPUServiceDescriptor* haptics_ = nullptr;
  RunLoop* loop_ = nullptr;
  uint32_t dram_hold_seconds_ = 0;
  std::array<uint32_t, 3> test_flags_{};
};
