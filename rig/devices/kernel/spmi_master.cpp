/*
 * Carries SPMI commands from a register window to the attached slaves. Words written to the
 * command FIFO pass through Push, which builds commands with Decode and fills in their payload.
 * Once the sequence is complete a timer stands in for the bus time, and PlaySequence then hands
 * each command to Play and its outcome to Respond. The firmware collects the response words one
 * read at a time, and the interrupt line follows the enable and pending words kept in storage.
 */
#include "rig/devices/kernel/spmi_master.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernel/dev/wire/bit_array.h"
#include "kernel/dev/wire/spmi.h"
#include "rig/board/failure.h"

namespace rig {
namespace {

namespace wire = kernel::wire;
using namespace wire::spmi;

constexpr Duration kCommandTime = 2us;
constexpr Duration kByteTime = 400ns;

// A family of opcodes that encode their length: `first` stands for one byte, and each following
// code for one more.
struct ExtendedForm {
  Opcode first;
  uint32_t most_bytes;
  bool reads;
};
constexpr ExtendedForm kExtendedForms[] = {{Opcode::kExtendedWrite, kMostExtendedBytes, false},
                                           {Opcode::kExtendedRead, kMostExtendedBytes, true},
                                           {Opcode::kExtendedWriteLong, kMostLongBytes, false},
                                           {Opcode::kExtendedReadLong, kMostLongBytes, true}};

}  // namespace

SpmiMaster::SpmiMaster(Board& board, const std::string& name, uint64_t base, uint32_t channel)
    : Storage(kWindowSize),
      board_(board),
      channel_(channel),
      block_(ChannelBlock(channel)),
      sequence_timer_(board, [this] { PlaySequence(); }) {
  board.bus().AddDevice(name, base, kWindowSize, *this);
}

void SpmiMaster::RaiseInterrupt(uint32_t bit) {
  // The pending bit is set even when its enable is off, so enabling it later still raises the
  // line.
  const uint32_t pending = block_ + wire::WordOfBit(kInterruptPending, bit);
  Poke32(pending, Peek32(pending) | wire::MaskOfBit(bit));
  UpdateInterrupt();
}

void SpmiMaster::LosePower() {
  Wipe();
  EmptyFifos();
  UpdateInterrupt();
}

void SpmiMaster::EmptyFifos() {
  // Without the stop, the timer would still fire and report completion for a sequence that was
  // dropped.
  sequence_timer_.Stop();
  commands_.clear();
  responses_.clear();
}

void SpmiMaster::UpdateInterrupt() {
  uint32_t any = 0;
  for (uint32_t word = 0; word < kInterruptWords; ++word) {
    any |= Peek32(block_ + wire::WordAt(kInterruptEnable, word)) &
           Peek32(block_ + wire::WordAt(kInterruptPending, word));
  }
  interrupt_.Set(any != 0);
}

SpmiMaster::Command SpmiMaster::Decode(uint32_t word) {
  for (const ExtendedForm& form : kExtendedForms) {
    // A code 3 above `first` means 4 bytes. A code just below it gives 0, and lower ones wrap to a
    // huge unsigned number, so the next line rejects both.
    const uint64_t length = command::kCode.in(word)-std::to_underlying(form.first) + 1;
    if (length == 0 || length > form.most_bytes) continue;
    // Only a write has payload words to wait for; a read gets its buffer sized here for the slave
    // to fill.
    return {word, std::vector<uint8_t>(length), form.reads ? 0 : length, form.reads};
  }
  switch (command::kCode.as<Opcode>(word)) {
    case Opcode::kRegisterRead:
      return {.word = word, .data = {0}, .reads = true};
    case Opcode::kRegisterWrite:
    case Opcode::kRegisterZeroWrite:
      // The single data byte travels in the command word itself, so no bytes are due.
      return {.word = word, .data = {command::kData.as<uint8_t>(word)}};
    case Opcode::kWakeUp:
      return {.word = word};
    default:
      Fail("unknown SPMI command %#x", word);
  }
}

void SpmiMaster::Push(uint32_t word) {
  // A word starts a new command only when the previous one has all its bytes; otherwise it is
  // payload, whatever its bits look like.
  if (commands_.empty() || commands_.back().bytes_due == 0) {
    commands_.push_back(Decode(word));
  } else {
    Command& open = commands_.back();
    const size_t length = std::min(open.bytes_due, sizeof word);
    // The bytes still due are the tail of the data. A 6-byte write takes 4 bytes from the first
    // word and 2 from the second, whose other half is ignored.
    std::memcpy(&*(open.data.end() - open.bytes_due), &word, length);
    open.bytes_due -= length;
  }
  // A last command with payload starts the sequence only when its final payload word is in.
  if (commands_.back().bytes_due != 0 || !command::kLast.in(commands_.back().word)) return;
  Duration time{};
  // A one-byte command adds 2.4 us, a 4-byte one 3.6 us.
  for (const Command& each : commands_) time += kCommandTime + kByteTime * each.data.size();
  sequence_timer_.Start(board_.Jitter(time));
}

void SpmiMaster::PlaySequence() {
  last_sequence_.clear();
  // The exchange empties the queue before anything is played, so the next sequence starts from
  // nothing.
  for (Command& each : std::exchange(commands_, {})) {
    last_sequence_.push_back(each.word);
    Respond(each, Play(each));
  }
  RaiseInterrupt(kCompletionBit);
}

bool SpmiMaster::Play(Command& played) {
  // A refusal is used up before the slave is looked up, so it also counts for an absent one.
  if (refusals_ > 0) {
    --refusals_;
    return false;
  }
  const auto found = slaves_.find(command::kSlave.in(played.word));
  if (found == slaves_.end()) return false;
  SpmiSlave& slave = *found->second;
  const auto opcode = command::kCode.as<Opcode>(played.word);
  if (opcode == Opcode::kWakeUp) return slave.WakeUp();
  if (opcode == Opcode::kRegisterZeroWrite) return slave.WriteRegisterZero(played.data.front());
  const bool single = opcode == Opcode::kRegisterRead || opcode == Opcode::kRegisterWrite;
  const uint16_t address = (single ? command::kRegister : command::kAddress).in(played.word);
  return played.reads ? slave.Read(address, played.data) : slave.Write(address, played.data);
}

void SpmiMaster::Respond(const Command& played, bool acknowledged) {
  const size_t length = played.data.size();
  // One bit a byte, the first byte lowest: 3 good bytes give 0b111, and spoiling the first leaves
  // 0b110.
  uint64_t good_bytes = played.reads && acknowledged ? base::LowBits(length) : 0;
  if (played.reads && std::exchange(spoil_next_read_, false)) good_bytes &= ~uint64_t{1};
  if (played.reads && spoiled_address_ == command::kAddress.in(played.word)) {
    spoiled_address_.reset();
    good_bytes &= ~uint64_t{1};
  }
  // The maximum keeps a command without data, such as a wake-up, from wrapping below zero; its
  // length field reads 0.
  responses_.push_back(response::kLengthLessOne.of(std::max<size_t>(length, 1) - 1) |
                       response::kAcknowledged.of(acknowledged) |
                       response::kGoodBytes.of(good_bytes));
  // A read queues its data words even when unanswered, so the number of words to fetch depends on
  // the command alone. Six bytes take a header and two words, the last padded with zeros.
  for (size_t at = 0; played.reads && at < length; at += sizeof(uint32_t)) {
    uint32_t word = 0;
    std::memcpy(&word, &played.data[at], std::min(sizeof word, length - at));
    responses_.push_back(word);
  }
}

uint64_t SpmiMaster::Read(uint64_t offset, unsigned size) {
  if (offset == block_ + kStatus) return kNoResponse.of(responses_.empty());
  if (offset != block_ + kResponseFifo) return Peek(offset, size);
  if (responses_.empty()) Fail("read of the SPMI master's empty response FIFO");
  const uint32_t word = responses_.front();
  responses_.pop_front();
  return word;
}

void SpmiMaster::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset == block_ + kCommandFifo) return Push(value);
  if (offset == ChannelReset(channel_)) return EmptyFifos();
  // Writing ones to a pending word clears those bits: 0b1010 written with 0b0010 leaves 0b1000.
  const bool acknowledges =
      wire::WordIndex(offset, block_ + kInterruptPending, kInterruptWords).has_value();
  Poke(offset, size, acknowledges ? Peek32(offset) & ~value : value);
  UpdateInterrupt();
}

}  // namespace rig
