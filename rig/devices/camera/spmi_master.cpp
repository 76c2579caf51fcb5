/*
 * Carries SPMI requests from a register-level queue to modelled slaves and returns their
 * responses, faults and interrupts. Words written to the request port wait until the one at the
 * head is complete and the master is enabled; a timer then stands for the time on the wires. When
 * it ends, the request leaves the queue, the addressed slave acts on it, and a response or a fault
 * is queued for the driver to pop. One request is carried at a time, and its end starts the next.
 * Interrupt causes collect in vector status words, from which, with their enables, the single
 * interrupt line is derived.
 */
#include "rig/devices/camera/spmi_master.h"

#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::spmi;

// The queue and vector registers lie in this master's own stretch of the map; the block enable and
// the fault registers are addressed without this base.
constexpr uint32_t kMasterBase = kMaster * kMasterStride;
constexpr Duration kCommandTime = 2us, kByteTime = 1us;

/// What a command byte asks for, by the ranges of the command set.
struct Command {
  // The command with its operand bits stripped: any byte from 0x40 to 0x5F becomes kRegisterWrite.
  eSpmiCommand command;
  uint64_t bytes = 0;       ///< Data bytes carried.
  bool write_data = false;  ///< Data words follow the request word.
};

// The extended forms store their count less one, hence the + 1: 0x03 writes four bytes and 0x23
// reads four. Bytes outside the ranges give nullopt, which Carry turns into a fault.
std::optional<Command> Decode(uint8_t byte) {
  if (byte <= 0x0F) return Command{kExtendedRegisterWrite, kExtendedCount.in(byte) + 1u, true};
  if (byte >= kReset && byte <= kAuthenticate) return Command{eSpmiCommand(byte)};
  if (byte == kMasterRead || byte == kMasterWrite) return Command{eSpmiCommand(byte), 1};
  if (byte >= 0x20 && byte <= 0x2F)
    return Command{kExtendedRegisterRead, kExtendedCount.in(byte) + 1u};
  if (byte >= 0x30 && byte <= 0x37) {
    return Command{kExtendedRegisterWriteLong, kLongCount.in(byte) + 1u, true};
  }
  if (byte >= 0x38 && byte <= 0x3F)
    return Command{kExtendedRegisterReadLong, kLongCount.in(byte) + 1u};
  // The short forms hold address and data in the request word itself, so write_data stays false
  // and no further words are awaited.
  if (byte >= 0x40 && byte <= 0x5F) return Command{kRegisterWrite, 1};
  if (byte >= 0x60 && byte <= 0x7F) return Command{kRegisterRead, 1};
  if (byte >= 0x80) return Command{kRegister0Write, 1};
  return std::nullopt;
}

// Rounds up: at four bytes to a word, 5 bytes take 2 words and 16 take 4.
constexpr size_t WordsFor(size_t bytes) { return (bytes + kBytesPerWord - 1) / kBytesPerWord; }

/// The request word and the data words of a 16-byte extended write. The queue reports full once
/// such a request would no longer fit, so that a driver that checks before each request never
/// overflows it.
constexpr size_t kLongestRequestWords = 1 + WordsFor(kMostExtendedBytes);

/// What a slave made of a request: whether it acknowledged, the command byte of the response
/// (with the operand of the short forms) and the bytes of a read.
struct Answer {
  // Stays true for commands that Exchange passes to no slave method.
  bool acknowledged = true;
  uint8_t echoed;
  std::vector<uint8_t> read;
};

Answer Exchange(SpmiSlave& slave, const Command& command, uint32_t word,
                std::span<const uint8_t> written) {
  // The full command byte is the default echo; the short forms below rebuild theirs from command
  // and operand, so a write to register 5 echoes 0x45.
  Answer answer{.echoed = static_cast<uint8_t>(kCommandByte.in(word))};
  std::vector<uint8_t> data(command.bytes);
  switch (command.command) {
    case kExtendedRegisterWrite:
      answer.acknowledged = slave.Write(kAddress8.in(word), written);
      break;
    case kExtendedRegisterWriteLong:
      answer.acknowledged = slave.Write(kAddress16.in(word), written);
      break;
    case kExtendedRegisterRead:
      answer.acknowledged = slave.Read(kAddress8.in(word), data);
      answer.read = std::move(data);
      break;
    case kExtendedRegisterReadLong:
      answer.acknowledged = slave.Read(kAddress16.in(word), data);
      answer.read = std::move(data);
      break;
    case kRegisterWrite: {
      const uint8_t value = kDataByte.in(word);
      answer.acknowledged = slave.Write(kAddress5.in(word), {&value, 1});
      answer.echoed = kRegisterWrite | kAddress5.in(word);
      break;
    }
    case kRegisterRead:
      answer.acknowledged = slave.Read(kAddress5.in(word), data);
      answer.echoed = kRegisterRead | kAddress5.in(word);
      answer.read = std::move(data);
      break;
    case kRegister0Write:
      answer.acknowledged = slave.WriteRegisterZero(kRegister0Value.in(word));
      answer.echoed = kRegister0Write | kRegister0Value.in(word);
      break;
    case kWakeup:
      answer.acknowledged = slave.WakeUp();
      break;
    default:
      break;
  }
  return answer;
}

}  // namespace

