// The MMU manager's memory: either a registry of the wired ranges with their reference counts, or a
// trace of the latest operations. The manager's mutex guards it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "hal/address.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/heap_array.h"
#include "vrn/os/mmu.h"

class CMMULogger {
 public:
  enum eLogOperation : uint32_t { kWired, kUnwired, kFailedWiring, kFailedUnwiring, kOperations };

  /// How a range lies among the registered ones: a set of these bits.
  enum Relation : unsigned {
    kExact = 0x01,
    kInside = 0x02,
    kCoversAnother = 0x04,
    kSharesFirstPage = 0x10,
    kSharesLastPage = 0x20,
    kStraddles = 0x8000,
  };

  CMMULogger(size_t page_size, bool registry, const MmuLogForm& form = kFrameworkMmuLog);

  /// Records an operation and answers the range's Relation; 0 without the registry, or when the
  /// form leaves successful operations out. For kUnwired, kExact says that nothing needs the pages
  /// any more.
  unsigned LogEnter(eLogOperation operation, hal::Address start, hal::BusAddress physical,
                    size_t length, size_t flags, size_t line);

  int IfWired(hal::Address address, size_t size, hal::Address* start, size_t* length) const;
  size_t BaseRegionLength(hal::Address address) const;
  /// Newest first; without `all`, only what was not wired quietly.
  void MmuLog(bool all, vrn::Outputter print) const;

 private:
  struct Entry {
    eLogOperation operation;
    hal::Address start;
    hal::BusAddress physical;
    size_t length;  ///< 0 in a free entry.
    int references;
    Entry* parent;  ///< Itself for a top-level range.
    int children;
    int line;
    bool quiet;

    hal::Address end() const { return start + length; }
  };

  struct Search {
    unsigned relation = 0;
    Entry* exact = nullptr;
    Entry* container = nullptr;
  };

  std::span<Entry> Used() const { return table_.span().first(used_); }
  size_t IndexOf(const Entry* entry) const;
  Search LogSearchWired(hal::Address start, size_t length, size_t flags) const;
  /// `overlaps`, when given, says whether the range overlaps a registered one in part.
  Search LogSearchUnwired(hal::Address start, size_t length, bool* overlaps = nullptr) const;
  Search Compare(hal::Address start, size_t length) const;
  unsigned Wire(const Entry& range, size_t flags);
  unsigned Unwire(const Entry& range, size_t flags);
  void Trace(const Entry& operation);
  Entry* FreeEntry();

  const MmuLogForm form_;
  vrn::HeapArray<Entry> table_;
  size_t trace_index_ = 0;
  size_t used_ = 0;  ///< No entry from here on has ever been filled.
  size_t counts_[kOperations] = {};
  const size_t page_size_;
  const bool registry_;
};
