/*
 * Drives an SPMI block through its mapped registers. A request is put in the in-flight list and
 * then written to the request port; its answer is read from the response port into one shared
 * record and handed to ResponseProcess, and faults take a similar way through a second record.
 * Mapping has to come first, since RegRead and RegWrite refuse access until then, and it ends with
 * a reset and the unmasking of the interrupt line. Copies of the interrupt enable words let the
 * interrupt path read status registers alone, so every change of an enable register has to update
 * its copy.
 */
#include "q6isp/drivers/SPMI/CSpmiControllerQ7.h"

#include "q6isp/drivers/SPMI/optional_lock.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SPMI/CSpmiControllerQ7";

using namespace q6isp::wire::spmi;

constexpr uint32_t kInvalidMasterId = 0x400;
constexpr uint32_t kPollTries = 100;
/// Bits of 0x040 below the common enable name one slave line group each.
constexpr uint32_t kSpecificGroups = 16;

void* AsPointer(hal::Window window) { return reinterpret_cast<void*>(window.base().value()); }

/// The bus of an SPMI interrupt line.
uint8_t InstanceOfLine(int line) {
  // The result is the bus index, so line kFirstLine + 2 gives 2. A line outside the range gives
  // 0xFF, the value of kNoInstance, on which Map skips the routing write.
  const int index = line - kFirstLine;
  return index >= 0 && index < int(kBuses) ? uint8_t(index) : 0xFF;
}

}  // namespace

// Allocates the 64 request slots but leaves the pool empty and the registers unmapped; the
// constructor of CSpmiControllerQ8 fills the one and maps the other.
CSpmiControllerQ7::CSpmiControllerQ7(const char* name, CObject* parent, uint8_t master,
                                     uint64_t configuration, uint64_t registers, int line,
                                     int priority)
    : CSpmiController(name, parent, configuration, registers, line, priority),
      requests_(new CSpmiRequest[kRequestSlots]) {
  masterNumber_ = master;
}

CSpmiControllerQ7::~CSpmiControllerQ7() {
  // The line is masked before anything is released, so that its interrupt does not arrive while
  // the pool, list and slots go away.
  CISRManager::instance->Mask(line_);
  {
    const COptionalLock listed(listLock_);
    // Listed requests go back to the pool, so this has to run while both arrays still exist.
    ReleaseListed();
  }
  delete[] pool_;
  delete[] list_;
  pool_ = list_ = nullptr;
  poolCount_ = 0;
  // Both arrays held pointers into this block, so the slots go last.
  delete[] requests_;
}

// Registers.

void CSpmiControllerQ7::LogUnmapped(const char* operation, hal::Window block, uint32_t offset,
                                    uint32_t value) const {
  CLogger::Log("%s: %s SPMI unmapped, skip! %p %#zx %#08x\n", NameGet(), operation,
               AsPointer(block), size_t{offset}, value);
}

// Mapping and reset.

int CSpmiControllerQ7::ConfigAndBaseAddressSet(uint64_t configuration, uint64_t registers) {
  return Map(configuration, registers, config::RoutingOlder(0), "%s: %s Q7 conf %p base %p\n");
}

