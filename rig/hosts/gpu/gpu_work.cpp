/*
 * Builds GPU work in one zeroed arena and hands it to the firmware through rings. The constructor
 * takes the long-lived records first and publishes their addresses; channels, commands and
 * parameter buffers are then taken from the same arena in order. A command is made by building its
 * control list, copying that list into the arena and linking it with a completion record and a
 * stamp. Pushing the command's address only fills the channel's ring, and a kick then tells the
 * firmware the new write index. Bus addresses are used on the host's side, while pointers stored
 * for the firmware go through Fw.
 */
#include "rig/hosts/gpu/gpu_work.h"

#include <algorithm>
#include <cstring>

#include "gpufw/wire/registers.h"
#include "rig/board/failure.h"

namespace rig {

namespace wire = gpufw::wire;

namespace {

// The granule of the arena: sizes are rounded up to it, so even an 8-byte buffer takes 64 bytes
// and shares them with no other.
constexpr uint64_t kAlign = 64;
constexpr uint32_t kRegisterBlock = 6 * 8;
/// Where each data master's state record keeps its sub-queue rows.
constexpr uint32_t kVertexRows = wire::kDataMasterLayouts[0].rows,
                   kPixelRows = wire::kDataMasterLayouts[1].rows,
                   kComputeRows = wire::kDataMasterLayouts[2].rows;
/// The host's sub-queue masks: vertex on two, pixel and compute on three.
constexpr uint32_t kSubqueueMasks[3] = {0x3, 0x7, 0x7};
namespace vertex = wire::vertex_command;
constexpr uint32_t kVertexBufferIndex = vertex::kParamBuffer,
                   kVertexBufferRecord = vertex::kParamBufferRecord, kVertexUsage = vertex::kUsage,
                   kVertexAskHost = vertex::kAskHost;
constexpr uint32_t kVertexPixelStampIndex = vertex::kPixelStampIndex,
                   kVertexPixelStampValue = vertex::kPixelStampValue;
constexpr uint32_t kVertexContext = vertex::kContext, kVertexScratch = vertex::kScratch,
                   kVertexScratchBytes = vertex::kScratchBytes;
/// A usage record with its high-water record at 32.
constexpr uint32_t kUsageSize = 48, kHighWaterAt = 32, kHighWaterSize = 16;
constexpr uint64_t kVertexClassCount = wire::power_regs::kVertexClassCount;

// Copies bytewise because the layout offsets need not be aligned for the value's type.
void Put32(std::span<std::byte> bytes, uint32_t offset, uint32_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}
void Put64(std::span<std::byte> bytes, uint32_t offset, uint64_t value) {
  std::memcpy(bytes.data() + offset, &value, sizeof value);
}

}  // namespace

// Runs before the init data goes out, since it fills the root, control and configuration records
// and may add a region row. What is taken here lies below any later mark, so a rewind to such a
// mark leaves it alone.
GpuWork::GpuWork(GpuBoard& gpu)
    : gpu_(gpu), contexts_(gpu.host(), gpu.driver().context_table_address()) {
  GpuDriver& driver = gpu_.driver();
  arena_ = gpu_.host().Allocate(kArenaSize);
  // An image that uses the host's mappings reaches the arena already; any other has to map it from
  // the region list.
  if (!driver.host_mapped()) {
    driver.AddRegion(Fw(arena_.address), arena_.address,
                     static_cast<uint16_t>(kArenaSize / wire::kMapPageSize), true);
  }
  for (uint32_t dm = 0; dm < 3; ++dm) {
    states_[dm] = Take(wire::kDataMasterStateSize);
    driver.root().data_master_states[dm] = Fw(states_[dm]);
  }
  stamps_ = Take(wire::kDagRows * 4);
  descriptors_ = Take(wire::kParamBuffers * sizeof(wire::GfxPbDescriptor));
  driver.root().parameter_buffers = Fw(descriptors_);
  // The device model gets the descriptors' bus address, whereas the root record above holds the
  // firmware's address of the same table.
  gpu_.gpu().data_masters().buffers().SetDescriptors(descriptors_);
  gpu_.gpu().data_masters().buffers().SetSpace(driver.context_table_address(), kBufferContext);
  // A finished render's buffer must have every page back.
  driver.config().leak_check = 1;
  driver.control().initialisation_request = 1;
  for (uint32_t dm = 0; dm < 3; ++dm) driver.config().subqueue_masks[dm] = kSubqueueMasks[dm];
  driver.config().completion_wait = 1;
  gpu_.gpu().power().Poke32(kVertexClassCount, 1);
}

uint64_t GpuWork::Buffer(uint64_t size) { return Take(size); }

// The minimum keeps an old mark from moving the arena's end forward again. Page numbers are not
// wound back, so pages handed out later stay distinct from earlier ones. References to dropped
// channels become invalid, while those to the remaining channels still hold.
void GpuWork::Rewind(const Mark& mark) {
  used_ = std::min(used_, mark.used);
  while (channels_.size() > mark.channels) channels_.pop_back();
}

uint64_t GpuWork::Take(uint64_t size, uint64_t align) {
  // Aligns the offset, not the address, so a result is only as aligned as the arena's base allows.
  // With 100 bytes used and an alignment of 64, the block starts at 128; a size of 44 then moves
  // the end to 192.
  used_ = (used_ + align - 1) / align * align;
  const uint64_t at = arena_.address + used_;
  used_ += (size + kAlign - 1) / kAlign * kAlign;
  if (used_ > kArenaSize) Fail("the host's work arena is full");
  // Clearing on every take matters after a rewind, when the bytes may still hold old commands, and
  // lets callers write only the fields that differ from zero.
  std::memset(arena_.bytes.data() + (at - arena_.address), 0, size);
  return at;
}

GpuWork::Channel& GpuWork::AddChannel(uint32_t data_master, uint32_t level, uint32_t stamp_index,
                                      uint32_t ring_size) {
  // A deque keeps references to its elements valid when it grows at the end, so callers may hold
  // on to a channel while they add more.
  Channel& channel = channels_.emplace_back();
  channel.data_master = data_master;
  channel.stamp_index = stamp_index;
  channel.ring_size = ring_size;
  channel.record = Take(sizeof(wire::WorkChannel));
  channel.info = Take(sizeof(wire::GfxChannelInfo));
  // Each ring entry is the 64-bit firmware address of a command record.
  channel.ring = Take(uint64_t{ring_size} * 8);
  channel.entries = Take(wire::kDagEntries * sizeof(wire::DagEntry));
  At<wire::GfxChannelInfo>(channel.info).ring_size = ring_size;
  auto& record = At<wire::WorkChannel>(channel.record);
  record.info = Fw(channel.info);
  record.ring = Fw(channel.ring);
  record.entries = Fw(channel.entries);
  record.level = level;
  record.compute_queue = -1;
  record.channel_index = 33;
  record.allowed_mask = ~0u;
  record.mask_selector[0] = 0;
  record.mask_selector[1] = 0;
  record.mask_selector[2] = -1;
  return channel;
}

// Answers a bus address, which the callers turn into the firmware's. The list is copied into the
// arena, so a list of the caller's own need not outlive the call.
uint64_t GpuWork::Record(const Channel& channel, const Job& job, uint32_t kind,
                         const ControlList& list, uint64_t command) {
  const wire::CommandLayout& layout = wire::kCommandLayouts[kind];
  // Callers pass an address when the control list itself has to name the command, because the list
  // is built before this point.
  if (command == 0) command = Take(layout.size);
  const uint64_t completion = Take(sizeof(wire::GfxCompletionRecord));
  auto& record = At<wire::GfxCompletionRecord>(completion);
  record.target = 1;
  record.progress_target = ~0u;
  const uint64_t list_address = Take(list.size());
  gpu_.host().board().bus().StoreBytes(list_address, list.bytes());
  std::span<std::byte> bytes = arena_.bytes.subspan(command - arena_.address, layout.size);
  Put32(bytes, 0, kind);
  Put64(bytes, layout.completion, Fw(completion));
  Put32(bytes, layout.stamp_value, job.value);
  bytes[layout.stamp_index] = static_cast<std::byte>(channel.stamp_index);
  Put64(bytes, layout.list, Fw(list_address));
  Put32(bytes, layout.list_length, list.size());
  // The stamp entry takes the stamp's address at 0, its value at 16 and its index at 20; value and
  // index also go to their own places in the record, above.
  Put64(bytes, layout.stamp_entry, StampAddress(channel.stamp_index));
  Put32(bytes, layout.stamp_entry + 16, job.value);
  Put32(bytes, layout.stamp_entry + 20, channel.stamp_index);
  Put32(bytes, layout.trace_value, job.trace);
  Put32(bytes, layout.size_word, job.work_us * 24);
  return command;
}

uint64_t GpuWork::Compute(const Channel& channel, const Job& job) {
  const uint64_t registers = Take(kRegisterBlock);
  const uint64_t resume = Take(8);
  // The tag fills the high half and the work time the low half: tag 2 with work_us 40 gives
  // 0x2'0000'0028.
  At<uint64_t>(registers) = uint64_t{job.tag} << 32 | job.work_us;
  const uint64_t rows = Fw(states_[2] + kComputeRows);
  constexpr auto kCompute = static_cast<uint32_t>(wire::CommandType::kCompute);
  // Only a marked job needs its address this early, for the marks in the list. For others the 0
  // makes Record take the bytes, and the mark built below goes unused.
  const uint64_t command = job.marked ? Take(wire::kCommandLayouts[kCompute].size) : 0;
  const ControlList::Mark mark{
      .data_master = 2, .identifier = job.value, .tag = job.tag, .work = Fw(command)};
  ControlList built;
  if (job.marked) built.WorkMark(mark, /*begin=*/true);
  if (job.accumulator != 0) built.TimestampBegin(Fw(job.accumulator));
  // Taken after the begin mark and the first time stamp, so that a resumed job jumps back to its
  // start command without repeating either.
  const size_t start = built.size();
  built.StartCompute({.registers = Fw(registers),
                      .rows = rows,
                      .context = Fw(channel.record),
                      .resume = Fw(resume),
                      .trace = job.trace,
                      .owner = job.owner,
                      .ranges = job.ranges});
  for (const uint32_t word : job.after_start) built.Word(word);
  built.WaitEvent(ControlList::kComputeDone);
  // Work that was stopped part-way starts again, resuming.
  const int32_t skip = ControlList::Back(start, built.size());
  built.FinishCompute({.rows = rows,
                       .context = Fw(channel.record),
                       .resume = Fw(resume),
                       .stamp = StampAddress(channel.stamp_index),
                       .value = job.value,
                       .trace = job.trace,
                       .skip = skip,
                       .events = job.events});
  if (job.accumulator != 0) built.TimestampEnd();
  if (job.marked) built.WorkMark(mark, /*begin=*/false);
  built.End(ControlList::kClearPending);
  // A list of the host's own replaces only the list; the command, completion record and stamp are
  // set up as usual.
  const ControlList& list = job.list != nullptr ? *job.list : built;
  return Fw(Record(channel, job, kCompute, list, command));
}

uint64_t GpuWork::Vertex(const Channel& channel, const Job& job) {
  const uint64_t block_a = Take(11 * 4);
  const uint64_t block_b = Take(22 * 8);
  const uint64_t descriptor = Take(44);
  const uint64_t resume = Take(64);
  const uint64_t result = Take(24);
  const uint64_t counter = Take(24);
  At<uint32_t>(block_a) = job.work_us;
  // The page count sits right after the work time in the register block, at byte 4.
  At<uint32_t>(block_a + 4) = job.pages;
  const uint64_t rows = Fw(states_[0] + kVertexRows);
  ControlList list;
  const size_t start = list.size();
  list.StartVertex(
      {.block_a = Fw(block_a),
       .block_b = Fw(block_b),
       .descriptor = Fw(descriptor),
       .rows = rows,
       .context = Fw(channel.record),
       .resume = Fw(resume),
       .buffer = job.buffer != 0 ? At<wire::GfxParamBuffer>(job.buffer).index : wire::kNoBuffer});
  list.WaitEvent(ControlList::kVertexDone);
  // Measured before the finish command is appended, so the distance runs from that command back to
  // the start command.
  const int32_t skip = ControlList::Back(start, list.size());
  list.FinishVertex({.result = Fw(result),
                     .counter = Fw(counter),
                     .rows = rows,
                     .context = Fw(channel.record),
                     .resume = Fw(resume),
                     .stamp = StampAddress(channel.stamp_index),
                     .value = job.value,
                     .skip = skip});
  list.End(ControlList::kClearPending);
  const uint64_t command =
      Record(channel, job, static_cast<uint32_t>(wire::CommandType::kVertex), list);
  std::span<std::byte> bytes = arena_.bytes.subspan(command - arena_.address);
  if (job.buffer != 0) {
    Put32(bytes, kVertexBufferIndex, At<wire::GfxParamBuffer>(job.buffer).index);
    Put64(bytes, kVertexBufferRecord, Fw(job.buffer));
  } else {
    // The record is zeroed and 0 would read as a buffer index, so having no buffer has to be
    // written out.
    Put32(bytes, kVertexBufferIndex, wire::kNoBuffer);
  }
  const uint64_t usage = Take(kUsageSize);
  Put64(bytes, kVertexUsage, Fw(usage));
  // The usage record points to a separate high-water record; HighWater follows the same two steps
  // from the command back to it.
  At<uint64_t>(usage + kHighWaterAt) = Fw(Take(kHighWaterSize));
  Put32(bytes, kVertexAskHost, job.ask_host ? 1 : 0);
  Put32(bytes, kVertexPixelStampIndex, job.pixel_stamp_index);
  Put32(bytes, kVertexPixelStampValue, job.pixel_value & 0xFFFF);
  Put32(bytes, kVertexContext, job.context);
  Put64(bytes, kVertexScratch, job.scratch);
  Put32(bytes, kVertexScratchBytes, job.scratch_bytes);
  return Fw(command);
}

uint64_t GpuWork::Pixel(const Channel& channel, const Job& job) {
  constexpr auto kPixel = static_cast<uint32_t>(wire::CommandType::kPixel);
  // Taken before the list is built, because both the start and the finish commands point into this
  // record.
  const uint64_t command = Take(wire::kCommandLayouts[kPixel].size);
  const uint64_t block_a = Take(16 * 4);
  const uint64_t block_b = Take(42 * 8);
  const uint64_t descriptor = Take(32);
  const uint64_t resume = Take(64);
  const uint64_t counter = Take(8);
  const uint64_t store = Take(4);
  const uint64_t kicked = Take(4);
  const uint64_t level = Take(24);
  At<uint32_t>(block_a) = job.work_us;
  const uint64_t rows = Fw(states_[1] + kPixelRows);
  const uint32_t buffer =
      job.buffer != 0 ? At<wire::GfxParamBuffer>(job.buffer).index : wire::kNoBuffer;
  ControlList list;
  const size_t start = list.size();
  list.StartPixel({.block_a = Fw(block_a),
                   .block_b = Fw(block_b),
                   .descriptor = Fw(descriptor),
                   .rows = rows,
                   .kicked = Fw(kicked),
                   .context = Fw(channel.record),
                   .command = Fw(command),
                   .buffer = buffer,
                   .trace = job.trace,
                   .resume = Fw(resume),
                   .level = Fw(level)});
  list.WaitEvent(ControlList::kPixelDone);
  // The submission of a partial render marks the command's continuation word, which tells the
  // finish that the work was a partial render's.
  list.FinishPixel({.trace = job.trace,
                    .stamp = StampAddress(channel.stamp_index),
                    .value = job.value,
                    .counter = Fw(counter),
                    .rows = rows,
                    .store = Fw(store),
                    .kind = Fw(command + wire::pixel_command::kContinuation),
                    .context = Fw(channel.record),
                    .command = Fw(command),
                    .resume = Fw(resume),
                    .skip = ControlList::Back(start, list.size())});
  list.End(ControlList::kClearPending);
  (void)Record(channel, job, kPixel, list, command);
  // Without a buffer the field stays 0 from the zeroed arena.
  if (job.buffer != 0) At<uint64_t>(command + wire::pixel_command::kParamBuffer) = Fw(job.buffer);
  return Fw(command);
}

uint64_t GpuWork::Barrier(const Channel& consumer, uint32_t consumer_value, uint32_t producer,
                          uint32_t value, bool poll_only) {
  const uint64_t command = Take(wire::kBarrierSize);
  auto& barrier = At<wire::GfxBarrier>(command);
  barrier.type = static_cast<uint32_t>(wire::CommandType::kBarrier);
  barrier.stamp = StampAddress(producer);
  barrier.value = value;
  barrier.producer = static_cast<uint8_t>(producer);
  // Keeps the low 7 bits, which are the entry of the waiting work's stamp value: 130 becomes entry
  // 2.
  barrier.consumer = consumer_value & 0x7F;
  barrier.poll_only = poll_only ? 1 : 0;
  (void)consumer;
  return Fw(command);
}

// Lays out the record, its page list and its block ring. The list gets room for the larger of
// pages and capacity, and the entries past pages stay 0 until the buffer grows.
uint64_t GpuWork::ParamBuffer(uint32_t index, uint32_t pages, uint32_t completion,
                              uint32_t capacity) {
  const uint64_t record = Take(sizeof(wire::GfxParamBuffer));
  auto& buffer = At<wire::GfxParamBuffer>(record);
  buffer.index = index;
  buffer.loaded = wire::kNoBuffer;
  const uint64_t list_bytes = uint64_t{std::max(pages, capacity)} * 4;
  // The descriptor keeps the list's address from bit 7.
  const uint64_t list = Take(list_bytes, 128);
  // The list is named by its address in the buffer context's space, at the same offset as in the
  // arena: offset 0x4000 becomes 0x10'0000'4000. PageList undoes this sum, so the two have to
  // change together.
  const uint64_t list_address = kBufferSpace + (list - arena_.address);
  contexts_.Map(kBufferContext, list_address, list, list_bytes);
  buffer.page_list = list_address;
  for (uint32_t p = 0; p < pages; ++p) At<uint32_t>(list + p * 4) = next_page_++;
  buffer.pages = pages;
  buffer.completion = completion;
  buffer.second = completion;
  // Starts at 0 and so differs from a non-zero completion value until LastRender copies that value
  // here.
  buffer.host_completion = Fw(Take(4));
  buffer.granule = wire::kBlockBytes;
  buffer.ring_size = kBlockRing;
  buffer.ring = Fw(Take(kBlockRing * 8));
  buffer.ring_control = Fw(Take(8));
  return record;
}

void GpuWork::Feed(uint64_t record, uint32_t blocks, uint32_t first) {
  const auto& buffer = At<wire::GfxParamBuffer>(record);
  const uint64_t ring = gpu_.driver().BusOf(buffer.ring);
  // The producer index is the second word of the ring control and is updated in place, so each
  // entry is written before the index that covers it.
  auto& producer = At<uint32_t>(gpu_.driver().BusOf(buffer.ring_control) + 4);
  // A first page of 0 stands for fresh pages. Two blocks from 0x40000 give the entries 0x40000 and
  // 0x40004 and leave 0x40008 as the next fresh page.
  uint32_t page = first != 0 ? first : next_page_;
  for (uint32_t b = 0; b < blocks; ++b) {
    // One granule of 128 KiB: its first page number, and nothing in the second half.
    At<uint64_t>(ring + uint64_t{producer} * 8) = page;
    page += kPagesPerBlock;
    producer = (producer + 1) % buffer.ring_size;
  }
  // Pages named by the caller did not come from the counter, so it stays where it is.
  if (first == 0) next_page_ = page;
}

void GpuWork::LastRender(uint64_t record) {
  const auto& buffer = At<wire::GfxParamBuffer>(record);
  At<uint32_t>(gpu_.driver().BusOf(buffer.host_completion)) = buffer.completion;
}

// Reads count entries whatever the record's own page count says, so count has to stay within the
// capacity the list was made with.
std::vector<uint32_t> GpuWork::PageList(uint64_t record, uint32_t count) const {
  const auto& buffer = At<wire::GfxParamBuffer>(record);
  const uint64_t list = arena_.address + (buffer.page_list - kBufferSpace);
  std::vector<uint32_t> pages(count);
  for (uint32_t p = 0; p < count; ++p) pages[p] = At<uint32_t>(list + p * 4);
  return pages;
}

uint64_t GpuWork::Usage(uint64_t command) const {
  // Two conversions are needed: the command comes in as a firmware address, and the usage pointer
  // stored in it is one as well.
  return gpu_.driver().BusOf(At<uint64_t>(gpu_.driver().BusOf(command) + kVertexUsage));
}

uint64_t GpuWork::HighWater(uint64_t command) const {
  return gpu_.driver().BusOf(At<uint64_t>(Usage(command) + kHighWaterAt));
}

// Stores the command and moves only the host's own index, so several pushes can share one kick. In
// a ring of 256, index 255 wraps to 0. At most 255 entries may be outstanding, since InRing reads
// 0 when the write index meets the consumed one.
void GpuWork::Push(Channel& channel, uint64_t command) {
  At<uint64_t>(channel.ring + uint64_t{channel.write} * 8) = command;
  channel.write = (channel.write + 1) % channel.ring_size;
}

void GpuWork::Kick(const Channel& channel) {
  wire::GfxWorkEntry entry{};
  entry.kind = channel.data_master;
  entry.work_record = Fw(channel.record);
  entry.channel_value = channel.write;
  entry.channel = static_cast<uint8_t>(channel.stamp_index);
  // The data master's number also selects the work ring and the kick. The entry goes in first, so
  // that it is there when the firmware is told to look.
  gpu_.driver().PushWork(channel.data_master, entry);
  gpu_.driver().Kick(channel.data_master);
}

uint32_t GpuWork::Stamp(uint32_t stamp_index) const {
  return gpu_.host().board().bus().Read32(stamps_ + stamp_index * 4);
}

uint64_t GpuWork::StampAddress(uint32_t stamp_index) const { return Fw(stamps_ + stamp_index * 4); }

uint32_t GpuWork::Consumed(const Channel& channel) const {
  return At<wire::GfxChannelInfo>(channel.info).consumed;
}

std::vector<wire::GfxEvent> GpuWork::ReadEvents() {
  GpuDriver& driver = gpu_.driver();
  Bus& bus = gpu_.host().board().bus();
  const wire::GfxRingPointers pointers = driver.root().event_ring;
  // A reference into shared memory, so that advancing the read index below also gives the slots
  // back to the firmware.
  auto& indices = bus.At<wire::GfxRingIndices>(driver.BusOf(pointers.indices));
  std::vector<wire::GfxEvent> events;
  while (indices.read != indices.write) {
    // The event is copied out before the index moves past it, because the slot may be written
    // again from then on. An empty ring gives an empty result.
    events.push_back(bus.Load<wire::GfxEvent>(driver.BusOf(pointers.entries) +
                                              indices.read * sizeof(wire::GfxEvent)));
    indices.read = wire::RingNext(indices.read);
  }
  return events;
}

}  // namespace rig
