// The host link's threads and handlers: "gfx_ints", the shared timer callback, the background loop
// with its kick handling, and the recovery thread's rows.
#pragma once

#include <cstdint>

#include "gpufw/wire/messages.h"
#include "kernel/core/timer_call.h"

namespace gpufw {

/// The images' start routine, called once by the bootstrap.
[[noreturn]] void orvMain();

/// Attached to "gfx_ints"; runs on the kernel's endpoint side and only posts bits.
bool gpu_ints_message_handler(void* argument, wire::GfxMsg message);

/// 0x40, 0x80, 0x100, 0x200 post that bit to "kvr_power"; 0x40000000 bit 30 to "background".
void orvTimerCallback(void* argument);

/// The progress-check timer, armed by the power-up sequence.
struct ProgressTimer {
  _mrl_timer_call call;
  bool armed = false;
};
extern constinit ProgressTimer orvProgressTimer;
void orvProgressTimerPrepare();
void orvProgressTimerCancel();

[[noreturn]] void orvBackgroundLoop();
void orvKick(uint32_t ring, uint32_t* pending);

/// Device-control ring entries, by type.
void orvDeviceControl(const std::byte (&entry)[40]);

void orvRecoveryThread(void* argument);
void orvInterruptThread(void* argument);
void orvPowerThread(void* argument);
void orvSamplerThread(void* argument);

}  // namespace gpufw