// Does the mapping for both generations. The last parameter is a printf format and has to keep two
// %s followed by two %p for the arguments given below. A zero address is refused with 1 before any
// state changes.
int CSpmiControllerQ7::Map(uint64_t configuration, uint64_t registers, uint32_t first_config_word,
                           const char* generation) {
  if (configuration == 0 || registers == 0) {
    VRN_ERROR("%s:%s Invalid nullptr address param", NameGet(), "ConfigAndBaseAddressSet");
    return 1;
  }
  configurationAddress_ = configuration;
  registerAddress_ = registers;
  // RegWrite drops its value while this is false, so it is set ahead of the first write.
  mapped_ = true;
  CLogger::Log(generation, NameGet(), "ConfigAndBaseAddressSet", AsPointer(config()),
               AsPointer(block()));
  if (configWordIndex_ == kNoInstance) {
    // An unknown line names no word: 1 << (m + 4 * 255) would be written far past the block.
    CLogger::Log("%s:%s no SPMI instance for line %d, routing skipped\n", NameGet(),
                 "ConfigAndBaseAddressSet", line_);
  } else {
    // Routing words are 4 bytes apart and each instance has 4 bits, one per master. Master 0 with
    // both indexes at 2 writes 1 << 8 = 0x100 at first_config_word + 8.
    RegWrite(config(), first_config_word + 4u * configWordIndex_,
             1u << (masterNumber_ + 4u * instanceIndex_));
  }
  if (masterNumber_ < 4) {
    // The id goes into two byte positions: master 2 gives 0x202.
    RegWrite(block(), kMasterId, masterNumber_ | masterNumber_ << 8);
    RegWrite(block(), kMasterEnable, MasterEnableBit(masterNumber_));
  } else {
    VRN_ERROR("%s:%s Invalid ISP master number", NameGet(), "ConfigAndBaseAddressSet");
    RegWrite(block(), kMasterId, kInvalidMasterId);
    RegWrite(block(), kMasterEnable, 0);
  }
  RegWrite(block(), kBlockEnable, 1);
  hwOK_ = Reset() == 0;
  // Unmasked last, once Reset has cleared old status and set the enables and their copies, so that
  // the first interrupt finds them in agreement.
  CISRManager::instance->Unmask(line_);
  return 0;
}

