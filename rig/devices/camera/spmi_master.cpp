#include "rig/devices/camera/spmi_master.h"

#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "rig/board/failure.h"

namespace rig::camera {
namespace {

using namespace q6isp::wire::spmi;

constexpr uint32_t kMasterBase = kMaster * kMasterStride;
constexpr Duration kCommandTime = 2us, kByteTime = 1us;

/// What a command byte asks for, by the ranges of the command set.
struct Command {
  eSpmiCommand command;
  uint64_t bytes = 0;       ///< Data bytes carried.
  bool write_data = false;  ///< Data words follow the request word.
};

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
  if (byte >= 0x40 && byte <= 0x5F) return Command{kRegisterWrite, 1};
  if (byte >= 0x60 && byte <= 0x7F) return Command{kRegisterRead, 1};
  if (byte >= 0x80) return Command{kRegister0Write, 1};
  return std::nullopt;
}

size_t WordsFor(size_t bytes) { return (bytes + kBytesPerWord - 1) / kBytesPerWord; }

}  // namespace

SpmiMaster::SpmiMaster(Board& board, std::string name, uint64_t base)
    : Storage(kSize),
      board_(board),
      name_(std::move(name)),
      carrying_(board, [this] { Finish(); }) {
  board.bus().AddDevice(name_, base, kSize, *this);
}

bool SpmiMaster::enabled() const {
  return (Peek32(kBlockEnable) & 1) != 0 && (Peek32(kMasterEnable) & MasterEnableBit(kMaster)) != 0;
}

std::optional<SpmiMaster::Request> SpmiMaster::Head() const {
  if (requests_.empty()) return std::nullopt;
  Request request{.word = requests_.front(), .data = {}, .words = 1};
  const std::optional<Command> command = Decode(kCommandByte.in(request.word));
  if (!command || !command->write_data) return request;
  request.words += WordsFor(command->bytes);
  if (requests_.size() < request.words) return std::nullopt;
  for (unsigned index = 0; index < command->bytes; ++index) {
    request.data.push_back(requests_[1 + index / kBytesPerWord] >> (8 * (index % kBytesPerWord)));
  }
  return request;
}

void SpmiMaster::TryStart() {
  if (carrying_.running() || !enabled()) return;
  const std::optional<Request> request = Head();
  if (!request) return;
  const std::optional<Command> command = Decode(kCommandByte.in(request->word));
  carrying_.Start(kCommandTime + kByteTime * (command ? command->bytes : 0));
}

void SpmiMaster::Finish() {
  const std::optional<Request> request = Head();
  if (!request) return;
  requests_.erase(requests_.begin(), requests_.begin() + request->words);
  carried_.push_back(request->word);
  Carry(*request);
  Update();
  TryStart();
}

