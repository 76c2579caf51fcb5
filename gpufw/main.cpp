// The start routine of the GPU images: it turns the boot context into "background", brings up the
// kernel's services and the firmware's own state in a fixed order, starts the other four threads
// and runs the background loop. It never returns.
//
// The init data must arrive before any firmware thread exists: until the host sends the init word
// on "gfx_msgs" only the boot context and the kernel's own threads run.
#include <atomic>

#include "gpufw/access.h"
#include "gpufw/events.h"
#include "gpufw/link.h"
#include "gpufw/mmu.h"
#include "gpufw/power.h"
#include "gpufw/report.h"
#include "gpufw/sampling.h"
#include "gpufw/settings.h"
#include "gpufw/variant.h"
#include "gpufw/wire/messages.h"
#include "gpufw/work.h"
#include "kernel/abort.h"
#include "kernel/arch/exception.h"
#include "kernel/arch/platform_start.h"
#include "kernel/core/scheduler.h"
#include "kernel/core/thread.h"
#include "kernel/dev/platform.h"
#include "kernel/endpoints/mbi.h"
#include "kernel/interrupts.h"

namespace gpufw {
namespace {

constexpr unsigned kBackgroundPriority = 15, kRecoveryPriority = 18, kInterruptPriority = 17,
                   kPowerPriority = 16, kSamplerPriority = 2;
constexpr size_t kThreadStack = 4096;

/// The build's date in the form "Apr  5 2020 23:01:54".
constexpr const char* kBuildTime = __DATE__ " " __TIME__;

void StartKernel() {
  if (_mrl_platform_start() != MRL_ST_OK) MRL_abort("GFX: platform start failed");
  MRL_enable_interrupts();
  _mrl_scheduler_init_quantum(0, base::Micros{0}, _mrl_threads);
  if (_mrl_mbi_log_create() != MRL_ST_OK) MRL_abort("GFX: no message log");
  orvThreads.background_thread =
      MRL_thread_create("background", nullptr, nullptr, nullptr, 0, kBackgroundPriority);
}

void ReceiveInitData() {
  if (kVariant.guarded) {
    OrvInitDataReceiveHostMapped();
  } else {
    orvInitDataReceive();
  }
}

void SetWrapperOption() {
  if (orvSettings.wrapper_option == 0) return;
  const hal::Window wrapper = MRL_DEV_WRAPPER->registers();
  wrapper.set64(wire::wrapper_regs::kOptions, wire::wrapper_regs::kOption23.mask());
}

void SetFirmwareReady(uint32_t ready) {
  base::WriteOnce(orvHost.control->firmware_ready, ready);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

void ResetLocks() {
  orvLocks.ring.word = 0;
  orvLocks.sampling.lock.word = 0;
  orvLocks.sampling.count = 0;
  orvLocks.counter.word = 0;
}

/// Printed once a control record: a restart with the same record stays quiet.
void PrintBanner() {
  if (base::ReadOnce(orvHost.control->banner_printed) != 0) return;
  orvLog("GFX %sFW %s! (%s)", "OBK/Brisel ", "cold booted", kBuildTime);
  base::WriteOnce(orvHost.control->banner_printed, 1u);
}

void ApplyWindows() {
  if (kVariant.guarded) {
    OrvInitDataApplyHostMapped();
  } else {
    orvMapRegisterWindows();
  }
}

_mrl_thread* Start(const char* name, mrl_thread_entry entry, unsigned priority) {
  return MRL_thread_create(name, entry, nullptr, nullptr, kThreadStack, priority);
}

void StartThreads() {
  orvThreads.recovery_thread = Start("recovery", orvRecoveryThread, kRecoveryPriority);
  orvThreads.interrupt_thread = Start("interrupt", orvInterruptThread, kInterruptPriority);
  orvThreads.power_thread = Start("kvr_power", orvPowerThread, kPowerPriority);
  orvThreads.sampler_thread = Start("sampler", orvSamplerThread, kSamplerPriority);
}

}  // namespace

bool orvInitDone = false;

[[noreturn]] void orvMain() {
  StartKernel();
  ReceiveInitData();
  SetWrapperOption();
  SetFirmwareReady(0);
  OrvArbitrationReset();
  ResetLocks();
  orvExceptionHooksInstall();
  orvInitDone = false;
  ApplyWindows();
  PrintBanner();
  orvSamplingSettingsLoad();
  orvLog("Tz8 Firmware initializing");
  orvSamplingStateInit();
  orvInterruptLinesSetup();
  OrvUtilisationInit(orvHost.root->utilisation);
  OrvQueuesReset();
  orvInitDone = true;
  for (orvEventWord* word :
       {&orvThreads.background, &orvThreads.power, &orvThreads.interrupt, &orvThreads.sampler})
    word->Clear();
  orvBackgroundPower = background_power::kDown;
  orvInterruptMode = 4;
  SetFirmwareReady(1);
  orvProgressTimerPrepare();
  StartThreads();
  if (MRL_mbi_endpoint_attach(wire::kInterruptsEndpoint, gpu_ints_message_handler, nullptr) !=
      MRL_ST_OK)
    MRL_abort("GFX: gfx_ints not attached");
  orvThreads.power.Post(power_event::Bit(power_event::kInitialise));
  orvBackgroundLoop();
}

}  // namespace gpufw