// Standby and Suspend already hold the transaction lock when they call this, and FaultDequeue
// takes it once more inside the drain, so its holder must be able to take it repeatedly.
uint32_t CSpmiControllerQ7::Reset() {
  const COptionalLock transaction(transactionLock_);
  (void)DrainFaultQueue(true);
  // Cleared after the drain, so that whatever processing those faults adds to the count goes too.
  m_faultCount = 0;
  if (masterNumber_ < 4) RegWrite(block(), QueueReset(masterNumber_), 1);
  // Only the fault vectors stay enabled.
  constexpr uint32_t kFaultWord = kFirstFaultVector / 32;
  // Bits 4 to 31; the four lowest vectors of the word stay disabled.
  constexpr uint32_t kFaultBits = 0xFFFF'FFF0;
  // As in IRQEnableVector: the words looked at cover the enables from before until after.
  enabledWords_ |= 1u << kFaultWord;
  enables_[kFaultWord] |= kFaultBits;
  for (unsigned word = 0; word < kVectorWords; ++word) {
    RegWrite(block(), MasterOffset(VectorEnable(word)), word == kFaultWord ? kFaultBits : 0);
    RegWrite(block(), MasterOffset(VectorStatus(word)), 0xFFFF'FFFF);
  }
  // Narrowed only after the registers are written: until then an interrupt from an old enable is
  // still found through the copies.
  enabledWords_ = 1u << kFaultWord;
  for (unsigned word = 0; word < kVectorWords; ++word) {
    enables_[word] = word == kFaultWord ? kFaultBits : 0;
  }
  // The register and the count of common users go to zero together. A count left over would keep a
  // later ExternalInterruptDisable from clearing the common bit.
  RegWrite(block(), kExternalInterruptEnable, 0);
  commonEnableCount_ = 0;
  ClearExternalInterrupts();
  {
    const COptionalLock listed(listLock_);
    ReleaseListed();
  }
  powerState = 0;
  return 0;
}

uint32_t CSpmiControllerQ7::Standby(bool standby) {
  const COptionalLock transaction(transactionLock_);
  (void)Reset();
  // Reset leaves powerState at 0, so the new state has to be stored after it.
  powerState = standby ? kPowerStandby : kPowerActive;
  return 0;
}

int CSpmiControllerQ7::Suspend() {
  const COptionalLock transaction(transactionLock_);
  {
    const COptionalLock listed(listLock_);
    // Requests in flight go back to the pool before Reset drains the fault queue; Reset itself
    // releases the list only after that drain.
    ReleaseListed();
  }
  return static_cast<int>(Reset());
}

// Vectors.

uint32_t CSpmiControllerQ7::IRQGetVector() {
  if (!mapped_) {
    // Each read is refused and logged, and answers that nothing is pending.
    for (unsigned word = 0; word < kVectorWords; ++word) {
      (void)RegRead(block(), MasterOffset(VectorStatus(word)));
    }
    return kNoVector;
  }
  // Mapped, RegRead is the plain access: the interrupt path reads the status words directly, and
  // only those that can enable a vector, in order; their enables are the words as written.
  const hal::Window registers = block();
  const uint32_t master = MasterOffset(0);
  // Goes from the lowest set bit up, words &= words - 1 dropping the one just handled. With 0b0101
  // only status words 0 and 2 are read.
  for (uint32_t words = enabledWords_; words != 0; words &= words - 1) {
    const unsigned word = std::countr_zero(words);
    const uint32_t pending = registers.read32(master + VectorStatus(word)) & enables_[word];
    // The lowest pending vector wins: word 1 with pending 0x28 gives 32 + 3 = 35.
    if (pending != 0) return 32 * word + std::countr_zero(pending);
  }
  return kNoVector;
}

// Changes one bit by read, modify and write, which keeps the other vectors of the word as they
// are. Vector 37 is bit 5 of word 1. The answer is the enable argument as passed in, or 0 for a
// vector out of range.
int CSpmiControllerQ7::IRQEnableVector(uint32_t vector, int enable) {
  if (vector >= kNoVector) return 0;
  const uint32_t offset = MasterOffset(VectorEnable(vector / 32));
  const uint32_t bit = 1u << (vector % 32);
  const uint32_t word = RegRead(block(), offset);
  const uint32_t written = enable != 0 ? word | bit : word & ~bit;
  // The interrupt can come with the write itself: its word is looked at from before the write
  // until after it.
  const uint16_t wordBit = static_cast<uint16_t>(1u << (vector / 32));
  enabledWords_ |= wordBit;
  enables_[vector / 32] = word | written;
  RegWrite(block(), offset, written);
  enables_[vector / 32] = written;
  // The word is skipped by IRQGetVector only when no vector in it is left enabled.
  if (written == 0) enabledWords_ &= ~wordBit;
  return enable;
}

void CSpmiControllerQ7::IRQClearVector(uint32_t vector) {
  if (vector >= kNoVector) return;
  // Only this vector's bit is written, with no read first: status bits clear when written as one,
  // so writing back the whole word would lose other pending vectors.
  RegWrite(block(), MasterOffset(VectorStatus(vector / 32)), 1u << (vector % 32));
}

void CSpmiControllerQ7::ExternalInterruptEnable(uint32_t group, bool specific) {
  // The common form ignores the group, so only the specific form is bounded. From 16 up the shift
  // would reach past the slave group bits.
  if (specific && group >= kSpecificGroups) {
    CLogger::Log("%s:%s no slave line group %u\n", NameGet(), "ExternalInterruptEnable", group);
    return;
  }
  uint32_t value = RegRead(block(), kExternalInterruptEnable);
  if (specific) {
    value |= 1u << group;
  } else {
    value |= kCommonEnable;
    // The common enable is shared and counted once per call; the group bits have no count, so a
    // single disable drops them.
    ++commonEnableCount_;
  }
  RegWrite(block(), kExternalInterruptEnable, value);
}

void CSpmiControllerQ7::ExternalInterruptDisable(uint32_t group, bool specific) {
  if (specific && group >= kSpecificGroups) {
    CLogger::Log("%s:%s no slave line group %u\n", NameGet(), "ExternalInterruptDisable", group);
    return;
  }
  uint32_t value = RegRead(block(), kExternalInterruptEnable);
  if (specific) {
    value &= ~(1u << group);
  } else {
    // A surplus disable stays at 0 instead of wrapping to 255. After two common enables the first
    // disable leaves the bit set and the second clears it.
    if (commonEnableCount_ > 0) --commonEnableCount_;
    if (commonEnableCount_ == 0) value &= ~kCommonEnable;
  }
  RegWrite(block(), kExternalInterruptEnable, value);
}

int CSpmiControllerQ7::ExternalInterruptSemaRegister(uint8_t owner, uint32_t line,
                                                     os::Semaphore semaphore) {
  return SemaRegister(owner, line, semaphore);
}

int CSpmiControllerQ7::ExternalInterruptSemaUnregister(uint32_t line, os::Semaphore semaphore) {
  return SemaUnregister(line, semaphore);
}

void CSpmiControllerQ7::SetClockPause(uint8_t slave, uint32_t value) {
  RegWrite(block(), ClockPause(slave), value);
}

// Queues.

int CSpmiControllerQ7::RequestEnqueue(CSpmiRequest* slot) {
  const uint32_t status = RegRead(block(), MasterOffset(kQueueStatus));
  // Checked before listing, so a request refused here is not left in the list.
  if (kRequestQueueFull.in(status)) {
    VRN_ERROR("%s:%s RO_QUEUE full! queue status %#08x", NameGet(), "RequestEnqueue", status);
    return 1;
  }
  {
    const COptionalLock listed(listLock_);
    // The request is listed before its word reaches the hardware, because the answer can come
    // right after the write and has to find it there.
    if (!ListPut(slot)) {
      VRN_ERROR("%s:%s request list put failed", NameGet(), "RequestEnqueue");
      return 1;
    }
  }
  RegWrite(block(), MasterOffset(kRequestPort), slot->requestWord());
  const uint8_t bytes = slot->ExtDataSizeGet();
  const uint8_t* data = nullptr;
  uint8_t length = 0;
  if (bytes == 0 || slot->DataGet(&data, &length) != 0) return 0;
  for (uint8_t first = 0; first < bytes; first += kBytesPerWord) {
    uint32_t word = 0;
    for (uint8_t index = first; index < bytes && index < first + kBytesPerWord; ++index) {
      // The first byte goes lowest: 0x11, 0x22, 0x33 become the word 0x00332211, with the unused
      // top byte 0.
      word |= uint32_t{data[index]} << (8 * (index - first));
    }
    RegWrite(block(), MasterOffset(kRequestPort), word);
  }
  return 0;
}

int CSpmiControllerQ7::ResponseDequeue(CSpmiResponse* response) {
  if (response == nullptr) {
    VRN_ERROR("%s:%s Invalid nullptr param", NameGet(), "ResponseDequeue");
    return 1;
  }
  const uint32_t status = RegRead(block(), MasterOffset(kQueueStatus));
  const uint32_t entries = kResponseEntries.in(status);
  if (kResponseQueueEmpty.in(status) && entries == 0) {
    VRN_ERROR("%s:%s Response queue empty", NameGet(), "ResponseDequeue");
    return 1;
  }
  const uint32_t header = RegRead(block(), MasterOffset(kResponsePort));
  if (response->Initialize(header) != 0) {
    VRN_ERROR("%s:%s Resp init failed %#08x", NameGet(), "ResponseDequeue", header);
  }
  const uint8_t bytes = response->extensionBytes();
  if (bytes == 0) return 0;
  // Rounds up: at four bytes to a word, 5 bytes need 2 words. The entry count was read before the
  // header was taken and still includes it, so 3 entries are needed here and 2 are too few.
  const uint32_t words = (bytes - 1u) / kBytesPerWord + 1;
  if (entries <= words) {
    CLogger::Log("%s: %s ext word missing! header %#08x rsp_ent %u expected %u\n", NameGet(),
                 "ResponseDequeue", header, entries, words + 1);
    return 1;
  }
  uint8_t data[kMostExtendedBytes] = {};
  for (uint32_t word = 0; word < words; ++word) {
    const uint32_t value = RegRead(block(), MasterOffset(kResponsePort));
    for (uint32_t index = 0; index < kBytesPerWord && word * kBytesPerWord + index < bytes;
         ++index) {
      data[word * kBytesPerWord + index] = static_cast<uint8_t>(value >> (8 * index));
    }
  }
  return response->DataSet(data, bytes);
}

// Takes one fault off the queue, or answers 1 when there is none, which is what ends the loop in
// DrainFaultQueue. The fault registers are addressed without MasterOffset, unlike the response
// queue's.
int CSpmiControllerQ7::FaultDequeue(CSpmiFault* fault) {
  const COptionalLock transaction(transactionLock_);
  if (fault == nullptr) return 1;
  const uint32_t status = RegRead(block(), kFaultStatus);
  const uint32_t entries = kFaultEntries.in(status);
  if (kFaultQueueEmpty.in(status) && entries == 0) return 1;
  const uint32_t word = RegRead(block(), kFaultPort);
  if (fault->Initialize(word) != 0) {
    CLogger::Log("%s: %s Fault init failed %#08x\n", NameGet(), "FaultDequeue", word);
  }
  // The other types are complete in one word; reading a second entry for them would take the next
  // fault off the queue.
  if (fault->type() != 0) return 0;
  // A type-0 fault is two entries: the fault word and its extension.
  if (entries >= 2) {
    fault->ExtensionSet(RegRead(block(), kFaultPort));
  } else {
    CLogger::Log("%s: %s ext word missing! header %#08x fault_ent %u\n", NameGet(), "FaultDequeue",
                 word, entries);
  }
  return 0;
}

// With process false the faults are read and dropped. A fault on which FaultProcess fails ends the
// drain with that result and leaves the later ones queued.
int CSpmiControllerQ7::DrainFaultQueue(bool process) {
  while (FaultDequeue(&fault_record_) == 0) {
    if (!process) continue;
    const int result = FaultProcess(&fault_record_);
    if (result != 0) return result;
  }
  return 0;
}

// Handles one response by polling: waits for an entry, decodes it into the shared record, hands it
// to ResponseProcess and then drains the faults. Each look at an empty queue costs one
// os::Sleep(1).
int CSpmiControllerQ7::PollWait(uint32_t tries) {
  uint32_t polls = 0;
  for (; polls < tries; ++polls) {
    const uint32_t status = RegRead(block(), MasterOffset(kQueueStatus));
    if (!kResponseQueueEmpty.in(status) && kResponseEntries.in(status) != 0) break;
    os::Sleep(1);
  }
  if (polls >= kPollTries) {
    VRN_ERROR("%s:%s Exceeds maximum tries while waiting!", NameGet(), "PollWait");
    return 2;
  }
  if (const int result = ResponseDequeue(&response_record_); result != 0) return result;
  if (const int result = ResponseProcess(&response_record_); result != 0) return result;
  return DrainFaultQueue(true);
}

void CSpmiControllerQ7::ShowQueueStatus() {
  const COptionalLock transaction(transactionLock_);
  (void)RegRead(block(), MasterOffset(kQueueStatus));
  (void)RegRead(block(), kFaultStatus);
}

// Debug.

int CSpmiControllerQ7::DbgLevelSet(int level) {
  // Each record keeps its own level, so it is passed to all slots, free or in flight.
  for (size_t index = 0; index < kRequestSlots; ++index) requests_[index].DbgLevelSet(level);
  response_record_.DbgLevelSet(level);
  fault_record_.DbgLevelSet(level);
  return CSpmiController::DbgLevelSet(level);
}

uint64_t CSpmiControllerQ7::SpecialFn(uint64_t function, uint64_t a, uint64_t b, uint64_t c) {
  return CSpmiController::SpecialFn(function, a, b, c);
}

int CSpmiControllerQ7::Info() const {
  const int result = CSpmiController::Info();
  CLogger::Print("  line = %d\n", line_);
  CLogger::Print("  m_faultCount = %d\n", static_cast<int>(m_faultCount));
  return result;
}

// The generation in use.

CSpmiControllerQ8::CSpmiControllerQ8(const char* name, CObject* parent, uint64_t configuration,
                                     uint64_t registers, int line, int priority)
    : CSpmiControllerQ7(name, parent, 0, configuration, registers, line, priority) {
  queueLock_ = os::AcquireMutex();
  masterNumber_ = 0;
  interruptMode_ = true;
  // Set before the mapping below, which takes the routing word and its bit from these.
  instanceIndex_ = configWordIndex_ = InstanceOfLine(line);
  pool_ = new CSpmiRequest*[kRequestSlots];
  list_ = new CSpmiRequest*[kRequestSlots];
  // All slots start out free. The pool is filled before the mapping because Map unmasks the
  // interrupt line.
  for (size_t index = 0; index < kRequestSlots; ++index) {
    requests_[index].DbgLevelSet(DbgLevelGet());
    pool_[index] = &requests_[index];
  }
  poolCount_ = kRequestSlots;
  (void)ConfigAndBaseAddressSet(configuration, registers);
}

int CSpmiControllerQ8::ConfigAndBaseAddressSet(uint64_t configuration, uint64_t registers) {
  return Map(configuration, registers, config::Routing(0), "%s: %s Q8 conf %p base %p\n");
}