void SpmiMaster::Carry(const Request& request) {
  const uint32_t word = request.word;
  const uint8_t byte = kCommandByte.in(word);
  const std::optional<Command> command = Decode(byte);
  const uint32_t fault = kCommandByte.of(byte) | kSlaveId.of(kSlaveId.in(word)) |
                         kFaultAddress.of(kFaultAddress.in(word));
  if (!command) return Fault(fault, kUnsupportedCommandVector, kErrorUnsupported);
  const bool notify = kNotify.in(word);
  const uint8_t id = kSlaveId.in(word);
  const uint32_t header = kSlaveId.of(id);
  const auto found = slaves_.find(id);
  // No other master is modelled, so a master command finds nobody either.
  SpmiSlave* slave = command->command == kMasterRead || command->command == kMasterWrite ? nullptr
                     : found != slaves_.end() ? found->second
                                              : nullptr;
  if (slave == nullptr) return Fault(fault, kNoAcknowledgeVector, kErrorNoAcknowledge);

  std::vector<uint8_t> data(command->bytes);
  bool acknowledged = true;
  uint8_t echoed = byte;
  switch (command->command) {
    case kExtendedRegisterWrite:
      acknowledged = slave->Write(kAddress8.in(word), request.data);
      break;
    case kExtendedRegisterWriteLong:
      acknowledged = slave->Write(kAddress16.in(word), request.data);
      break;
    case kExtendedRegisterRead:
      acknowledged = slave->Read(kAddress8.in(word), data);
      break;
    case kExtendedRegisterReadLong:
      acknowledged = slave->Read(kAddress16.in(word), data);
      break;
    case kRegisterWrite: {
      const uint8_t value = kDataByte.in(word);
      acknowledged = slave->Write(kAddress5.in(word), {&value, 1});
      echoed = kRegisterWrite | kAddress5.in(word);
      data.clear();
      break;
    }
    case kRegisterRead:
      acknowledged = slave->Read(kAddress5.in(word), data);
      echoed = kRegisterRead | kAddress5.in(word);
      break;
    case kRegister0Write:
      acknowledged = slave->WriteRegisterZero(kRegister0Value.in(word));
      echoed = kRegister0Write | kRegister0Value.in(word);
      data.clear();
      break;
    case kWakeup:
      acknowledged = slave->WakeUp();
      break;
    default:
      break;
  }
  if (!acknowledged) return Fault(fault, kNoAcknowledgeVector, kErrorNoAcknowledge);
  const bool read = command->command == kExtendedRegisterRead ||
                    command->command == kExtendedRegisterReadLong ||
                    command->command == kRegisterRead;
  if (!read) data.clear();
  Respond(header | echoed, data, notify);
}

void SpmiMaster::Respond(uint32_t header, std::span<const uint8_t> data, bool notify) {
  responses_.push_back(header);
  for (size_t first = 0; first < data.size(); first += kBytesPerWord) {
    uint32_t word = 0;
    for (size_t index = first; index < std::min(data.size(), first + kBytesPerWord); ++index) {
      word |= uint32_t{data[index]} << (8 * (index - first));
    }
    responses_.push_back(word);
  }
  if (notify) Raise(kResponseVector);
}

void SpmiMaster::Fault(uint32_t word, unsigned vector, uint32_t error) {
  faults_.push_back(kFaultType.with(word, 0));
  faults_.push_back(kExtensionErrorCode.of(error));
  Raise(vector);
}

void SpmiMaster::Raise(unsigned vector) {
  const uint32_t status = kMasterBase + VectorStatus(vector / 32);
  Poke32(status, Peek32(status) | 1u << (vector % 32));
  Update();
}

void SpmiMaster::RaiseSlaveLine(unsigned line) {
  if (line >= kSlaveLines) Fail("%s: no slave interrupt line %u", name_.c_str(), line);
  Raise(SlaveLineVector(line));
}

void SpmiMaster::Update() {
  bool pending = false;
  for (unsigned word = 0; word < kVectorWords; ++word) {
    pending |=
        (Peek32(kMasterBase + VectorStatus(word)) & Peek32(kMasterBase + VectorEnable(word))) != 0;
  }
  line_.Set(pending);
}

uint64_t SpmiMaster::Read(uint64_t offset, unsigned size) {
  const auto pop = [](std::deque<uint32_t>& queue) {
    if (queue.empty()) return uint32_t{0};
    const uint32_t word = queue.front();
    queue.pop_front();
    return word;
  };
  switch (offset) {
    case kMasterBase + kQueueStatus:
      return kRequestQueueFull.of(requests_.size() >= kRequestQueueWords) |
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
    case kMasterBase + kResponsePort:
    case kFaultPort:
      return;
    default:
      Poke(offset, size, value);
      if (offset == QueueReset(kMaster) && (value & 1) != 0) ResetQueues();
      Update();
      TryStart();
  }
}

void SpmiMaster::ResetQueues() {
  carrying_.Stop();
  requests_.clear();
  responses_.clear();
  faults_.clear();
}

void SpmiMaster::Reset() {
  ResetQueues();
  Wipe();
  Update();
}

}  // namespace rig::camera
