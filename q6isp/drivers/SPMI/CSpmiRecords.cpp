/*
 * Translates between SPMI commands and the 32-bit words of the hardware queues. A request is built
 * in two steps, Initialize for command and id, then the read or write form for address, size and
 * data; the controller then sends the finished word and any extension bytes. Responses and faults
 * go the other way: Initialize splits the word into fields, and a second call adds the extension
 * where there is one. Requests are checked against one command table, while incoming words are
 * decoded by ranges of the command byte. The records take no lock themselves.
 */
#include "q6isp/drivers/SPMI/CSpmiRecords.h"

#include <algorithm>
#include <cstring>
#include <optional>

#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SPMI/CSpmiRecords";

using namespace q6isp::wire::spmi;

/// Where a command's address goes in the request word, and how many data bytes it carries.
enum class AddressKind : uint8_t { kNone, k8, k16, k5 };
// exactly_one marks the commands whose size is fixed at one byte, which therefore have no count to
// put in the request word.
struct CommandRow {
  eSpmiCommand command;
  AddressKind address;
  uint8_t most_bytes;  ///< 0: the command has no size.
  bool exactly_one;
};

// A command without a row here is refused by CSpmiRequest::Initialize. A new command with data
// needs a row and also its cases in the switches of the request and the response.
constexpr CommandRow kCommands[] = {
    {kExtendedRegisterWrite, AddressKind::k8, kMostExtendedBytes, false},
    {kReset, AddressKind::kNone, 0, false},
    {kSleep, AddressKind::kNone, 0, false},
    {kShutdown, AddressKind::kNone, 0, false},
    {kWakeup, AddressKind::kNone, 0, false},
    {kAuthenticate, AddressKind::kNone, 0, false},
    {kMasterRead, AddressKind::k8, 1, true},
    {kMasterWrite, AddressKind::k8, 1, true},
    {kExtendedRegisterRead, AddressKind::k8, kMostExtendedBytes, false},
    {kExtendedRegisterWriteLong, AddressKind::k16, kMostLongBytes, false},
    {kExtendedRegisterReadLong, AddressKind::k16, kMostLongBytes, false},
    {kRegisterWrite, AddressKind::k5, 1, true},
    {kRegisterRead, AddressKind::k5, 1, true},
    {kRegister0Write, AddressKind::kNone, 1, true},
};

// Null for a command outside the table, kCommandNotInitialised included; that is how AddressSet
// and DataSizeCheck refuse a request whose command was not accepted.
const CommandRow* RowOf(uint32_t command) {
  for (const CommandRow& row : kCommands) {
    if (row.command == command) return &row;
  }
  return nullptr;
}

// These two commands name a master rather than a slave, and their id sits in a different field of
// the word.
bool UsesMasterId(uint32_t command) { return command == kMasterRead || command == kMasterWrite; }

/// The command that a command byte as sent names, its operand bits masked off.
eSpmiCommand CommandOfByte(uint8_t byte) {
  // The bounds rise, so each test needs only the upper end of its range. The low bits are the
  // operand: 0x23 is an Extended Register Read of 4 bytes, 0x3A a long read of 3 bytes and 0x45 a
  // Register Write to address 5.
  if (byte <= 0x0F) return kExtendedRegisterWrite;
  // No operand bits here, so the byte is the command itself. A value that names no known command
  // ends in the default case of CSpmiResponse::Initialize.
  if (byte <= 0x1F) return eSpmiCommand(byte);
  if (byte <= 0x2F) return kExtendedRegisterRead;
  if (byte <= 0x37) return kExtendedRegisterWriteLong;
  if (byte <= 0x3F) return kExtendedRegisterReadLong;
  if (byte <= 0x5F) return kRegisterWrite;
  if (byte <= 0x7F) return kRegisterRead;
  return kRegister0Write;
}

}  // namespace

// The request.

int CSpmiRequest::DbgLevelSet(int level) {
  // The old level is returned so that a caller can put it back.
  const int previous = debugLevel_;
  debugLevel_ = level;
  return previous;
}

