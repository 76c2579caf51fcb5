// The environment: the one object that owns an image's platform services and answers questions
// about the platform. Each port derives a CPlatformEnvironment, which builds the platform objects
// and talks to the host. Members marked "port" are defined by each port, the rest in vrn/platform.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

class CChannelManager;
class CGPIOManager;
class CIPIManager;
class CISRManager;
class CLogger;
class CMMU;
class CSerial;
class CTimerManager;

namespace rtxc {
struct ExceptionFrame;
}

namespace vrn {

/// A range of host memory at its plain (uncached) address.
struct MemoryRange {
  hal::Address base{};
  size_t size = 0;
};

/// The latest pairs of clock readings from the host. A new pair never overwrites the newest one.
class ClockPairRing {
 public:
  struct Pair {
    uint64_t first;
    uint64_t second;
  };

  /// Dropped while the ring is locked.
  void Store(Pair pair);
  std::optional<Pair> Latest() const;
  void SetLocked(bool locked) { locked_ = locked; }

 private:
  std::array<Pair, 2> slots_{};
  std::optional<uint8_t> last_written_;
  bool locked_ = false;
};

}  // namespace vrn

class CEnvironment : public CObject {
 public:
  /// How many kernel objects of each kind the pools get.
  struct sResourceConfiguration {
    size_t partitions;
    size_t semaphores;
    size_t signals;
    size_t tasks;
    size_t resources;
    size_t timers;
    size_t mailboxes;
    size_t queues;
  };
  using ChannelManagerLookup = CChannelManager* (*)(const char* name);
  using ChannelIndexLookup = int (*)(const char* name);
  /// Called before a suspend with false and after the resume with true.
  using SuspendHook = void (*)(void* context, bool resumed);

  /// Port. A null `resources` selects the port's defaults.
  CEnvironment(const char* name, bool page_wiring, size_t boot_argument_count, size_t timer_count,
               const sResourceConfiguration* resources, bool mmu_logger);
  ~CEnvironment() override;

  /// Becomes the idle loop.
  [[noreturn]] virtual void Idle();
  virtual void Shutdown() { Idle(); }
  /// Returns after the resume.
  virtual void Suspend() { Idle(); }
  /// Port.
  virtual void InstallExceptionPrinter();
  virtual void EnvDbgMode(bool) {}
  void SuspendHookSet(SuspendHook hook, void* context);

  void ChannelMatching(ChannelManagerLookup manager, ChannelIndexLookup index);
  /// Null for an unknown channel.
  CChannelManager* ChannelManagerGet(const char* name) const;
  int ChannelIndexGet(const char* name) const;

  /// 0, or -1 with `value` untouched when there is no such argument.
  int BootArg(size_t index, uint32_t* value) const;
  /// Leaves a progress mark for the host in a scratch register.
  void LogToGPR(uint32_t value, size_t index);
  void UnitTestStatusGet(bool* flag, uint32_t* passes, uint32_t* fails, uint32_t* elapsed_ms) const;

  uint32_t PlatformId() const { return platform_id_; }
  /// The reprocessing word: 1 while the host reprocesses raw frames; and the marker of the frame
  /// in hand, 0xFFFF for none. The camera's controller writes them, its capture line reads them.
  uint32_t ReprocessingGet() const { return reprocessing_; }
  void ReprocessingSet(uint32_t on) { reprocessing_ = on; }
  uint16_t ReprocessingFrameMarkerGet() const { return reprocessing_frame_; }
  void ReprocessingFrameMarkerSet(uint16_t marker) { reprocessing_frame_ = marker; }
  uint64_t SystemClockHz() const { return system_clock_hz_; }
  void SystemClockSet(uint64_t hz) { system_clock_hz_ = hz; }
  vrn::ClockPairRing& ClockPairs() { return clock_pairs_; }
  /// Null when the platform has no such timer.
  CTimerManager* GeneralPurposeTimer(size_t index) const;
  /// Where the host places what it shares. Check the host's addresses against it.
  vrn::MemoryRange SharedWindow() const { return shared_window_; }
  vrn::MemoryRange ExtraHeap() const { return extra_heap_; }
  bool IsSimulatedHost() const { return simulated_host_; }
  static bool IsDiagsImage() { return bDiagsImage; }

  /// The summary of LocalInfo(), optionally between delimiter lines.
  void Configuration(vrn::PrintFunction print, bool delimited) const;
  int Info() const override;

  // Port.
  void LocalInfo(vrn::PrintFunction print) const;
  uint32_t RestartCounter() const;
  static size_t HeapUsed();

  // These answer the length, and write the empty text when it does not fit; the last cuts it.
  size_t LinkTime(char* text, size_t size) const;
  size_t ToolChainName(char* text, size_t size) const;
  size_t ToolChainVersion(char* text, size_t size) const;
  size_t Release(char* text, size_t size) const;
  size_t RepositoryInfo(char* text, size_t size) const;

  // Only on RTXC; the real-time kernel has its own crash log.
  static int ExceptionPrinter(int type, const rtxc::ExceptionFrame* frame);
  static int Prepare4Coredump(bool verbose, const rtxc::ExceptionFrame* frame, bool ring);
  static int CoredumpHandler(void* argument);

  static inline CEnvironment* instance = nullptr;
  static inline bool bDiagsImage = false;

 protected:
  // Port.
  void OSInit();
  void SerialIOInit();
  void ExtraHeapAdd();

  void CallSuspendHook(bool resumed) const;
  /// The summary's first lines: restart count, platform and clock.
  void PrintIdentity(vrn::PrintFunction print) const;
  /// The boot arguments, six to a line.
  void PrintBootArguments(vrn::PrintFunction print) const;

  // Filled in by the constructors of the port, and constant afterwards.
  sResourceConfiguration resources_{};
  intptr_t heap_mutex_ = 0;
  intptr_t tree_mutex_ = 0;
  CLogger* logger_ = nullptr;
  CSerial* serial_ = nullptr;
  std::span<CTimerManager*> timers_;
  std::span<uint32_t> boot_arguments_;
  vrn::MemoryRange shared_window_;
  vrn::MemoryRange extra_heap_;
  size_t extra_heap_minimum_ = 0;
  uint32_t platform_id_ = 0;
  uint32_t reprocessing_ = 0;
  uint16_t reprocessing_frame_ = 0xFFFF;
  std::array<uint32_t, 2> hardware_version_{};
  bool simulated_host_ = false;

 private:
  struct UnitTestStatus {
    bool flag;
    uint32_t passes;
    uint32_t fails;
    uint32_t elapsed_ms;
  };

  SuspendHook suspend_hook_ = nullptr;
  void* suspend_context_ = nullptr;
  ChannelManagerLookup channel_manager_lookup_ = nullptr;
  ChannelIndexLookup channel_index_lookup_ = nullptr;
  uint64_t system_clock_hz_ = 24'000'000;
  vrn::ClockPairRing clock_pairs_;
  UnitTestStatus unit_test_{};
};
