// The dependency links: a consumer waits on a producer's entry through a link word pushed in front
// of the producer's dependents list. Retiring the producer's stamp walks the list and counts the
// consumers' waits down; accepting the producer in the retirement scan frees the list.
#include "gpufw/graph/state.h"

namespace gpufw::graph {
namespace {

using wire::DagEntry;

/// A link word: the consumer's row and entry, the next link of the list.
namespace link_word {
inline constexpr base::Field kRow{.shift = 0, .width = 7}, kEntry{.shift = 7, .width = 7},
    kNext{.shift = 14, .width = 14};
inline constexpr base::Bit kUsed{28}, kLast{29};
/// A next index that means the link just below this one.
inline constexpr uint32_t kBelow = 6144;
}  // namespace link_word

constexpr uint32_t kBlockLinks = 6;

/// The lowest free link, or none when all 6144 are taken.
int LinkAllocate() {
  if (graph.link_summary == 0xFFFFFFFF) return -1;
  const uint32_t word = std::countr_zero(~graph.link_summary);
  const uint32_t block = word * 32 + std::countr_zero(~graph.link_bitmap[word]);
  for (uint32_t i = 0; i < kBlockLinks; ++i) {
    const uint32_t link = block * kBlockLinks + i;
    if (link_word::kUsed.in(graph.links[link])) continue;
    graph.links[link] = static_cast<uint32_t>(link_word::kUsed.mask());
    bool full = true;
    for (uint32_t j = 0; j < kBlockLinks; ++j)
      full &= link_word::kUsed.in(graph.links[block * kBlockLinks + j]);
    if (full) graph.link_bitmap[word] |= uint32_t{1} << (block % 32);
    if (graph.link_bitmap[word] == 0xFFFFFFFF) graph.link_summary |= uint32_t{1} << word;
    return static_cast<int>(link);
  }
  return -1;
}

void LinkFree(uint32_t link) {
  graph.links[link] = 0;
  const uint32_t block = link / kBlockLinks;
  graph.link_bitmap[block / 32] &= ~(uint32_t{1} << (block % 32));
  graph.link_summary &= ~(uint32_t{1} << (block / 32));
  graph.links_freed = true;
}

uint32_t LinkNext(uint32_t link) {
  const uint32_t next = link_word::kNext.in(graph.links[link]);
  return next == link_word::kBelow ? link - 1 : next;
}

}  // namespace

bool Link(DagEntry& consumer, uint32_t consumer_row, uint32_t consumer_entry, DagRow& producer,
          uint32_t value) {
  DagEntry* produced = EntryOf(producer, value);
  if (produced == nullptr) return true;
  const int link = LinkAllocate();
  if (link < 0) return false;
  const auto index = static_cast<uint32_t>(link);
  uint32_t word = static_cast<uint32_t>(link_word::kUsed.mask() | link_word::kRow.of(consumer_row) |
                                        link_word::kEntry.of(consumer_entry));
  if (DagEntry::kHasDependents.in(produced->links)) {
    const uint32_t head = DagEntry::kDependents.in(produced->links);
    word |=
        static_cast<uint32_t>(link_word::kNext.of(head + 1 == index ? link_word::kBelow : head));
  } else {
    word |= static_cast<uint32_t>(link_word::kLast.mask());
  }
  graph.links[index] = word;
  produced->links =
      static_cast<uint32_t>((produced->links & ~DagEntry::kDependents.mask()) |
                            DagEntry::kHasDependents.mask() | DagEntry::kDependents.of(index));
  ++consumer.waits;
  return true;
}

void Wake(DagEntry& entry) {
  if (!DagEntry::kHasDependents.in(entry.links)) return;
  for (uint32_t link = DagEntry::kDependents.in(entry.links); link < kLinks;
       link = LinkNext(link)) {
    const uint32_t word = graph.links[link];
    if (!link_word::kUsed.in(word)) break;
    const uint32_t row = link_word::kRow.in(word);
    if (DagEntry* consumer = EntryOf(graph.rows[row], link_word::kEntry.in(word))) {
      if (consumer->waits != 0 && --consumer->waits == 0) {
        graph.ready.Set(row);
        const auto level = DagEntry::kLevel.in(consumer->command);
        ++graph.ready_counter[level];
        if (DagEntry::kClass.in(consumer->command) == 1) ++graph.pixel_ready_counter[level];
      }
    }
    if (link_word::kLast.in(word)) break;
  }
}

void FreeDependents(DagEntry& entry) {
  if (DagEntry::kHasDependents.in(entry.links)) {
    for (uint32_t link = DagEntry::kDependents.in(entry.links); link < kLinks;) {
      const uint32_t word = graph.links[link];
      if (!link_word::kUsed.in(word)) break;
      const uint32_t next = LinkNext(link);
      LinkFree(link);
      if (link_word::kLast.in(word)) break;
      link = next;
    }
  }
  entry.links &= ~static_cast<uint32_t>(DagEntry::kHasDependents.mask() | DagEntry::kPolled.mask() |
                                        DagEntry::kBarriers.mask());
  entry.waits = 0;
  entry.command = DagEntry::kMarker;
  entry.attachment = 0;
  entry.ring_index = DagEntry::kMarker;
}

}  // namespace gpufw::graph
