// The port's values and interrupt numbering in the video-encoder image.
#include <array>
#include <bit>

#include "vrn/marlo/CPlatformISRManager.h"
#include "vrn/marlo/host_interface.h"
#include "vrn/marlo/port_config.h"

namespace vrn::marlo {
namespace {

// Gives the port its settings and an interrupt manager that translates framework interrupt numbers
// into kernel interrupts. External, timer and wrapper numbers each resolve to a route, which is
// attached on registration and detached with the last handler. Doorbells have no route of their
// own: one kernel line serves them, and its handler reads the pending bits from
// CPlatformIPIManager and dispatches those whose software flag is set. kPortConfig ties this
// together through its factory function.
constexpr wire::BoardMap kBoard = wire::kVideoEncoderBoard;

// The framework's interrupt numbers.
constexpr int kLastExternal = 95;
constexpr int kFirstTimer = 105, kLastTimer = 106;
constexpr int kFirstWrapperEvent = 107, kLastWrapperEvent = 110;
// The doorbells take the numbers 112 to 115.
constexpr int kFirstDoorbell = 112, kDoorbells = 4;

constexpr uint32_t kTimerLine = 9;

/// The doorbells share one line and are masked in software, each by itself.
class InterruptManager final : public CPlatformISRManager {
 public:
  InterruptManager(const char* name, CObject* parent) : CPlatformISRManager(name, parent) {
    // Attached for the manager's whole life, so registering a doorbell need not touch the line.
    MRL_interrupt_attach(kDoorbellLine, SynchronizationHandler, this);
  }
  ~InterruptManager() override { MRL_interrupt_detach(kDoorbellLine); }

  int Register(int number, Handler handler, void* argument) override {
    if (IsDoorbell(number)) {
      // A newly registered doorbell stays silent until Unmask sets its flag.
      Mask(number);
    } else {
      Attach(RouteOf(number));
    }
    return CPlatformISRManager::Register(number, handler, argument);
  }

  void Unregister(int handle) override {
    CPlatformISRManager::Unregister(handle);
    const int number = NumberOf(handle);
    // The base has already removed the handler, so HasHandler tells whether another one still
    // needs the interrupt. Handle 0 never leads to a detach.
    if (handle != 0 && !HasHandler(number)) Detach(RouteOf(number));
  }

  void Mask(int number) override {
    if (!IsDoorbell(number)) return CPlatformISRManager::Mask(number);
    // Only the flag changes. Disabling the line would silence the other doorbells too.
    doorbell_enabled_[number - kFirstDoorbell] = false;
  }

  void Unmask(int number) override {
    if (!IsDoorbell(number)) return CPlatformISRManager::Unmask(number);
    doorbell_enabled_[number - kFirstDoorbell] = true;
    // The flag is set before the line is enabled, so a doorbell that is already pending finds it
    // true and is dispatched.
    MRL_interrupt_enable(kDoorbellLine);
  }

 private:
  static constexpr mrl_interrupt_id kDoorbellLine =
      kernel::wire::ExternalInterrupt(kBoard.doorbell_line);

  static bool IsDoorbell(int number) {
    return number >= kFirstDoorbell && number < kFirstDoorbell + kDoorbells;
  }

  Route RouteOf(int number) const override {
    namespace ids = kernel::wire;
    const auto within = [number](int first, int last) { return number >= first && number <= last; };
    if (within(0, kLastExternal)) return {ids::ExternalInterrupt(number), number};
    // Both timer numbers lead to the same kernel interrupt; the route's second value keeps them
    // apart.
    if (within(kFirstTimer, kLastTimer)) return {ids::LocalTimerInterrupt(kTimerLine), number};
    if (within(kFirstWrapperEvent, kLastWrapperEvent)) return {ids::WrapperEvent(number), number};
    // The gaps, 96 to 104 and 111, end here with an empty route, and so do the doorbells.
    return {};
  }

  void ServiceRoutine(int source) override { Dispatch(source); }

  static void SynchronizationHandler(void* manager) {
    auto& self = *static_cast<InterruptManager*>(manager);
    CPlatformIPIManager& doorbells = CPlatformIPIManager::Instance();
    // Each round drops the lowest set bit: a pending value of 6 serves bit 1, leaves 4, then
    // serves bit 2 and ends.
    for (uint32_t pending = doorbells.Read(); pending != 0; pending &= pending - 1) {
      const int bit = std::countr_zero(pending);
      // Cleared before the dispatch, so that a ring during the handler becomes pending again
      // instead of being wiped out after it. A ring on a masked doorbell is cleared as well, and
      // Unmask does not bring it back.
      doorbells.Clear(bit);
      if (bit < kDoorbells && self.doorbell_enabled_[bit]) self.Dispatch(kFirstDoorbell + bit);
    }
  }

  // Indexed by doorbell, not by interrupt number: number 114 uses entry 2.
  std::array<bool, kDoorbells> doorbell_enabled_{};
};

}  // namespace

// Initialised at compile time, so it can be read before any constructor has run. Priorities reach
// the kernel unchanged: main_priority stays 20.
constinit const PortConfig kPortConfig{
    .environment_name = "kiwan64",
    .board = kBoard,
    .tasks = {.kernel_priority = [](int priority) { return static_cast<unsigned>(priority); },
              .spawn_factor = 1,
              .stack_unit = 1,
              .stack_granule = 4096},
    .timeout_unit = base::Micros(1),
    .task_lookup_retry = {},
    .main_priority = 20,
    .main_stack_size = 2048,
    .first_doorbell_interrupt = kFirstDoorbell,
    .create_interrupt_manager = [](const char* name, CObject* parent) -> CISRManager* {
      return new InterruptManager(name, parent);
    },
    .page_wiring = false,
    .mmu_logger = false,
    // Nothing in the image wires or unwires pages; its log keeps only failures.
    .mmu_log = {.capacity = 64,
                .operation_names = {"WIRED", "UNWIRED", "FAILED WIRING", "FAILED UNWIRING"},
                .records_wiring = false,
                .prints_registry = false},
    .wires_heap = false,
    .aligns_shared_blocks = false,
    .rounds_synchronous_shared_requests = false,
    .every_timer_is_rtos_instance = true,
};

}  // namespace vrn::marlo
