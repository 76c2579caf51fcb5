// The host's driver as far as GPU work goes: the three data-master state records, work channels
// with their rings and entry buffers, command records with their control lists and completion
// records, the stamps, and the event ring. Everything lives in one arena that is laid out, and
// for an image that maps the host's regions itself named as a region, before the image starts.
//
//   GpuWork work(gpu);
//   gpu.Boot(); ...
//   GpuWork::Channel& channel = work.AddChannel(2, 0, 5);
//   work.Push(channel, work.Compute(channel, {.value = 1, .work_us = 40}));
//   work.Kick(channel);
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "gpufw/wire/work_layout.h"
#include "rig/hosts/gpu/control_list.h"
#include "rig/hosts/gpu/gpu_board.h"
#include "rig/hosts/gpu/gpu_contexts.h"

namespace rig {

class GpuWork {
 public:
  static constexpr uint64_t kArenaSize = 8 << 20;
  /// Parameter buffers' page lists lie in this context's space, at the arena's offset from
  /// `kBufferSpace`.
  static constexpr uint32_t kBufferContext = 7;
  static constexpr uint64_t kBufferSpace = 0x10'0000'0000;
  /// Entries of a buffer's block ring; each gives the buffer 128 KiB, four pages.
  static constexpr uint32_t kBlockRing = 16, kPagesPerBlock = 4;

  struct Channel {
    uint32_t data_master = 0;
    uint32_t stamp_index = 0;
    uint32_t ring_size = 0;
    uint32_t write = 0;   ///< The host's ring index.
    uint64_t record = 0;  ///< Bus addresses.
    uint64_t info = 0;
    uint64_t ring = 0;
    uint64_t entries = 0;
  };

  struct Job {
    uint32_t value = 0;    ///< Stamp value; its low 7 bits are the entry.
    uint32_t work_us = 1;  ///< The data master's work register, low half.
    uint32_t tag = 0;      ///< Its high half, which the model logs.
    uint32_t trace = 0;
    /// Non-zero: the list's time stamps add the unit's counter deltas to this u64 (bus address).
    uint64_t accumulator = 0;
    /// The work sits between a begin and an end `WORK_MARK` of the compute data master, whose
    /// identifier is `value` and tag `tag`.
    bool marked = false;
    /// A list of the host's own in place of the usual one.
    const ControlList* list = nullptr;
    /// Compute work: words of the host's own between the start and the wait for its end.
    std::vector<uint32_t> after_start = {};
    /// Vertex work: the parameter buffer it fills (bus address of its record, 0 for none) and
    /// the pages the whole job takes; whether the host wants to be asked for more memory.
    uint64_t buffer = 0;
    uint32_t pages = 0;
    bool ask_host = false;
    /// Vertex work: the stamp index and value of the render's pixel work, which a partial render
    /// runs ahead of its turn. Pixel work reads the pages of `buffer`.
    uint32_t pixel_stamp_index = 0;
    uint32_t pixel_value = 0;
    /// Vertex work: its GPU context, and the scratch memory in that context's space that the
    /// firmware clears when the work is lost to a reset (`scratch_bytes` 0 for none).
    uint32_t context = 0;
    uint64_t scratch = 0;
    uint32_t scratch_bytes = 0;
    /// Compute work: the memory ranges its start tracks for the owner, and the completion events
    /// its finish counts.
    std::vector<ControlList::Range> ranges = {};
    uint32_t owner = 0;
    std::array<uint64_t, 4> events = {};
  };

  explicit GpuWork(GpuBoard& gpu);

