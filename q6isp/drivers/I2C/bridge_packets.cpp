// The bridge master's packets: their encoding by revision, filling the command FIFOs over SPMI
// (posted), the base revision's LP readiness check, occupancies and the read FIFO drain.
#include <algorithm>

#include "q6isp/drivers/I2C/CSMBusControllerPemberkBridge.h"
#include "q6isp/drivers/I2C/smb_support.h"
#include "q6isp/drivers/I2C/wire/pemberk_bridge.h"
#include "q6isp/drivers/SPMI/CSpmiController.h"
#include "vrn/core/CLogger.h"

namespace {

// Turns requests into command packets and moves bytes between memory and the bridge's FIFOs over
// SPMI. A send slot calls the shared send routine, which builds the packet in a local array and
// passes it to CmdFifoFill; a long write follows with a second fill straight from the caller's
// buffer. Encoding differences come from revision_, while the readiness check and occupancy
// reading are virtual. A send that returns 0 has only handed its bytes over: completion arrives
// later through the interrupt lines, and read data is then fetched by ReadFifoDrain.
constexpr char kLogSource[] = "q6isp/drivers/I2C/CSMBusControllerPemberkBridge";

namespace sib = q6isp::wire::pemberk_bridge;
using q6isp::smb::ResourceLock;
using Request = CSMBusControllerPemberkBridge::sSMBRequest;

constexpr uint8_t kPemberkSlave = 9;
/// What the first fill of a buffered write carries at most.
constexpr size_t kFirstFillBytes = 8;
/// Beyond this a transaction is logged, and sent anyway.
constexpr size_t kTransactionMost = 64;
constexpr unsigned kReadyPolls = 30;
/// The readiness check's answer when the LP FIFO is not ready.
constexpr uint32_t kNotReady = 4;

/// The `length` low bytes of `value`, most significant first.
size_t PutInline(uint32_t value, size_t length, uint8_t* out) {
  // At most four bytes exist in value, so a longer length is cut to 4. For 0x1234 and length 2 the
  // shifts are 8 and 0, giving 0x12, 0x34; length 0 writes nothing.
  const size_t count = std::min<size_t>(length, sizeof(value));
  for (size_t index = 0; index < count; ++index) {
    out[index] = uint8_t(value >> (8 * (count - 1 - index)));
  }
  return count;
}

// A quick request carries the sub-address as a value, others as a pointer, so quick must be tested
// before the union is read. The pointer branch copies the full subAddrLen, so out must have room
// for it; the callers' arrays allow for four bytes.
size_t SubAddrBytes(const Request& request, uint8_t* out) {
  if (request.quick != 0) return PutInline(request.subAddr.value, request.subAddrLen, out);
  std::copy_n(request.subAddr.pointer, request.subAddrLen, out);
  return request.subAddrLen;
}

}  // namespace

uint8_t CSMBusControllerPemberkBridge::Header(uint8_t id, bool completion) const {
  // The id is masked to the revision's width, so a counter that has run past it wraps instead of
  // spilling into the marker or completion bits.
  const base::Field idField = revision_->countLessOne ? sib::kHeaderIdB0 : sib::kHeaderId;
  return uint8_t(idField.of(id & revision_->idMask) | sib::kHeaderMarker |
                 sib::kHeaderCompletion.of(completion));
}

uint8_t CSMBusControllerPemberkBridge::LengthField(size_t count) const {
  // On B0 a count of 64 is stored as 63 and so fits six bits. A count of 0 would also become 63,
  // so B0 needs at least 1; the base revision stores the count itself.
  return revision_->countLessOne ? uint8_t((count - 1) & sib::kLengthMaskB0) : uint8_t(count);
}

// Must agree with the lengths that are built and sent, since it feeds the occupancy accounting. A
// read with a 1-byte sub-address takes 3 + 1 + 3 = 7 bytes, and its data is not counted because it
// returns through the read FIFO. A write with 2 sub-address and 10 data bytes takes 15. The sum is
// kept in eight bits and must not exceed 255.
uint8_t CSMBusControllerPemberkBridge::FifoSizeOf(const sSMBRequest& request) {
  if (request.operation == sSMBRequest::kRead) {
    return uint8_t(request.subAddrLen == 0 ? 3 : request.subAddrLen + 6);
  }
  return uint8_t(request.subAddrLen + request.dataLen + 3);
}

