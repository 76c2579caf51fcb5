// The records of one SPMI transaction: the request as it goes into the master's request queue, the
// response decoded from its header and extension words, and a fault from the fault queue. Each
// checks its own operands and logs its refusals at error level; none touches a register.
#pragma once

#include <cstdint>

#include "q6isp/drivers/SPMI/wire/spmi.h"
#include "vrn/os/os.h"

using eSpmiCommand = q6isp::wire::spmi::eSpmiCommand;

/// One request of a transaction. A read keeps where its answer goes until the answer arrives.
class CSpmiRequest {
 public:
  virtual int DbgLevelSet(int level);

  /// 0, or 1 for an id of 16 or more or an unsupported command.
  [[nodiscard]] int Initialize(eSpmiCommand command, uint8_t id, bool flag, bool notify,
                               os::Semaphore semaphore);
  [[nodiscard]] int AddressSet(uint16_t address);
  [[nodiscard]] int InitializeReadInternal(uint16_t address, uint8_t* destination, uint8_t length);
  [[nodiscard]] int InitializeWriteInternal(uint16_t address, const uint8_t* data, uint8_t length);
  /// The bytes that a write carries.
  [[nodiscard]] int DataGet(const uint8_t** data, uint8_t* length) const;
  /// The data bytes that follow the request word in the request queue.
  uint8_t ExtDataSizeGet() const;

  uint32_t requestWord() const { return requestWord_; }
  eSpmiCommand command() const { return command_; }
  uint8_t id() const { return id_; }
  uint16_t address() const { return address_; }
  bool notify() const { return notify_; }
  uint8_t dataLength() const { return dataLength_; }
  uint8_t* destination() const { return destination_; }
  os::Semaphore semaphore() const { return semaphore_; }
  /// After a time-out nobody waits: the late answer goes nowhere and wakes nobody.
  void Abandon() {
    destination_ = nullptr;
    semaphore_ = 0;
  }

 private:
  [[nodiscard]] int DataSizeCheck(uint8_t length) const;

  int debugLevel_ = 0;
  os::Semaphore semaphore_ = 0;
  uint32_t requestWord_ = 0;
  uint8_t data_[q6isp::wire::spmi::kMostExtendedBytes] = {};
  eSpmiCommand command_ = q6isp::wire::spmi::kCommandNotInitialised;
  uint8_t id_ = 0;
  uint16_t address_ = 0;
  bool notify_ = false;
  uint8_t dataLength_ = 0;
  uint8_t* destination_ = nullptr;
};

/// One answer from the response queue.
class CSpmiResponse {
 public:
  virtual ~CSpmiResponse() = default;
  virtual int DbgLevelSet(int level);

  /// Decodes the header word; always 0 (an unsupported command leaves 0x7FFFFFFF).
  int Initialize(uint32_t header);
  /// The bytes of the extension words.
  [[nodiscard]] int DataSet(const uint8_t* bytes, uint8_t count);
  [[nodiscard]] int DataGet(uint8_t* destination, uint8_t* count) const;

  uint32_t header() const { return header_; }
  eSpmiCommand command() const { return command_; }
  uint8_t id() const { return id_; }
  uint8_t dataLength() const { return dataLength_; }
  uint8_t extensionBytes() const { return extensionBytes_; }
  bool completesNotification() const { return completesNotification_; }
  void completesNotificationSet(bool notify) { completesNotification_ = notify; }

 private:
  int debugLevel_ = 0;
  uint32_t header_ = 0;
  uint8_t data_[q6isp::wire::spmi::kMostExtendedBytes] = {};
  eSpmiCommand command_ = q6isp::wire::spmi::kCommandNotInitialised;
  uint8_t id_ = 0;
  uint16_t address_ = 0;
  uint8_t dataLength_ = 0;
  uint8_t extensionBytes_ = 0;
  bool dataSet_ = false;
  bool completesNotification_ = false;
};

/// One entry of the fault queue; a type-0 fault is followed by an extension word.
class CSpmiFault {
 public:
  virtual ~CSpmiFault() = default;
  virtual int DbgLevelSet(int level);

  int Initialize(uint32_t word);
  void ExtensionSet(uint32_t extension);

  uint32_t word() const { return word_; }
  uint32_t type() const { return type_; }
  uint32_t command() const { return command_; }
  uint8_t id() const { return id_; }
  bool master() const { return master_; }
  uint16_t address() const { return address_; }
  uint32_t errorCode() const { return errorCode_; }
  uint32_t extension() const { return extension_; }

 private:
  int debugLevel_ = 0;
  uint32_t word_ = 0;
  uint32_t type_ = 0;
  uint32_t command_ = q6isp::wire::spmi::kCommandNotInitialised;
  uint8_t id_ = 0;
  bool master_ = false;
  uint16_t address_ = 0;
  uint32_t errorCode_ = 0;
  uint32_t extension_ = 0;
};