// The timer callbacks capture this, so the object must stay at its address once built.
SpmiMaster::SpmiMaster(Board& board, std::string name, uint64_t base)
    : Storage(kSize),
      board_(board),
      name_(std::move(name)),
      carrying_(board, [this] { Finish(); }),
      holding_(board, [this] { Deliver(); }) {
  board.bus().AddDevice(name_, base, kSize, *this);
}

bool SpmiMaster::enabled() const {
  return (Peek32(kBlockEnable) & 1) != 0 && (Peek32(kMasterEnable) & MasterEnableBit(kMaster)) != 0;
}

// Looks at the first request without removing it. Nullopt means an empty queue or data words still
// to come; an undecodable word comes back as a request of one word, so that it can be faulted and
// doesn't block the queue.
std::optional<SpmiMaster::Request> SpmiMaster::Head() const {
  if (requests_.empty()) return std::nullopt;
  Request request{.word = requests_.front(), .data = {}, .words = 1};
  const std::optional<Command> command = Decode(kCommandByte.in(request.word));
  if (!command || !command->write_data) return request;
  // An extended write's address has eight bits and its data follow in words of their own; a
  // byte above the address is a register write sent without its command byte 0x40-0x5F, which
  // would take the next request's word as its data.
  if (command->command == kExtendedRegisterWrite && kDataByte.in(request.word) != 0) {
    Fail("%s: extended write %#x carries a data byte in its request word", name_.c_str(),
         request.word);
  }
  request.words += WordsFor(command->bytes);
  // An 8-byte write needs three words. With two queued it waits, and the next write to the request
  // port tries again.
  if (requests_.size() < request.words) return std::nullopt;
  // Data are packed low byte first: byte 5 comes from the second data word, shifted right by 8.
  for (unsigned index = 0; index < command->bytes; ++index) {
    request.data.push_back(requests_[1 + index / kBytesPerWord] >> (8 * (index % kBytesPerWord)));
  }
  return request;
}

// May be called at any time: it does nothing while a request is under way, the master is disabled
// or the head is incomplete. The request keeps its place in the queue until Finish.
void SpmiMaster::TryStart() {
  if (carrying_.running() || !enabled()) return;
  const std::optional<Request> request = Head();
  if (!request) return;
  const std::optional<Command> command = Decode(kCommandByte.in(request->word));
  // A 16-byte write takes 2 + 16 = 18 us; an undecodable command takes the 2 us alone.
  carrying_.Start(kCommandTime + kByteTime * (command ? command->bytes : 0));
}

void SpmiMaster::Finish() {
  const std::optional<Request> request = Head();
  if (!request) return;
  requests_.erase(requests_.begin(), requests_.begin() + request->words);
  carried_.push_back(request->word);
  Carry(*request);
  Update();
  // The enables are checked again here, so disabling the master lets the current request end but
  // holds back the next.
  TryStart();
}

// Each request ends in exactly one fault or one response. The undecodable case must return first,
// since the code after it dereferences the command.
void SpmiMaster::Carry(const Request& request) {
  const uint32_t word = request.word;
  const uint8_t byte = kCommandByte.in(word);
  const std::optional<Command> command = Decode(byte);
  const uint8_t id = kSlaveId.in(word);
  // A master command names a master id, and its fault says so.
  const bool to_master =
      command && (command->command == kMasterRead || command->command == kMasterWrite);
  const uint32_t named = to_master
                             ? kFaultMasterId.mask() | kMasterIdField.of(kMasterIdField.in(word))
                             : kSlaveId.of(id);
  const uint32_t fault = kCommandByte.of(byte) | named | kFaultAddress.of(kFaultAddress.in(word));
  if (!command) return Fault(fault, kUnsupportedCommandVector, kErrorUnsupported);
  // No other master is modelled, so a master command finds nobody.
  const auto found = slaves_.find(id);
  if (to_master || found == slaves_.end()) {
    return Fault(fault, kNoAcknowledgeVector, kErrorNoAcknowledge);
  }
  const Answer answer = Exchange(*found->second, *command, word, request.data);
  if (!answer.acknowledged) return Fault(fault, kNoAcknowledgeVector, kErrorNoAcknowledge);
  Respond(kSlaveId.of(id) | answer.echoed, answer.read, kNotify.in(word));
}