uint32_t CSMBusControllerPemberkBridge::RequestSubAddrGet(const sSMBRequest* request) const {
  // Null gives all ones and an absent sub-address gives 0. The quick test comes before any use of
  // the pointer, because a quick request has none.
  if (request == nullptr) return 0xFFFF'FFFF;
  if (request->quick != 0) return request->subAddr.value;
  if (request->subAddrLen == 0) return 0;
  return SubAddrGet(request->subAddr.pointer, request->subAddrLen);
}

size_t CSMBusControllerPemberkBridge::BuildReadPacket(const sSMBRequest& request,
                                                      uint8_t* packet) const {
  const uint8_t address = uint8_t(request.device << 1);
  const bool completion = request.completionFlag != 0;
  size_t length = 0;
  // With a sub-address, the read is a write of that sub-address followed by the read itself, both
  // under the same id. For device 0x50, sub-address 0x12 and 2 data bytes, the base revision sends
  // header, 1, 0xA0, 0x12, header, 2, then 0xA0 with the read flag.
  if (request.subAddrLen != 0) {
    // The first half never asks for a completion; only the read half may, so one request does not
    // complete twice.
    packet[length++] = Header(request.cmdId, false);
    packet[length++] = LengthField(request.subAddrLen);
    packet[length++] = address;
    length += SubAddrBytes(request, packet + length);
  }
  packet[length++] = Header(request.cmdId, completion);
  packet[length++] = LengthField(request.dataLen);
  packet[length++] = address | sib::kReadFlag;
  return length;
}

/// The packet's first bytes: header, length, address, sub-address and up to `data` bytes.
size_t CSMBusControllerPemberkBridge::BuildWritePacket(const sSMBRequest& request,
                                                       uint8_t* packet) const {
  size_t length = 0;
  packet[length++] = Header(request.cmdId, request.completionFlag != 0);
  // The length covers the whole transaction, including data bytes that a second fill will bring.
  packet[length++] = LengthField(request.subAddrLen + request.dataLen);
  packet[length++] = uint8_t(request.device << 1);
  length += SubAddrBytes(request, packet + length);
  // A quick write's value goes in whole and is not bound by kFirstFillBytes; the array in
  // SendWrite has room for four sub-address and four value bytes.
  if (request.quick != 0)
    return length + PutInline(request.data.value, request.dataLen, packet + length);
  // Data fills what is left of 8 bytes: with a 2-byte sub-address 5 are used, so 3 data bytes go
  // now. The inner min keeps the subtraction at 0 when a long sub-address has already passed 8,
  // where an unsigned difference would wrap.
  const size_t data =
      std::min(request.dataLen, kFirstFillBytes - std::min(length, kFirstFillBytes));
  std::copy_n(request.data.pointer, data, packet + length);
  return length + data;
}

uint32_t CSMBusControllerPemberkBridge::CmdFifoFill(const uint8_t* bytes, uint8_t length,
                                                    ePemberkSibPriority priority, bool checkReady) {
  // An oversized fill is logged and still sent; callers are expected to keep within the limits of
  // their FIFO.
  const bool lp = priority == kPemberkSibPriorityLP;
  if (lp && length > sib::kLpFillMost) {
    VRN_ERROR("%s: %s Size %u B greater than LP max %u B", NameGet(), "CmdFifoFill",
              unsigned{length}, sib::kLpFillMost);
  }
  if (!lp && length > sib::kHpFillMost) {
    VRN_ERROR("%s: %s Size %u B greater than HP max %u B", NameGet(), "CmdFifoFill",
              unsigned{length}, sib::kHpFillMost);
  }
  // The check applies to LP only and runs before anything is written, so a refusal leaves no part
  // of this fill in the FIFO.
  if (lp && checkReady && !LpCmdFifoReady()) {
    CLogger::Log("%s: %s last LP CMD dropped! Increae retries?\n", NameGet(), "CmdFifoFill");
    return kNotReady;
  }
  const uint16_t reg = RegisterOf(lp ? sib::kLpCommandWindow : sib::kHpCommandWindow);
  const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
  const int result = spmi_->WriteInternal(false, 0, kDefaultTimeoutMs, kPemberkSlave, address,
                                          sizeof(address), bytes, length, false);
  // Success here speaks for the SPMI hand-over alone. NACKs and bridge errors are reported
  // separately through the interrupt lines.
  if (result != 0) {
    VRN_ERROR("%s: %s SPMI wr %u B fail", NameGet(), "CmdFifoFill", unsigned{length});
  }
  return static_cast<uint32_t>(result);
}

