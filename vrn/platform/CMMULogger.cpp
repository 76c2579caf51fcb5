/*
 * Keeps the record of wired ranges and tells CMMU how a range relates to those already there.
 * LogEnter() is the way in: it counts the operation, then writes it to a ring of recent operations
 * or, with the registry on, updates an entry that has a reference count and a parent. The relation
 * bits it returns decide which pages CMMU maps or unmaps. Both uses share one table, where a
 * length of 0 marks a free entry. Nothing here locks, so callers hold a mutex, as CMMU does.
 */
#include "vrn/platform/CMMULogger.h"

#include <algorithm>
#include <numeric>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "vrn/os/mmu.h"
#include "vrn/platform/printed.h"

using vrn::Printed;

CMMULogger::CMMULogger(size_t page_size, bool registry, const MmuLogForm& form)
    : form_(form), table_(form.capacity), page_size_(page_size), registry_(registry) {}

// The capacity, one past the last index, stands for no entry.
size_t CMMULogger::IndexOf(const Entry* entry) const {
  return entry ? entry - table_.data() : form_.capacity;
}

// Ranges are half-open. With 0x1000-byte pages and an entry from 0x1000 to 0x1800, a range from
// 0x1800 to 0x2000 overlaps nothing but gets kSharesFirstPage, as the entry ends past 0x1000. The
// exact test comes first because an equal range would also pass for one inside.
CMMULogger::Search CMMULogger::Compare(hal::Address start, size_t length) const {
  const hal::Address end = start + length;
  const hal::Address first_page(base::AlignDown(start.value(), page_size_));
  const hal::Address pages_end(base::AlignUp(end.value(), page_size_));

  Search search;
  for (Entry& entry : Used()) {
    if (entry.length == 0) continue;
    if (entry.start == start && entry.length == length) {
      search.relation |= kExact;
      search.exact = &entry;
    } else if (entry.start <= start && end <= entry.end()) {
      search.relation |= kInside;
      // The first container in table order, not the smallest.
      if (!search.container) search.container = &entry;
    } else if (entry.end() <= start) {
      if (entry.end() > first_page) search.relation |= kSharesFirstPage;
    } else if (entry.start >= end) {
      if (entry.start < pages_end) search.relation |= kSharesLastPage;
    } else {
      search.relation |= start <= entry.start && entry.end() <= end ? kCoversAnother : kStraddles;
    }
  }
  return search;
}

CMMULogger::Search CMMULogger::LogSearchWired(hal::Address start, size_t length,
                                              size_t flags) const {
  const Search search = Compare(start, length);
  const bool overlaps = (search.relation & (kCoversAnother | kStraddles)) != 0;
  if (search.exact || !overlaps) return search;

  CLogger::Print("rc: %d, virtualAddr: 0x%p, length: %zu, flag: 0x%zx\n", search.relation,
                 Printed(start), length, flags);
  for (const Entry& entry : Used()) {
    CLogger::Print("Entry %zu: start: %p, length: %zu, refcount: %zu, parent: %zu\n",
                   IndexOf(&entry), Printed(entry.start), entry.length,
                   static_cast<size_t>(entry.references), IndexOf(entry.parent));
  }
  return search;
}

CMMULogger::Search CMMULogger::LogSearchUnwired(hal::Address start, size_t length,
                                                bool* overlaps) const {
  Search search = Compare(start, length);
  if (overlaps) *overlaps = (search.relation & (kCoversAnother | kStraddles)) != 0;
  search.relation &= ~(kCoversAnother | kStraddles);
  return search;
}

// Reuses holes before it extends the used part. A full table gives null, and Wire() then returns
// the relation without recording the range.
CMMULogger::Entry* CMMULogger::FreeEntry() {
  for (Entry& entry : Used()) {
    if (entry.length == 0) return &entry;
  }
  return used_ < form_.capacity ? &table_[used_++] : nullptr;
}

unsigned CMMULogger::Wire(const Entry& range, size_t flags) {
  const Search search = LogSearchWired(range.start, range.length, flags);
  if (search.exact) {
    ++search.exact->references;
    search.exact->line = range.line;
    // The entry stays quiet while each wiring of the range was quiet.
    search.exact->quiet &= range.quiet;
  } else if (Entry* const entry = FreeEntry()) {
    *entry = range;
    entry->references = 1;
    // A top-level range is its own parent, the mark that BaseRegionLength() looks for, and is left
    // out of the child counts.
    entry->parent = flags & CMMU::kTopLevel ? entry : search.container;
    if (entry->parent && entry->parent != entry) ++entry->parent->children;
  }
  return search.relation;
}

