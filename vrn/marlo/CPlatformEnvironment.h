// The environment of a framework image on the real-time kernel. Its construction is the image's
// start-up: it starts the kernel, makes the platform objects and meets the host.
#pragma once

#include <cstddef>

#include "vrn/os/environment.h"

class CPlatformEnvironment final : public CEnvironment {
 public:
  struct Parameters {
    size_t boot_argument_count = 12;
    /// Null for the platform's defaults.
    const sResourceConfiguration* resources = nullptr;
    /// Host memory is mapped only while it is wired; otherwise all of it always is.
    bool page_wiring = false;
    /// Passed on to the host.
    bool host_flag = false;
    bool mmu_logger = false;
  };

  /// Returns, as the thread "System Thread", once the host has given its go.
  static CPlatformEnvironment* Create(const Parameters& parameters);

  [[noreturn]] void Idle() override;
  /// Stops the processor for the host to switch it off.
  [[noreturn]] void Shutdown() override;
  void Suspend() override;

 private:
  CPlatformEnvironment(const char* name, const Parameters& parameters);

  void InitPlatform();
  void CreatePlatformObjects();
  void ConnectToHost(bool host_flag);
  void PrintSummary(const Parameters& parameters) const;
};