uint32_t CSMBusControllerPemberkBridge::SendWrite(sSMBRequest& request, bool dropOnNotReady) {
  uint8_t packet[sib::kPacketHeaderBytes + 2 * sizeof(uint32_t)] = {};
  const size_t length = BuildWritePacket(request, packet);
  const size_t total = request.subAddrLen + request.dataLen;
  if (total > kTransactionMost) {
    CLogger::Log("%s: W Exceed 64 B! SIB hdr %#02x len %u addr %#02x (%#02x)\n", NameGet(),
                 unsigned{packet[0]}, unsigned(total), unsigned{request.device},
                 unsigned{packet[2]});
  }
  uint32_t result = CmdFifoFill(packet, uint8_t(length), request.priority, true);
  // A packet dropped on the readiness check never reaches the bus: the caller learns so (a
  // synchronous transfer tries again), rather than waiting for a completion that cannot come.
  if (result == kNotReady && dropOnNotReady) {
    CLogger::Log("%s: %s Dropping WRITE to (%#02x) Reg: %#04x\n", NameGet(), "SendWriteOps",
                 unsigned{request.device}, RequestSubAddrGet(&request));
    return result;
  }
  if (result != 0) {
    CLogger::Log("%s: %s fail to write %u B header to cmd FIFO\n", NameGet(), "SendWriteOps",
                 unsigned(length));
    return result;
  }
  // Recovers how many data bytes the first fill took: with a 2-byte sub-address, 8 - 3 - 2 = 3.
  const size_t sentData = length - sib::kPacketHeaderBytes - request.subAddrLen;
  // A quick write must leave here, because its data member holds a value and the code below uses
  // it as a pointer.
  if (request.quick != 0 || sentData == request.dataLen) return 0;
  const size_t rest = request.dataLen - sentData;
  // For 10 data bytes of which 3 have gone, this sends the other 7. The readiness check is skipped
  // because the header is already in the FIFO and its length field counts these bytes. The rest is
  // passed in eight bits, so it must not exceed 255.
  result = CmdFifoFill(request.data.pointer + sentData, uint8_t(rest), request.priority, false);
  if (result != 0) {
    CLogger::Log("%s: %s fail to write %u B data to cmd FIFO\n", NameGet(), "SendWriteOps",
                 unsigned(rest));
  }
  return result;
}

// Sends only the command. The request's data buffer is untouched until the command has completed
// and the read FIFO is drained.
uint32_t CSMBusControllerPemberkBridge::SendRead(sSMBRequest& request, bool dropOnNotReady) {
  uint8_t packet[2 * sib::kPacketHeaderBytes + sizeof(uint32_t)] = {};
  const size_t length = BuildReadPacket(request, packet);
  if (request.dataLen > kTransactionMost) {
    // Indexing from the end finds the read half whether or not a sub-address half precedes it:
    // length - 3 is its header, length - 1 its address.
    CLogger::Log("%s: R Exceed 64 B! SIB hdr %#02x len %u addr %#02x (%#02x)\n", NameGet(),
                 unsigned{packet[length - 3]}, unsigned(request.dataLen), unsigned{request.device},
                 unsigned{packet[length - 1]});
  }
  const uint32_t result = CmdFifoFill(packet, uint8_t(length), request.priority, true);
  if (result == kNotReady && dropOnNotReady) {
    CLogger::Log("%s: %s Dropping READ from (%#02x) Reg: %#04x\n", NameGet(), "SendReadOps",
                 unsigned{request.device}, RequestSubAddrGet(&request));
    return result;
  }
  if (result != 0) {
    CLogger::Log("%s: %s fail to write %u B header to cmd FIFO\n", NameGet(), "SendReadOps",
                 unsigned(length));
  }
  return result;
}

uint32_t CSMBusControllerPemberkBridge::SendWriteOps(sSMBRequest& request) {
  return SendWrite(request, true);
}
uint32_t CSMBusControllerPemberkBridge::SendReadOps(sSMBRequest& request) {
  return SendRead(request, true);
}
// B0's readiness check always passes, so there is no refusal to report and the drop message is
// turned off.
uint32_t CSMBusControllerPemberkBridgeB0::SendWriteOps(sSMBRequest& request) {
  return SendWrite(request, false);
}
uint32_t CSMBusControllerPemberkBridgeB0::SendReadOps(sSMBRequest& request) {
  return SendRead(request, false);
}

