// The sensor hub's start: the platform, the power thread, the main run loop, the wait for the host,
// the board, and the services. Then the main loop runs for good.
#include <array>

#include "kernel/arch/platform_start.h"
#include "kernel/arch/power.h"
#include "kernel/core/thread.h"
#include "kernel/core/vm.h"
#include "kernel/endpoints/management.h"
#include "kernel/endpoints/syslog.h"
#include "kernel/interrupts.h"
#include "kernel/patchbay.h"
#include "zizov/SPU/app/DRAMAccess.h"
#include "zizov/SPU/board/AOPTarget.h"
#include "zizov/SPU/board/platform.h"
#include "zizov/SPU/service/RunLoop.h"
#include "zizov/SPU/service/log.h"
#include "zizov/SPU/service/startup.h"
#include "zizov/aopfw/image_config.h"
#include "zizov/aopfw/platform.h"

namespace aopfw {
namespace {

// Brings the hub up in one fixed order and then becomes its main loop. Main calls Start, which
// builds the static objects, starts the kernel's platform and the devices, adjusts registers
// through short-lived windows, and only then enables interrupts and waits for the host. The
// services start last, on main_loop, which Main then runs. A failed step on the way aborts, as
// nothing here can continue without it.
constexpr unsigned kMainPriority = 15;

constexpr kernel::Patch<uint32_t> kSoc{"SOC_"};
constexpr kernel::Patch<uint32_t> kSocRevision{"SOCR"};

/// (register AND mask) OR value, on a 4 KiB window.
struct Tunable {
  uint64_t base;
  uint32_t offset;
  uint32_t width;
  // Set bits are the ones kept, the reverse of a WakeRoute's mask.
  uint64_t mask;
  uint64_t value;
};
// For the second row a register of 0xAABBCCDD becomes 0xAA0000DD after the mask and 0xAA1D96DD
// after the value. Rows of one base stand together so that ApplyTunables maps it once.
constexpr Tunable kTunables[] = {
    {0x2'4A80'0000, 0x0, 32, 0xFFFFF0FD, 0},
    {0x2'4A80'0000, 0x208, 32, 0xFF0000FF, 0x1D9600},
    {0x2'4A84'0000, 0x8, 32, 0xFE000000, 0x1249F00},
    {0x2'4A84'4000, 0x8, 32, 0xFE000000, 0x1249F00},
    {0x2'4A84'8000, 0x8, 32, 0xFE000000, 0x1249F00},
    {0x2'4A85'0000, 0x50, 32, 0xFFFFFFFE, 1},
};

/// Wake interrupts routed by power domain: (register AND NOT mask) OR (value AND mask).
struct WakeRoute {
  uint32_t key;
  uint32_t offset;
  uint32_t mask;
  uint32_t value;
};
constexpr uint64_t kWakeRoutingWindow = 0x2'4A80'0100;
// The last row touches bit 24 alone; the others replace the low 25 bits.
constexpr WakeRoute kWakeRoutes[] = {
    {0x18, 0x0, 0x1FFFFFF, 0x1000060},  {0x08, 0x4, 0x1FFFFFF, 0x1000060},
    {0x07, 0x8, 0x1FFFFFF, 0x10000C0},  {0x4A, 0xC, 0x1FFFFFF, 0x10000C0},
    {0x42, 0x10, 0x1FFFFFF, 0x1000030}, {0x4B, 0x14, 0x1000000, 0x1000000},
};

constinit RunLoop main_loop{};

// Maps the one page that holds the address and returns a window at the address itself:
// 0x2'4A80'0100 maps 0x2'4A80'0000 and starts 0x100 into it, so offsets must stay below 0xF00
// there.
hal::Window Map(uint64_t physical) {
  const hal::Address mapped =
      MRL_vm_map_device(hal::BusAddress(physical & ~uint64_t{0xFFF}), 0x1000);
  // Checked before the offset is added, which would turn a null mapping into a plausible address.
  SPU_ASSERT_VALUE(static_cast<bool>(mapped), physical);
  return hal::Window{mapped + (physical & 0xFFF)};
}

void ApplyTunables() {
  // Zero stands for no window yet; no row may have base 0, or it would write through the null
  // window.
  uint64_t mapped_base = 0;
  hal::Window window{hal::Address()};
  for (const Tunable& row : kTunables) {
    if (row.base != mapped_base) {
      window = Map(row.base);
      mapped_base = row.base;
    }
    if (row.width == 32) {
      window.write32(row.offset,
                     static_cast<uint32_t>((window.read32(row.offset) & row.mask) | row.value));
    } else if (row.width == 64) {
      window.write64(row.offset, (window.read64(row.offset) & row.mask) | row.value);
    } else {
      MRL_abort("Invalid tunable size %d", static_cast<int>(row.width));
    }
  }
}

void RouteWakeInterrupts() {
  const hal::Window window = Map(kWakeRoutingWindow);
  for (const WakeRoute& row : kWakeRoutes) {
    window.write32(row.offset, (window.read32(row.offset) & ~row.mask) | (row.value & row.mask));
  }
}

void Require(MRL_status status, const char* step) {
  if (MRL_ST_IS_ERROR(status)) MRL_abort("%s: %x", step, status);
}

void Start() {
  // Comes first because the objects must exist before any device or thread can reach them.
  ConstructPlatform();
  Require(_mrl_platform_start(), "platform");
  spu::platform::StartDevices();
  (void)kSoc.Read();
  (void)kSocRevision.Read();
  ApplyTunables();
  RouteWakeInterrupts();
  // Registered while interrupts are still off and before the host is waited for.
  Require(_mrl_power_register_state_handler(spu::dram::HostPowerHook, nullptr), "host hook");
  MRL_enable_interrupts();
  if (MRL_thread_create("main", nullptr, nullptr, nullptr, 0, kMainPriority) == nullptr)
    MRL_abort("no main thread");
  main_loop.init("main", nullptr, 0, kMainPriority);
  MRL_mgmt_wait_for_host();
  AOP_target_init();
  SPU_init(main_loop);
  MRL_syslog_flush();
  main_loop.addToPulse();
}

}  // namespace

void Main() {
  Start();
  // Not expected to return, so coming back is fatal.
  main_loop.run();
  MRL_abort("the main loop has stopped");
}

}  // namespace aopfw
