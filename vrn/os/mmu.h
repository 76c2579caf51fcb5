// The MMU manager: makes ranges of host memory accessible ("wires" them) and keeps the registry of
// what is wired. With page wiring off all host memory is mapped and only the registry is kept.
#pragma once

#include <cstddef>
#include <cstdint>

#include "hal/address.h"
#include "vrn/core/CObject.h"
#include "vrn/os/pools.h"

class CMMULogger;

/// How an image's MMU log is kept and printed.
struct MmuLogForm {
  size_t capacity;  ///< Entries; a power of two.
  /// In the order of CMMULogger::eLogOperation.
  const char* operation_names[4];
  /// Whether successful wirings and unwirings are entered; failures always are.
  bool records_wiring;
  /// Whether a printed entry also gives its parent, reference and child counts and the caller's
  /// line; otherwise only its number, operation, addresses and length.
  bool prints_registry;
};

/// The framework's own log.
inline constexpr MmuLogForm kFrameworkMmuLog{
    .capacity = 2048,
    .operation_names = {"WIRED", "UNWIRED", "F_WIRING", "F_UNWIRING"},
    .records_wiring = true,
    .prints_registry = true};

class CMMU final : public CObject {
 public:
  /// Flags of WireShared() and UnwireShared().
  static constexpr size_t kQuiet = 1;     ///< Left out of the short log.
  static constexpr size_t kTopLevel = 2;  ///< A region of its own, not a part of another.
  /// The answer to a malformed request.
  static constexpr int kBadRequest = 99;

  /// Turns translation on. With `registry` off, the logger only traces the operations.
  CMMU(const char* name, CObject* parent, bool page_wiring, bool registry);
  ~CMMU() override;
  void InitLogger(const MmuLogForm& form = kFrameworkMmuLog);

  /// Both answer 0 on success and count references. `line` is the caller's, for the log; `force`
  /// maps the pages even with page wiring off.
  int WireShared(hal::Address address, size_t size, size_t flags, size_t line, bool force = false);
  int UnwireShared(hal::Address address, size_t size, size_t flags, size_t line);

  /// 1 when a wired range contains all `size` bytes, -1 when one contains only the first (either
  /// way it is stored in `start` and `length`, which may be null), else 0.
  int IfWired(hal::Address address, size_t size, hal::Address* start, size_t* length) const;
  /// The length of the top-level range that starts at `address`, or 0.
  size_t BaseRegionLength(hal::Address address) const;

  bool IsPageWiringEnabled() const { return page_wiring_; }
  void EnableDMASanityCheck(bool enable) { dma_sanity_check_ = enable; }
  bool IfDMASanityCheckEnabled() const { return dma_sanity_check_; }
  CMMULogger* GetLoggerInstance() const { return logger_; }
  /// Prints the registry: every entry, or without `all` only those that were not wired quietly.
  void Log(vrn::PrintFunction print, bool all = true) const;
  int Info() const override;

  /// Only on the real-time kernel, where devices and the heap are mapped at run time.
  hal::Address MapDevice(hal::BusAddress physical, size_t length);
  void WireHeap(hal::BusAddress start, size_t length);

  static inline CMMU* instance = nullptr;
  static inline size_t wiringPageSize = 0;
  static inline size_t wiringPageMask = 0;
  static inline size_t cacheLineSize = 0;

 private:
  intptr_t Mutex() const;
  int Report(int status, hal::Address start, size_t length) const;

  CMMULogger* logger_ = nullptr;
  const bool page_wiring_;
  const bool registry_;
  mutable intptr_t mutex_ = 0;
  bool dma_sanity_check_ = false;
};

// What CMMU needs of its port.

struct _sMemInfo {
  enum Kind : uint32_t { kLocal = 0, kShared = 1, kDevice = 2 };
  uint32_t kind;    ///< Only kShared can be wired.
  uint32_t cached;  ///< 0 or 1.
};

void _vrnMMUInit(bool page_wiring);
/// Whole pages only. 0, -1 when the tables cannot be changed, or CMMU::kBadRequest.
int _vrnMMUWire(hal::Address address, hal::BusAddress physical, size_t size, const _sMemInfo* info);
int _vrnMMUUnwire(hal::Address address, size_t size, const _sMemInfo* info);
size_t _vrnMMUGetPageSize();
size_t _vrnMMUGetCacheLineSize();
/// Whether a range at this address is host memory, which wiring applies to.
bool _vrnMMUIsShared(hal::Address address, size_t size);
/// The cached view of a host address; the address itself where there is only one view.
hal::Address BSP_SHARED_CACHED_VIRTUAL_VP(hal::Address address);
