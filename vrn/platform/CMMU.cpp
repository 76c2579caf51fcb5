// Wiring. The registry says which of a range's pages need a change; the port changes them, in both
// views of host memory.
#include <optional>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "vrn/os/mmu.h"
#include "vrn/os/owned.h"
#include "vrn/platform/CMMULogger.h"
#include "vrn/platform/printed.h"

namespace {

constexpr unsigned kSharesPages = CMMULogger::kSharesFirstPage | CMMULogger::kSharesLastPage;
constexpr _sMemInfo kUncached{.kind = _sMemInfo::kShared, .cached = 0};
constexpr _sMemInfo kCached{.kind = _sMemInfo::kShared, .cached = 1};

struct Pages {
  hal::Address start;
  size_t length;
};

/// The pages of a range without those that a neighbour holds; nothing if both neighbours claim the
/// only one.
std::optional<Pages> OwnPages(hal::Address address, size_t size, unsigned relation) {
  const size_t page = CMMU::wiringPageSize;
  const size_t offset = address.value() & CMMU::wiringPageMask;
  // With 0x1000-byte pages, 0x1000 bytes at 0x10100 have the offset 0x100 and take 0x2000 bytes
  // from 0x10000. A neighbour on the first page leaves 0x1000 bytes from 0x11000.
  Pages pages{.start = address - offset, .length = base::AlignUp(size + offset, page)};
  if (relation & CMMULogger::kSharesFirstPage) {
    pages.start += page;
    pages.length -= page;
  }
  if (relation & CMMULogger::kSharesLastPage) {
    // A single page already left to the first neighbour gives a length of 0 here, and the unsigned
    // subtraction would wrap.
    if (pages.length < page) return std::nullopt;
    pages.length -= page;
  }
  return pages;
}

/// Host memory lies at the same address on the bus.
hal::BusAddress OnBus(hal::Address address) { return hal::BusAddress(address.value()); }

// Both views lead to the same bus pages. Where the cached address equals the start there is a
// single view, and one wiring is enough.
int Map(Pages pages) {
  const hal::Address cached = BSP_SHARED_CACHED_VIRTUAL_VP(pages.start);
  const int status = _vrnMMUWire(pages.start, OnBus(pages.start), pages.length, &kUncached);
  if (status != 0 || cached == pages.start) return status;
  return _vrnMMUWire(cached, OnBus(pages.start), pages.length, &kCached);
}

int Unmap(Pages pages) {
  const hal::Address cached = BSP_SHARED_CACHED_VIRTUAL_VP(pages.start);
  const int status = _vrnMMUUnwire(pages.start, pages.length, &kUncached);
  if (status != 0 || cached == pages.start) return status;
  return _vrnMMUUnwire(cached, pages.length, &kCached);
}

}  // namespace

// The page size has to be a power of two for the mask to work. InitLogger() and OwnPages() rely on
// the values read here.
CMMU::CMMU(const char* name, CObject* parent, bool page_wiring, bool registry)
    : CObject(name, parent), page_wiring_(page_wiring), registry_(registry) {
  instance = this;
  wiringPageSize = _vrnMMUGetPageSize();
  wiringPageMask = wiringPageSize - 1;
  cacheLineSize = _vrnMMUGetCacheLineSize();
  _vrnMMUInit(page_wiring);
}

CMMU::~CMMU() {
  delete logger_;
  if (mutex_ != 0) os::ReturnMutex(mutex_);
  instance = nullptr;
}

// Has to run before the first wiring or query, which use the logger unchecked; Log() copes without
// one.
void CMMU::InitLogger(const MmuLogForm& form) {
  logger_ = new CMMULogger(wiringPageSize, registry_, form);
}

/// The manager is older than the pools. Its first user is the start-up context, so there is no
/// race.
intptr_t CMMU::Mutex() const {
  if (mutex_ == 0) mutex_ = os::AcquireMutex();
  return mutex_;
}

// An empty range succeeds even at a null address, and a range that is not shared succeeds
// unrecorded. `force` maps whatever page_wiring_ and the registry say, though still without the
// neighbours' pages.
int CMMU::WireShared(hal::Address address, size_t size, size_t flags, size_t line, bool force) {
  if (size == 0) return 0;
  if (!address) return kBadRequest;
  if (!_vrnMMUIsShared(address, size)) return 0;

  CScopedLock lock(Mutex());
  const unsigned relation =
      logger_->LogEnter(CMMULogger::kWired, address, OnBus(address), size, flags, line);
  // New means that no recorded range equals, contains, covers or straddles this one; sharing an
  // end page does not count.
  const bool is_new = (relation & ~kSharesPages) == 0;
  if (!force && !(is_new && page_wiring_)) return 0;

  const std::optional<Pages> pages = OwnPages(address, size, relation);
  if (!pages) return -1;
  // A length of 0 means that the neighbours already hold the pages, so there is nothing left to
  // map.
  const int status = pages->length != 0 ? Map(*pages) : 0;
  if (status == 0) return 0;
  logger_->LogEnter(CMMULogger::kFailedWiring, address, OnBus(address), size, flags, line);
  return Report(status, pages->start, pages->length);
}

int CMMU::UnwireShared(hal::Address address, size_t size, size_t flags, size_t line) {
  if (size == 0) return 0;
  if (!address) return kBadRequest;
  if (!_vrnMMUIsShared(address, size)) return 0;

  CScopedLock lock(Mutex());
  const unsigned relation =
      logger_->LogEnter(CMMULogger::kUnwired, address, OnBus(address), size, flags, line);
  // kExact survives LogEnter() when the range's last reference is gone and no parent or
  // overlapping range needs its pages. Without the registry the relation is 0, so nothing is
  // unmapped.
  if (!(relation & CMMULogger::kExact) || !page_wiring_) return 0;

  const std::optional<Pages> pages = OwnPages(address, size, relation);
  if (!pages) return -1;
  const int status = pages->length != 0 ? Unmap(*pages) : 0;
  if (status == 0) return 0;
  logger_->LogEnter(CMMULogger::kFailedUnwiring, address, OnBus(address), size, flags, line);
  return Report(status, pages->start, pages->length);
}

// Called with the mutex held, and Log() takes it again, so the mutex has to let its owner lock it
// twice.
int CMMU::Report(int status, hal::Address start, size_t length) const {
  CLogger::Print("sts 0x%x %p, 0x%lx\n", status, vrn::Printed(start), length);
  Log(CLogger::Print);
  return status;
}

int CMMU::IfWired(hal::Address address, size_t size, hal::Address* start, size_t* length) const {
  CScopedLock lock(Mutex());
  return logger_->IfWired(address, size, start, length);
}

size_t CMMU::BaseRegionLength(hal::Address address) const {
  CScopedLock lock(Mutex());
  return logger_->BaseRegionLength(address);
}

void CMMU::Log(vrn::PrintFunction print, bool all) const {
  if (!logger_) return;
  CScopedLock lock(Mutex());
  logger_->MmuLog(all, print);
}

int CMMU::Info() const {
  const int printed = CObject::Info();
  Log(InfoOutputterGet());
  return printed;
}
