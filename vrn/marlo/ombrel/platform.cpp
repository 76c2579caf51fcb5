// The port's values and interrupt numbering in the neural-engine image.
#include <bit>

#include "vrn/marlo/CPlatformISRManager.h"
#include "vrn/marlo/host_interface.h"
#include "vrn/marlo/port_config.h"

namespace vrn::marlo {
namespace {

constexpr wire::BoardMap kBoard = wire::kNeuralEngineBoard;

// The framework's interrupt numbers.
constexpr int kLastExternal = 104;
constexpr int kFirstTimer = 106, kLastTimer = 107;
constexpr int kFirstWrapperEvent = 108, kLastWrapperEvent = 110;
constexpr int kFirstDoorbell = 111, kLastDoorbell = 142;

/// All doorbells arrive on one line, so masking one of them masks them all.
class InterruptManager final : public CPlatformISRManager {
 public:
  InterruptManager(const char* name, CObject* parent) : CPlatformISRManager(name, parent) {}

 private:
  static constexpr int kDoorbellSource = kBoard.doorbell_line;

  Route RouteOf(int number) const override {
    namespace ids = kernel::wire;
    const auto within = [number](int first, int last) { return number >= first && number <= last; };
    if (within(0, kLastExternal)) return {ids::ExternalInterrupt(number), number};
    if (within(kFirstTimer, kLastTimer)) return {ids::LocalTimerInterrupt(number), number};
    if (within(kFirstWrapperEvent, kLastWrapperEvent)) return {ids::WrapperEvent(number), number};
    if (within(kFirstDoorbell, kLastDoorbell))
      return {ids::ExternalInterrupt(kDoorbellSource), kDoorbellSource};
    return {};
  }

  void ServiceRoutine(int source) override {
    if (source == kDoorbellSource) {
      ServeDoorbells();
    } else {
      Dispatch(source);
    }
    Unmask(source);
  }

  void ServeDoorbells() {
    CPlatformIPIManager& doorbells = CPlatformIPIManager::Instance();
    for (uint32_t pending = doorbells.Read(); pending != 0; pending &= pending - 1) {
      const int bit = std::countr_zero(pending);
      // A handler clears its own doorbell. One that has none would hold the line up for good.
      if (!HasHandler(kFirstDoorbell + bit)) doorbells.Clear(bit);
      Dispatch(kFirstDoorbell + bit);
    }
  }
};

/// The framework's 0 (most urgent) to 127 become the kernel's 31 down to 0.
unsigned KernelPriority(int priority) {
  constexpr int kMostUrgent = 31, kLevelsPerKernelLevel = 4;
  return static_cast<uint8_t>(kMostUrgent - priority / kLevelsPerKernelLevel);
}

}  // namespace

constinit const PortConfig kPortConfig{
    .environment_name = "Pelor",
    .board = kBoard,
    .tasks = {.kernel_priority = KernelPriority,
              .spawn_factor = 4,
              .stack_unit = 4,
              .stack_granule = 16},
    .timeout_unit = base::Milliseconds(1),
    .task_lookup_retry = base::Milliseconds(2400),
    .main_priority = 64,
    .main_stack_size = 1024,
    .first_doorbell_interrupt = kFirstDoorbell,
    .create_interrupt_manager = [](const char* name, CObject* parent) -> CISRManager* {
      return new InterruptManager(name, parent);
    },
    .page_wiring = true,
    .mmu_logger = true,
    .mmu_log = kFrameworkMmuLog,
    .wires_heap = true,
    .aligns_shared_blocks = true,
    .rounds_synchronous_shared_requests = true,
    .every_timer_is_rtos_instance = false,
};

}  // namespace vrn::marlo