// Starts a request; address and size are added by the read or write form. An id of 16 or more is
// refused before anything changes, whereas an unknown command leaves the request cleared and
// marked as not initialised.
int CSpmiRequest::Initialize(eSpmiCommand command, uint8_t id, bool flag, bool notify,
                             os::Semaphore semaphore) {
  if (id >= 16) {
    if (UsesMasterId(command)) {
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: Invalid Master Id param out of range %u", "Initialize", id);
    } else {
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: Invalid Slave Id param out of range %u", "Initialize", id);
    }
    return 1;
  }
  semaphore_ = 0;
  requestWord_ = 0;
  id_ = 0;
  address_ = 0;
  dataLength_ = 0;
  destination_ = nullptr;
  command_ = kCommandNotInitialised;
  if (RowOf(command) == nullptr) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Unsupported cmdId %#02x",
               "Initialize", command);
    return 1;
  }
  // Register Write goes as 0x40 with its address in bits 16-20: byte 0 would be a one-byte
  // Extended Register Write, and its answer would not decode as a Register Write.
  uint32_t word = kCommandByte.of(uint32_t{command}) | kRequestFlag.of(flag) | kNotify.of(notify);
  word |= UsesMasterId(command) ? kMasterIdField.of(id & 3) : kSlaveId.of(id);
  // Stored only after both checks have passed, because the later calls choose their fields and
  // limits by command_.
  command_ = command;
  id_ = id;
  notify_ = notify;
  requestWord_ = word;
  semaphore_ = semaphore;
  return 0;
}

// Puts the address in the field that the command's row names. The short forms send only the low 8
// or 5 bits, so 0x1C fits a 5-bit field whole and 0x2C would go out as 0x0C; address_ keeps the
// full value.
int CSpmiRequest::AddressSet(uint16_t address) {
  const CommandRow* row = RowOf(command_);
  // A command without a row is refused like one without an address.
  switch (row != nullptr ? row->address : AddressKind::kNone) {
    case AddressKind::k8:
      requestWord_ = kAddress8.with(requestWord_, address & 0xFF);
      break;
    case AddressKind::k16:
      requestWord_ = kAddress16.with(requestWord_, address);
      break;
    case AddressKind::k5:
      requestWord_ = kAddress5.with(requestWord_, address & 0x1F);
      break;
    case AddressKind::kNone:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError,
                 "%s: No address for cmdId %#02x", "AddressSet", command_);
      return 1;
  }
  address_ = address;
  return 0;
}

int CSpmiRequest::DataSizeCheck(uint8_t length) const {
  const CommandRow* row = RowOf(command_);
  if (row == nullptr || row->most_bytes == 0) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No size for cmdId %#02x",
               "DataSizeCheck", command_);
    return 1;
  }
  // A length of 0 does not pass for any command, which the callers rely on when they send length -
  // 1.
  const bool fits = row->exactly_one ? length == 1 : length >= 1 && length <= row->most_bytes;
  if (fits) return 0;
  VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError,
             "%s: Data size invalid, cmdId %#02x, expected %u, got %u", "DataSizeCheck", command_,
             unsigned{row->most_bytes}, unsigned{length});
  return 1;
}

// Completes a read request. Only the destination pointer is kept, so the buffer has to stay valid
// for as long as the request can be answered.
int CSpmiRequest::InitializeReadInternal(uint16_t address, uint8_t* destination, uint8_t length) {
  if (AddressSet(address) != 0) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Address set failed",
               "InitializeReadInternal");
    return 1;
  }
  if (DataSizeCheck(length) != 0) return 1;
  switch (command_) {
    case kExtendedRegisterRead:
      // The count field holds one less than the length: 4 bytes go as 3.
      requestWord_ = kExtendedCount.with(requestWord_, length - 1u);
      break;
    case kExtendedRegisterReadLong:
      requestWord_ = kLongCount.with(requestWord_, length - 1u);
      break;
    case kMasterRead:
    // The size is fixed at one byte, so the word needs nothing more.
    case kRegisterRead:
      break;
    // Write commands can get this far, since they pass the address and size checks too.
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No data cmdId %#02x",
                 "InitializeReadInternal", command_);
      dataLength_ = 0;
      destination_ = nullptr;
      return 1;
  }
  dataLength_ = length;
  destination_ = destination;
  return 0;
}