unsigned CMMULogger::Unwire(const Entry& range, size_t flags) {
  bool overlaps = false;
  const Search search = LogSearchUnwired(range.start, range.length, &overlaps);
  Entry* const entry = search.exact;
  if (!entry) return search.relation;
  // After two wirings the first unwiring leaves one reference and drops kExact, so CMMU unmaps
  // nothing; the second goes on.
  if (--entry->references > 0) return search.relation & ~kExact;

  const bool is_child = !(flags & CMMU::kTopLevel) && entry->parent && entry->parent != entry;
  if (is_child) --entry->parent->children;
  for (Entry& other : Used()) {
    // A cleared slot can be reused, and a child that still pointed to it would take a stranger for
    // its parent.
    if (other.parent == entry) other.parent = nullptr;
  }
  *entry = {};
  // A child's pages stay mapped for its parent. So do those of a range that overlaps another in
  // part: wiring it mapped nothing, and the other still needs the pages that they share.
  return is_child || overlaps ? search.relation & ~kExact : search.relation;
}

// With a capacity of 4 the fifth operation overwrites slot 0; used_ stays at 4 and trace_index_
// becomes 1.
void CMMULogger::Trace(const Entry& operation) {
  table_[trace_index_] = operation;
  used_ = std::max(used_, trace_index_ + 1);
  trace_index_ = (trace_index_ + 1) % form_.capacity;
}

unsigned CMMULogger::LogEnter(eLogOperation operation, hal::Address start, hal::BusAddress physical,
                              size_t length, size_t flags, size_t line) {
  if (operation >= kOperations) hal::Stop();
  const bool failure = operation == kFailedWiring || operation == kFailedUnwiring;
  // Failures are recorded even where the form leaves wirings out. To CMMU the 0 looks like a new
  // range without neighbours.
  if (!failure && !form_.records_wiring) return 0;
  ++counts_[operation];
  const Entry range{.operation = operation,
                    .start = start,
                    .physical = physical,
                    .length = length,
                    .line = static_cast<int>(line),
                    .quiet = (flags & CMMU::kQuiet) != 0};
  if (!registry_) {
    Trace(range);
    return 0;
  }
  if (operation == kWired) return Wire(range, flags);
  return operation == kUnwired ? Unwire(range, flags) : 0;
}

// 1 if an entry holds the whole range, -1 if the address is in one but the size runs past its end,
// otherwise 0. With a single entry of 0x1000 bytes at 0x1000 and the address 0x1800, 0x800 bytes
// give 1 and 0x801 give -1.
int CMMULogger::IfWired(hal::Address address, size_t size, hal::Address* start,
                        size_t* length) const {
  if (!registry_) return 0;
  int answer = 0;
  for (const Entry& entry : Used()) {
    if (address < entry.start || address >= entry.end()) continue;
    if (start) *start = entry.start;
    if (length) *length = entry.length;
    if (size <= entry.end() - address) return 1;
    answer = -1;
  }
  return answer;
}

size_t CMMULogger::BaseRegionLength(hal::Address address) const {
  for (const Entry& entry : Used()) {
    if (entry.parent == &entry && entry.start == address) return entry.length;
  }
  return 0;
}

void CMMULogger::MmuLog(bool all, vrn::Outputter print) const {
  if (!print) return;
  if (used_ == 0) {
    print("  LOG: There no wiring/unwiring operations\n");
    return;
  }
  print("  Buffers operations = %zu\n", used_);
  print("      Wired: successful = %zu, failed = %zu\n", counts_[kWired], counts_[kFailedWiring]);
  print("    UnWired: successful = %zu, failed = %zu\n", counts_[kUnwired],
        counts_[kFailedUnwiring]);
  print("  LOG: Last %zu operations [total = %zu]:\n", used_,
        std::accumulate(std::begin(counts_), std::end(counts_), size_t{0}));

  // The ring's newest entry lies just before trace_index_. With a capacity of 8 and trace_index_
  // at 2, age 3 gives slot 7; adding the capacity keeps the unsigned difference from wrapping. The
  // registry is printed from its last used slot down, which need not be the order of time.
  const size_t end = registry_ ? used_ : trace_index_;
  for (size_t age = 1; age <= used_; ++age) {
    const Entry& entry = table_[(end + form_.capacity - age) % form_.capacity];
    if (entry.length == 0 || (entry.quiet && !all)) continue;
    const char* const name = form_.operation_names[entry.operation];
    if (!form_.prints_registry) {
      print("  [%4zu] %10s : vir = %p, phy = %p, len = %#08x [%zu]\n", IndexOf(&entry), name,
            Printed(entry.start), Printed(entry.physical), static_cast<unsigned>(entry.length),
            entry.length);
      continue;
    }
    print("  [%4zu] :[%4zu] %10s : vir = %p, phy = %p, len = %#08x [%zu], %d, %d, %d\n",
          IndexOf(&entry), IndexOf(entry.parent), name, Printed(entry.start),
          Printed(entry.physical), static_cast<unsigned>(entry.length), entry.length,
          entry.references, entry.children, entry.line);
  }
}
