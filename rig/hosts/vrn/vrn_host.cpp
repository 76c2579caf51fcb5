/*
 * Takes an image from reset to running by polling its scratch registers on a timer, then answers
 * its channels whenever it rings. Start clears the registers and begins the polling; PollStartup
 * gives the image its start-up block, later opens the channels from the table it wrote, and stops
 * once the go is acknowledged. From then on OnDoorBell polls the channels of the group that rang,
 * and each channel passes its slots to the server set in OpenChannels. Submit sends the host's own
 * requests through the same channels, and Call and the Await methods run the board until a
 * condition holds.
 */
#include "rig/hosts/vrn/vrn_host.h"

#include <cstring>
#include <memory>
#include <utility>

namespace rig {
namespace {

namespace wire = vrn::wire;
namespace scratch = wire::scratch;

constexpr Duration kStartupPollPeriod = 50us;
/// From a door-bell to the driver's look at its channels.
constexpr Duration kInterruptLatency = 8us;
constexpr unsigned kCoreDumpGroup = 0;

}  // namespace

VrnHost::VrnHost(Board& board, HostMemory& memory, Registers registers, Settings settings)
    : board_(board),
      memory_(memory),
      registers_(registers),
      settings_(std::move(settings)),
      log_(board, memory, registers.name) {
  // The lines go into the log as a side effect, so the report itself is empty. The callback holds
  // this host's address, so the host must stay in place for as long as the board may report.
  board_.AddReporter([this] {
    ReadLogLeftBehind();
    return std::string();
  });
}

/// An image that stops has often just logged why, and its door-bell has not yet been served: the
/// driver still reads the lines that wait in "TERMINAL".
void VrnHost::ReadLogLeftBehind() {
  const auto terminal = channels_.find(wire::kTerminalChannel);
  // The flag cuts off a nested call, should the poll itself lead back to the reporter. It is
  // raised only when the channel exists, so a report before start-up leaves it clear.
  if (terminal == channels_.end() || std::exchange(reading_left_behind_, true)) return;
  terminal->second.Poll();
  reading_left_behind_ = false;
}

uint32_t VrnHost::Scratch(unsigned index) {
  return board_.bus().Read32(registers_.scratch + index * sizeof(uint32_t));
}

void VrnHost::SetScratch(unsigned index, uint32_t value) {
  board_.bus().Write32(registers_.scratch + index * sizeof(uint32_t), value);
}

void VrnHost::RingDoorBell(unsigned group) {
  board_.bus().Write32(registers_.doorbell, 1u << group);
}

void VrnHost::WatchDoorBells(std::function<void(unsigned)> watcher) {
  doorbell_watcher_ = std::move(watcher);
}

void VrnHost::OnDoorBell(unsigned group) {
  if (doorbell_watcher_) doorbell_watcher_(group);
  // Channels are looked up when the delay ends, not when the bell rings, so one opened in between
  // is polled too and a restart leaves no stale reference.
  board_.After(board_.Jitter(kInterruptLatency), [this, group] {
    for (auto& [name, channel] : channels_) {
      if (channel.descriptor().group == group) channel.Poll();
    }
  });
}

void VrnHost::Start() {
  channels_.clear();
  // Words left from an earlier run would otherwise pass for the image's first handshake. This also
  // wipes what PrepareResume sets, so a resume must not go through here.
  for (unsigned index = 0; index < scratch::kCount; ++index) SetScratch(index, 0);
  phase_ = Phase::kAwaitingRequirements;
  PollStartup();
}

void VrnHost::AwaitBoot(Duration timeout) {
  board_.RunUntil([this] { return booted(); }, timeout,
                  "the image to finish its start-up exchange");
}

// Takes at most one step per poll and re-arms itself until the image runs. The first two steps
// wait for the same word in the same register: AnswerRequirements overwrites it, so seeing it
// again means that the image has written its table.
void VrnHost::PollStartup() {
  if (phase_ == Phase::kAwaitingRequirements && Confirms(scratch::kHandshake)) {
    AnswerRequirements();
    phase_ = Phase::kAwaitingTable;
  } else if (phase_ == Phase::kAwaitingTable && Confirms(scratch::kHandshake)) {
    OpenChannels();
    // The channels are open before the go, so the image's first messages find their servers. The
    // image acknowledges by setting this register back to 0.
    SetScratch(scratch::kGo, wire::kHandshake);
    phase_ = Phase::kAwaitingGo;
  } else if (phase_ == Phase::kAwaitingGo && Scratch(scratch::kGo) == 0) {
    phase_ = Phase::kRunning;
    return;
  }
  board_.After(kStartupPollPeriod, [this] { PollStartup(); });
}

void VrnHost::AnswerRequirements() {
  // All requirements are read before anything is written back, since the scratch names outnumber
  // the registers and a register may serve several steps.
  requirements_ = {.channel_count = Scratch(scratch::kChannelCount),
                   .table_size = Scratch(scratch::kTableSize),
                   .descriptor_size = Scratch(scratch::kDescriptorSize),
                   .extra_heap_size = Scratch(scratch::kExtraHeapRequest),
                   .flag = Scratch(scratch::kHostFlag)};
  const auto allocate_if_any = [this](uint32_t size) { return size ? memory_.Allocate(size) : 0; };
  // A setting of 0 also counts as a replacement: it gives the image no extra heap, at address 0,
  // whatever it asked for.
  const uint32_t heap_size = settings_.extra_heap_size.value_or(requirements_.extra_heap_size);
  const auto arguments = std::as_bytes(std::span(settings_.boot_arguments));

  // The boot arguments follow directly behind the block: three of them add 12 bytes.
  const uint32_t block_address = memory_.Allocate(sizeof(startup_block_) + arguments.size());
  startup_block_ = {.physical_base = settings_.physical_base,
                    .table_address = memory_.Allocate(requirements_.table_size),
                    .shared_base = memory_.base(),
                    .shared_size = memory_.size(),
                    .extra_heap_base = allocate_if_any(heap_size),
                    .extra_heap_size = heap_size,
                    .platform_id = settings_.platform_id,
                    .log_buffer_address = allocate_if_any(settings_.log_buffer_size),
                    .log_buffer_size = settings_.log_buffer_size,
                    .log_slot_size = settings_.log_slot_size,
                    .table_region_size = requirements_.table_size,
                    .boot_argument_count = static_cast<uint32_t>(settings_.boot_arguments.size())};
  // The edited block is also the one kept, so DrainLogBuffer later uses the same addresses that
  // the image was given.
  if (settings_.edit_startup_block) settings_.edit_startup_block(startup_block_);
  memory_.Write(block_address, startup_block_);
  memory_.WriteBytes(block_address + sizeof(startup_block_), arguments);

  SetScratch(scratch::kStartupBlock, block_address);
  // Written last, because it tells the image that the block and its address are ready to read.
  SetScratch(scratch::kHandshake, wire::kHandshakeAnswer);
}

void VrnHost::OpenChannels() {
  const uint32_t table = Scratch(scratch::kTableAddress);
  for (uint32_t i = 0; i < requirements_.channel_count; ++i) {
    // The step is the size the image stated, not the size of the host's struct: at 64 bytes,
    // descriptor 2 lies 128 bytes into the table.
    const auto descriptor =
        memory_.Read<wire::vrnIOPChannelDescriptor>(table + i * requirements_.descriptor_size);
    // A name that fills its whole field has no terminating zero.
    const std::string name(descriptor.name, strnlen(descriptor.name, sizeof(descriptor.name)));
    channels_.try_emplace(name, memory_, descriptor,
                          [this, group = descriptor.group] { RingDoorBell(group); });
  }
  channel(wire::kTerminalChannel).Serve([this](const Slot& line) {
    log_.Receive(line);
    return Slot{};
  });
  channel(wire::kSharedMallocChannel).Serve(std::bind_front(&VrnHost::ServeSharedMalloc, this));
  // Until an image's own driver takes them over, its messages are acknowledged unread.
  channel(wire::kNotificationChannel).Serve(std::identity());
  channel(wire::kBuffersToHostChannel).Serve(std::identity());
  // Applied last, to take the place of the servers set above. The map is kept, so the next
  // start-up uses them again; a name that the image lacks fails the run.
  for (const auto& [name, server] : servers_) channel(name).Serve(server);
}

// Only OpenChannels reads this map, so a call after it has no effect until the next start-up. A
// second server for the same name replaces the first.
void VrnHost::ServeWhenOpen(std::string name, HostChannel::Server server) {
  servers_.insert_or_assign(std::move(name), std::move(server));
}

HostChannel& VrnHost::channel(std::string_view name) {
  const auto found = channels_.find(name);
  if (found == channels_.end()) Fail("the image has no channel %s", std::string(name).c_str());
  return found->second;
}

// One slot layout carries three requests: a non-zero address releases that block, otherwise a
// non-zero length allocates, and a zero length maps the block named by the argument. An empty slot
// means failure. Releases never use up a refusal.
Slot VrnHost::ServeSharedMalloc(const Slot& request) {
  if (request.address != 0) {
    memory_.ReleaseBlock(request.address);
    return {.address = request.address};
  }
  if (refusals_ > 0) {
    --refusals_;
    return {};
  }
  const auto block = request.length != 0 ? memory_.CreateBlock(request.length, request.argument)
                                         : memory_.MapBlock(request.argument);
  Slot answer = block ? Slot{block->address, block->size, block->handle} : Slot{};
  if (settings_.edit_shared_memory_answer) settings_.edit_shared_memory_answer(answer);
  return answer;
}

void VrnHost::Submit(std::string_view name, std::span<const std::byte> record, uint32_t argument,
                     std::function<void(const Reply&)> on_reply) {
  // The record is copied into shared memory, so the caller's bytes may go once this returns. The
  // copy stays allocated until the reply comes.
  const Slot request{memory_.Allocate(record.size()), static_cast<uint32_t>(record.size()),
                     argument};
  memory_.WriteBytes(request.address, record);
  channel(name).Send(request, [this, request, on_reply = std::move(on_reply)](const Slot& answer) {
    if (answer.address != request.address) {
      Fail("the request at %#x was answered with the record at %#x", request.address,
           answer.address);
    }
    const auto bytes = memory_.Bytes(request.address, request.length);
    // The reply is copied out before the memory is freed, and the callback runs last, so it may
    // submit again at once. The copy has the request's length; the answered length is in the slot.
    const Reply reply{answer, {bytes.begin(), bytes.end()}};
    memory_.Free(request.address);
    if (on_reply) on_reply(reply);
  });
}

VrnHost::Reply VrnHost::Call(std::string_view name, std::span<const std::byte> record,
                             uint32_t argument, Duration timeout) {
  // Shared with the callback, so a reply that arrives after this call has ended still has a place
  // to go.
  const auto reply = std::make_shared<std::optional<Reply>>();
  Submit(name, record, argument, [reply](const Reply& arrived) { *reply = arrived; });
  board_.RunUntil([&] { return reply->has_value(); }, timeout, "a reply on " + std::string(name));
  return reply->value();
}

void VrnHost::AwaitLog(std::string_view text, Duration timeout) {
  const auto logged = [&] {
    // Nothing else here empties the log buffer, so each check must do so before it searches.
    DrainLogBuffer();
    return log_.Contains(text);
  };
  board_.RunUntil(logged, timeout, "the log to say: " + std::string(text));
}

void VrnHost::DrainLogBuffer() {
  if (!booted() || settings_.log_buffer_size == 0) return;
  log_.DrainBuffer(startup_block_.log_buffer_address, startup_block_.log_buffer_size,
                   startup_block_.log_slot_size);
}

void VrnHost::PrepareResume() {
  // Otherwise stopped() would go on reporting the previous stop. The 1 below is not the handshake
  // word, so resumed() holds only after the image has replaced it.
  SetScratch(scratch::kStopped, 0);
  SetScratch(scratch::kResume, 1);
}

void VrnHost::RequestCoreDump() {
  // The request is in place before the bell rings, so the image finds it when it looks.
  SetScratch(scratch::kCoreDumpRequest, wire::kHandshake);
  RingDoorBell(kCoreDumpGroup);
}

}  // namespace rig