// Completes a write request. The bytes are copied into the request, so the caller's buffer is no
// longer needed after the return.
int CSpmiRequest::InitializeWriteInternal(uint16_t address, const uint8_t* data, uint8_t length) {
  // Register 0 Write has no address: its value is the address and the data at once.
  if (command_ != kRegister0Write && AddressSet(address) != 0) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Address set failed",
               "InitializeWriteInternal");
    return 1;
  }
  // Has to come before the copies below, because it holds length to the command's limit and so
  // bounds each memcpy.
  if (DataSizeCheck(length) != 0) return 1;
  destination_ = nullptr;
  switch (command_) {
    case kExtendedRegisterWrite:
      std::memcpy(data_, data, length);
      requestWord_ = kExtendedCount.with(requestWord_, length - 1u);
      break;
    case kExtendedRegisterWriteLong:
      std::memcpy(data_, data, length);
      requestWord_ = kLongCount.with(requestWord_, length - 1u);
      break;
    case kMasterWrite:
    case kRegisterWrite:
      // The single byte travels inside the request word; the copy in data_ serves DataGet.
      requestWord_ = kDataByte.with(requestWord_, data[0]);
      data_[0] = data[0];
      break;
    case kRegister0Write:
      // The command has room for 7 bits of value: 0x85 goes out as 0x05.
      requestWord_ = kRegister0Value.with(requestWord_, data[0] & 0x7F);
      data_[0] = data[0];
      break;
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No data for cmdId %#02x",
                 "InitializeWriteInternal", command_);
      return 1;
  }
  dataLength_ = length;
  return 0;
}

// Hands out a pointer into the request, not a copy, so the bytes change when the request is filled
// again. Read commands are refused, as they have nothing to send.
int CSpmiRequest::DataGet(const uint8_t** data, uint8_t* length) const {
  if (command_ == kCommandNotInitialised) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Not initialized",
               "DataGet");
    return 1;
  }
  switch (command_) {
    case kExtendedRegisterWrite:
    case kMasterWrite:
    case kExtendedRegisterWriteLong:
    case kRegisterWrite:
    case kRegister0Write:
      break;
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No data for cmdId %#02x",
                 "DataGet", command_);
      return 1;
  }
  if (data == nullptr || length == nullptr) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Invalid nullptr param",
               "DataGet");
    return 1;
  }
  *data = data_;
  *length = dataLength_;
  return 0;
}

uint8_t CSpmiRequest::ExtDataSizeGet() const {
  // The other writes already have their byte in the request word. Their 0 makes RequestEnqueue
  // stop after that word instead of sending extension words.
  const bool carries = command_ == kExtendedRegisterWrite || command_ == kExtendedRegisterWriteLong;
  return carries ? dataLength_ : 0;
}

// The response.

int CSpmiResponse::DbgLevelSet(int level) {
  const int previous = debugLevel_;
  debugLevel_ = level;
  return previous;
}

// Every field is replaced because the controller decodes one response after another into the same
// record. dataLength_ is the number of bytes the command moved, extensionBytes_ the number that
// follows the header, which stays 0 for writes.
int CSpmiResponse::Initialize(uint32_t header) {
  header_ = header;
  const uint8_t byte = kCommandByte.in(header);
  command_ = CommandOfByte(byte);
  id_ = UsesMasterId(command_) ? kMasterIdField.in(header) : kSlaveId.in(header);
  address_ = 0;
  dataLength_ = 0;
  extensionBytes_ = 0;
  dataSet_ = false;
  completesNotification_ = false;
  std::memset(data_, 0, sizeof(data_));
  switch (command_) {
    case kExtendedRegisterWrite:
      // Command byte 0x03 is a 4-byte write: dataLength_ becomes 4 and no data follows.
      dataLength_ = kExtendedCount.in(byte) + 1u;
      break;
    case kExtendedRegisterRead:
      // Command byte 0x23 is a 4-byte read: both lengths become 4, and ResponseDequeue fetches the
      // data words by the second.
      dataLength_ = extensionBytes_ = kExtendedCount.in(byte) + 1u;
      break;
    case kExtendedRegisterWriteLong:
      dataLength_ = kLongCount.in(byte) + 1u;
      break;
    case kExtendedRegisterReadLong:
      dataLength_ = extensionBytes_ = kLongCount.in(byte) + 1u;
      break;
    case kRegisterRead:
      address_ = kResponseAddress5.in(header);
      [[fallthrough]];
    case kMasterRead:
      dataLength_ = extensionBytes_ = 1;
      break;
    case kRegisterWrite:
      address_ = kResponseAddress5.in(header);
      [[fallthrough]];
    case kMasterWrite:
    case kRegister0Write:
      dataLength_ = 1;
      break;
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Unsupported cmdId %#02x",
                 "Initialize", command_);
      // Changed after the message, so that the log shows the decoded value. The call still answers
      // 0; with both lengths at 0 no extension is fetched, and DataGet refuses the record.
      command_ = kCommandNotInitialised;
      break;
  }
  return 0;
}