// Queues the header, then the data packed low byte first: six bytes make two words, the second
// with its upper half zero. A write's response is the header alone.
void SpmiMaster::Respond(uint32_t header, std::span<const uint8_t> data, bool notify) {
  std::vector<uint32_t> words{header};
  for (size_t first = 0; first < data.size(); first += kBytesPerWord) {
    uint32_t word = 0;
    for (size_t index = first; index < std::min(data.size(), first + kBytesPerWord); ++index) {
      word |= uint32_t{data[index]} << (8 * (index - first));
    }
    words.push_back(word);
  }
  // A hold applies to one response and is then used up. Only the response is delayed, as Finish
  // goes on to the next request meanwhile.
  if (hold_ > Duration::zero()) {
    held_ = std::move(words);
    held_notify_ = notify;
    holding_.Start(hold_);
    hold_ = Duration::zero();
    return;
  }
  responses_.insert(responses_.end(), words.begin(), words.end());
  // Without the notify bit the response is queued silently, and the driver finds it through the
  // queue status.
  if (notify) Raise(kResponseVector);
}

void SpmiMaster::Deliver() {
  responses_.insert(responses_.end(), held_.begin(), held_.end());
  held_.clear();
  if (held_notify_) Raise(kResponseVector);
  Update();
}

// A fault takes two words, so the driver has to pop the port twice for each. The vector is raised
// whatever the request's notify bit says.
void SpmiMaster::Fault(uint32_t word, unsigned vector, uint32_t error) {
  faults_.push_back(kFaultType.with(word, 0));
  faults_.push_back(kExtensionErrorCode.of(error));
  Raise(vector);
}

void SpmiMaster::Raise(unsigned vector) {
  const uint32_t status = kMasterBase + VectorStatus(vector / 32);
  // Vector 37 is bit 5 of word 1. The status is set even when the vector is disabled, so enabling
  // it later raises the line.
  Poke32(status, Peek32(status) | 1u << (vector % 32));
  Update();
}

void SpmiMaster::RaiseSlaveLine(unsigned line) {
  if (line >= kSlaveLines) Fail("%s: no slave interrupt line %u", name_.c_str(), line);
  Raise(SlaveLineVector(line));
}

// The line is a level: it stays up while any enabled vector is pending. Call this after each
// change to a status or enable word.
void SpmiMaster::Update() {
  bool pending = false;
  for (unsigned word = 0; word < kVectorWords; ++word) {
    pending |=
        (Peek32(kMasterBase + VectorStatus(word)) & Peek32(kMasterBase + VectorEnable(word))) != 0;
  }
  line_.Set(pending);
}

uint64_t SpmiMaster::Read(uint64_t offset, unsigned size) {
  // Reading a port consumes its word; an empty queue reads as zero, so the driver must check the
  // status first.
  const auto pop = [](std::deque<uint32_t>& queue) {
    if (queue.empty()) return uint32_t{0};
    const uint32_t word = queue.front();
    queue.pop_front();
    return word;
  };
  switch (offset) {
    case kMasterBase + kQueueStatus:
      // Full is reported once fewer than five words are free. The entry count is capped at its
      // field's maximum, so a long queue can't spill into neighbouring bits.
      return kRequestQueueFull.of(requests_.size() + kLongestRequestWords > kRequestQueueWords) |
             kResponseEntries.of(std::min<size_t>(responses_.size(), kResponseEntries.max())) |
             kResponseQueueEmpty.of(responses_.empty());
    case kMasterBase + kResponsePort:
      return pop(responses_);
    case kFaultStatus:
      return kFaultEntries.of(std::min<size_t>(faults_.size(), kFaultEntries.max())) |
             kFaultQueueEmpty.of(faults_.empty());
    case kFaultPort:
      return pop(faults_);
    default:
      return Peek(offset, size);
  }
}

void SpmiMaster::Write(uint64_t offset, unsigned size, uint64_t value) {
  if (offset >= kMasterBase + VectorStatus(0) &&
      offset < kMasterBase + VectorStatus(kVectorWords)) {
    // Writing ones clears: status 0b101 written with 0b001 leaves 0b100.
    Poke32(offset, Peek32(offset) & ~value);
    return Update();
  }
  switch (offset) {
    case kMasterBase + kRequestPort:
      if (requests_.size() == kRequestQueueWords) {
        Fail("%s: the request queue overflows with %#lx", name_.c_str(), value);
      }
      requests_.push_back(value);
      return TryStart();
    // Writes to the pop ports are dropped and leave both queues alone.
    case kMasterBase + kResponsePort:
    case kFaultPort:
      return;
    default:
      Poke(offset, size, value);
      // The reset comes before TryStart, so no request from before it can start. Update and
      // TryStart follow since the write may have changed an enable.
      if (offset == QueueReset(kMaster) && (value & 1) != 0) ResetQueues();
      Update();
      TryStart();
  }
}

// The timers stop first, so neither fires for a request or response that is gone. Vector status is
// left alone: an interrupt already raised stays pending.
void SpmiMaster::ResetQueues() {
  carrying_.Stop();
  holding_.Stop();
  held_.clear();
  requests_.clear();
  responses_.clear();
  faults_.clear();
}

void SpmiMaster::Reset() {
  ResetQueues();
  Wipe();
  // The line is derived again from the wiped registers; the attached slaves stay.
  Update();
}

}  // namespace rig::camera
