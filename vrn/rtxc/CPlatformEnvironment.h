// The environment of an image on the camera board. Its construction is the image's start-up: it
// makes the platform objects, starts the kernel, and meets the host.
#pragma once

#include <cstddef>
#include <cstdint>

#include "vrn/link/real_channels.h"
#include "vrn/os/environment.h"

class CPlatformEnvironment final : public CEnvironment {
 public:
  /// The defaults are the camera image's.
  struct Parameters {
    size_t boot_argument_count = 20;
    /// Null for the platform's defaults.
    const sResourceConfiguration* resources = nullptr;
    bool page_wiring = false;
    /// Passed on to the host.
    bool host_flag = false;
    bool mmu_logger = true;
    /// Without a host: the image plays both ends of the channels and logs to the UART.
    bool simulated_host = false;
  };

  static constexpr uint64_t kProcessorClockHz = 533'000'000;

  /// Returns once the host has given its go, with interrupts enabled and the clock ticking.
  static CPlatformEnvironment* Create(const Parameters& parameters);
  ~CPlatformEnvironment() override;

  [[noreturn]] void Idle() override;
  /// Stops the processor for the host to switch it off.
  void Shutdown() override;
  void Suspend() override;
  void InstallExceptionPrinter() override;

  static int PlatformExceptionPrinter(int type, const rtxc::ExceptionFrame* frame);

 private:
  CPlatformEnvironment(const char* name, const Parameters& parameters);

  void CreatePlatformObjects();
  void CreateTimers();
  vrn::HostConfiguration ConnectToHost(bool host_flag);
  void SimulateHost();
  void UseLogBuffer(vrn::AddressRange buffer, uint32_t slot_size);
  void PrintSummary(const Parameters& parameters) const;

  CObject* state_machines_ = nullptr;
  CObject* terminal_ = nullptr;
};