// The count has to equal the length that the header announced. dataSet_ is set only at the end of
// a successful call, and DataGet refuses the record without it.
int CSpmiResponse::DataSet(const uint8_t* bytes, uint8_t count) {
  if (count != dataLength_) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError,
               "%s: data size mismatch, cmdId %#02x, expected %u, got %u", "DataSet", command_,
               unsigned{dataLength_}, unsigned{count});
    return 1;
  }
  switch (command_) {
    case kMasterRead:
    case kRegisterRead:
      data_[0] = bytes[0];
      break;
    case kExtendedRegisterRead:
    case kExtendedRegisterReadLong:
      std::memcpy(data_, bytes, count);
      break;
    case kRegister0Write:
      // This value is kept in the header word rather than in data_, and DataGet takes it from
      // there.
      header_ = kResponseRegister0Value.with(header_, bytes[0] & 0x7F);
      break;
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No data cmdId %#02x",
                 "DataSet", command_);
      return 1;
  }
  dataSet_ = true;
  return 0;
}

// No capacity is passed in, so the destination must have room for dataLength_ bytes. The count is
// written only on success.
int CSpmiResponse::DataGet(uint8_t* destination, uint8_t* count) const {
  if (command_ == kCommandNotInitialised) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Not initialized",
               "DataGet");
    return 1;
  }
  if (!dataSet_) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Data not set", "DataGet");
    return 1;
  }
  if (destination == nullptr || count == nullptr) {
    VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: Invalid nullptr param",
               "DataGet");
    return 1;
  }
  switch (command_) {
    case kMasterRead:
    case kRegisterRead:
      destination[0] = data_[0];
      break;
    case kExtendedRegisterRead:
    case kExtendedRegisterReadLong:
      std::memcpy(destination, data_, dataLength_);
      break;
    case kRegister0Write:
      destination[0] = kResponseRegister0Value.in(header_);
      break;
    default:
      VRN_LOG_AT(debugLevel_, vrn::kErrorLevel, vrn::prefix::kError, "%s: No data cmdId %#02x",
                 "DataGet", command_);
      return 1;
  }
  *count = dataLength_;
  return 0;
}

// The fault.

int CSpmiFault::DbgLevelSet(int level) {
  const int previous = debugLevel_;
  debugLevel_ = level;
  return previous;
}

// The type decides the layout. A type-1 fault has its error code in this word; a type-0 fault
// keeps the code 0 until ExtensionSet supplies it.
int CSpmiFault::Initialize(uint32_t word) {
  word_ = word;
  type_ = kFaultType.in(word);
  command_ = kCommandNotInitialised;
  id_ = 0;
  master_ = false;
  address_ = 0;
  errorCode_ = 0;
  extension_ = 0;
  // From type 2 up no command, id or address is decoded, and the whole word is kept as the error
  // code.
  if (type_ >= 2) {
    errorCode_ = word;
    return 0;
  }
  command_ = CommandOfByte(kCommandByte.in(word));
  master_ = kFaultMasterId.in(word);
  // The flag read just before says which of the two id fields applies.
  id_ = master_ ? kMasterIdField.in(word) : kSlaveId.in(word);
  address_ = kFaultAddress.in(word);
  if (type_ == 1) errorCode_ = kFaultErrorCode.in(word);
  return 0;
}

// FaultDequeue calls this for type 0 alone, and only when the second entry is present.
void CSpmiFault::ExtensionSet(uint32_t extension) {
  extension_ = extension;
  errorCode_ = kExtensionErrorCode.in(extension);
}