bool CSMBusControllerPemberkBridge::LpCmdFifoReady() {
  ResourceLock transaction(transactionLock_);
  uint8_t info = 0;
  if (ReadRegister(sib::kLastCommandInfo, &info) != 0) {
    VRN_ERROR("%s: %s LAST_COMMAND_INFO read failed", NameGet(), "LpCmdFifoReady");
    return false;
  }
  const uint8_t mask = revision_->idMask;
  const uint8_t last = info & sib::kIdMask;
  // Compares the last id reported by the bridge with the one before the issued counter; the mask
  // makes the subtraction wrap with the ids.
  const uint8_t previous = uint8_t(state_[kPemberkSibPriorityLP].issued - 1) & mask;
  // Counts the ids strictly between the two. Last 5 and previous 9 give 3, which is ready at once;
  // 5 and 7 give 1, which leads to polling. Across the wrap, last equal to mask and previous 0
  // give 0. Equal ids give -1, stored as 255, and so also pass without polling.
  const uint8_t distance =
      previous < last ? uint8_t((mask - last) + previous) : uint8_t(previous - last - 1);
  if (distance > 2) return true;
  // Ready requires the bridge not busy and the LP FIFO empty in the same poll. No sleep separates
  // the 30 polls, so their pace is that of the SPMI reads, and a failed busy read just uses one
  // up.
  for (unsigned poll = 0; poll < kReadyPolls; ++poll) {
    uint8_t busy = 1;
    if (ReadRegister(sib::kBusy, &busy) == 0 && busy == 0 &&
        CmdFifoOccupancyGet(kPemberkSibPriorityLP) == 0) {
      return true;
    }
  }
  CLogger::Log("%s: %s timeout ID FIFO top %u, bottom %u\n", NameGet(), "LpCmdFifoReady",
               unsigned((last + 1) & mask), unsigned{previous});
  return false;
}

uint8_t CSMBusControllerPemberkBridge::OccupancyRead(ePemberkSibPriority priority,
                                                     bool rereadFull) {
  // For HP, and for LP without rereadFull, a failed read returns 0 and cannot be told from an
  // empty FIFO.
  uint8_t value = 0;
  if (priority == kPemberkSibPriorityHP) {
    return ReadRegister(sib::kHpCommandOccupancy, &value) == 0 ? value : 0;
  }
  const bool read = ReadRegister(sib::kLpCommandOccupancy, &value) == 0;
  if (!rereadFull) return read ? value : 0;
  // The first reading stands unless it failed or equals kOccupancyRetryValue; then a second read
  // decides, and if that fails too the retry value itself is returned.
  if (read && value != sib::kOccupancyRetryValue) return value;
  return ReadRegister(sib::kLpCommandOccupancy, &value) == 0 ? value : sib::kOccupancyRetryValue;
}

uint8_t CSMBusControllerPemberkBridge::CmdFifoOccupancyGet(ePemberkSibPriority priority) {
  return OccupancyRead(priority, true);
}
uint8_t CSMBusControllerPemberkBridgeB0::CmdFifoOccupancyGet(ePemberkSibPriority priority) {
  return OccupancyRead(priority, false);
}

uint32_t CSMBusControllerPemberkBridge::ReadFifoDrain(uint8_t* buffer, uint8_t length,
                                                      ePemberkSibPriority priority) {
  const bool lp = priority == kPemberkSibPriorityLP;
  // Too long a drain is logged but still attempted, so buffer must hold length bytes in any case.
  if (length > sib::kReadFifo) {
    VRN_ERROR("%s: %s %s Size %u B greater than max %u B", NameGet(), "ReadFifoDrain",
              PriorityName(priority), unsigned{length}, sib::kReadFifo);
  }
  const uint16_t reg = RegisterOf(lp ? sib::kLpReadWindow : sib::kHpReadWindow);
  const uint8_t address[] = {uint8_t(reg >> 8), uint8_t(reg)};
  // Passes the SPMI controller's done semaphore, where the posted fills pass 0, because a drain
  // has bytes to bring back into buffer.
  const int result =
      spmi_->ReadInternal(true, spmi_->doneSemaphore(), kDefaultTimeoutMs, kPemberkSlave, address,
                          sizeof(address), buffer, length, false);
  if (result != 0) {
    VRN_ERROR("%s: %s SPMI rd %u B fail", NameGet(), "ReadFifoDrain", unsigned{length});
  }
  return static_cast<uint32_t>(result);
}