  Channel& AddChannel(uint32_t data_master, uint32_t level, uint32_t stamp_index,
                      uint32_t ring_size = 256);
  /// A compute command with its control list and completion record; answers its firmware
  /// address.
  uint64_t Compute(const Channel& channel, const Job& job);
  /// A vertex command without a parameter buffer, with its list and completion record.
  uint64_t Vertex(const Channel& channel, const Job& job);
  /// A pixel command with its list and completion record; with a buffer, the render's pixel
  /// work that returns the buffer's pages.
  uint64_t Pixel(const Channel& channel, const Job& job);
  /// A barrier: the next work command of the ring waits until `producer`'s stamp reaches `value`.
  uint64_t Barrier(const Channel& consumer, uint32_t consumer_value, uint32_t producer,
                   uint32_t value, bool poll_only);
  /// A parameter buffer of `pages` pages under `index`, not yet loaded, whose completion value
  /// is `completion`, with room in its page list for `capacity` pages (at least `pages`) and an
  /// empty block ring; answers its record's bus address.
  uint64_t ParamBuffer(uint32_t index, uint32_t pages, uint32_t completion, uint32_t capacity = 0);
  /// Produces `blocks` block-ring entries of fresh pages, or of the pages from `first` on, which
  /// the firmware adds to the buffer when it grows it.
  void Feed(uint64_t buffer, uint32_t blocks, uint32_t first = 0);
  /// The host's completion value of the buffer becomes the buffer's own: the render that retires
  /// next is its last, and the firmware cleans the buffer up.
  void LastRender(uint64_t buffer);
  /// The buffer's page list as it lies in memory, `count` entries.
  std::vector<uint32_t> PageList(uint64_t buffer, uint32_t count) const;
  GpuContexts& contexts() { return contexts_; }
  /// The usage record of the vertex command at `command` (firmware address), and its high-water
  /// record (bus addresses).
  uint64_t Usage(uint64_t command) const;
  uint64_t HighWater(uint64_t command) const;
  /// Appends a command record to the channel's ring.
  void Push(Channel& channel, uint64_t command);
  /// Tells the firmware of the channel's new write index on its data master's ring, and kicks.
  void Kick(const Channel& channel);

  /// The stamp memory of `stamp_index`, and where the firmware sees it.
  uint32_t Stamp(uint32_t stamp_index) const;
  uint64_t StampAddress(uint32_t stamp_index) const;
  /// New entries of the event ring, oldest first; advances the host's read index.
  std::vector<gpufw::wire::GfxEvent> ReadEvents();
  /// The consumed read index that the firmware returned for the channel.
  uint32_t Consumed(const Channel& channel) const;
  /// Ring entries that the firmware has not given back.
  uint32_t InRing(const Channel& channel) const {
    return (channel.write + channel.ring_size - Consumed(channel)) % channel.ring_size;
  }

  /// Zeroed host memory that the firmware can reach (bus address).
  uint64_t Buffer(uint64_t size);
  /// How far the arena is taken, and the channels made so far. `Rewind` hands back what was
  /// taken after a mark, and forgets the channels made since: a host that lays out new work over
  /// work that it has seen retired, or has given up on.
  struct Mark {
    uint64_t used = 0;
    size_t channels = 0;
  };
  Mark Taken() const { return {used_, channels_.size()}; }
  void Rewind(const Mark& mark);
  const HostBuffer& arena() const { return arena_; }
  /// The share of the arena that is taken, 0 to 1.
  double Fullness() const { return static_cast<double>(used_) / kArenaSize; }
  uint64_t Fw(uint64_t bus_address) const { return gpu_.driver().FirmwareAddress(bus_address); }
  uint64_t state_record(uint32_t dm) const { return states_[dm]; }

 private:
  /// The command record of `kind` with its stamp, completion record and list.
  /// `command` is where the record goes, or 0 for new bytes.
  uint64_t Record(const Channel& channel, const Job& job, uint32_t kind, const ControlList& list,
                  uint64_t command = 0);
  /// Zeroed bytes of the arena, aligned to 64 or to `align`.
  uint64_t Take(uint64_t size, uint64_t align = 64);
  template <typename T>
  T& At(uint64_t bus_address) const {
    return gpu_.host().board().bus().At<T>(bus_address);
  }

  GpuBoard& gpu_;
  HostBuffer arena_;
  uint64_t used_ = 0;
  uint64_t states_[3] = {};
  uint64_t stamps_ = 0;
  uint64_t descriptors_ = 0;
  std::deque<Channel> channels_;
  GpuContexts contexts_;
  /// The next page number that the host hands out; synthetic, distinct for every page.
  uint32_t next_page_ = 0x40000;
};

}  // namespace rig
