// What a chip model shows to the serial bus that it hangs on. Every master model, in every image's
// board, talks to chips through these, so a chip is written once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

namespace rig {

/// A change to what a chip answers on its way out, for a scenario or a hostile host: given the
/// register that a read reaches and the byte that the chip answers, the byte that the bus carries.
using AnswerBend = std::function<uint8_t(uint32_t address, uint8_t value)>;

/// A chip on I2C. A transaction is Start, bytes, perhaps further Starts with their bytes, Stop.
class I2cSlave {
 public:
  virtual ~I2cSlave() = default;

  /// Its address was sent. Each of these two answers whether the chip acknowledges.
  virtual bool Start(bool read) = 0;
  virtual bool Write(uint8_t byte) = 0;
  virtual uint8_t Read() = 0;
  virtual void Stop() {}
};

/// A chip on SPI. A word wider than a byte is exchanged least significant byte first.
class SpiSlave {
 public:
  virtual ~SpiSlave() = default;

  virtual void Select() {}
  virtual uint8_t Exchange(uint8_t byte) = 0;
  virtual void Deselect() {}
};

/// A chip on SPMI. Each call is one command, and answers whether the chip acknowledges it.
class SpmiSlave {
 public:
  virtual ~SpmiSlave() = default;

  virtual bool Write(uint16_t address, std::span<const uint8_t> data) = 0;
  virtual bool Read(uint16_t address, std::span<uint8_t> data) = 0;
  virtual bool WriteRegisterZero(uint8_t value) { return Write(0, {&value, 1}); }
  virtual bool WakeUp() { return true; }
};

/// The two wires of one I2C bus, for a master model to drive. Address 0 is the general call, which
/// every chip on the bus hears.
class I2cBus {
 public:
  /// `address` has seven bits. The chip stays the caller's.
  void Attach(uint8_t address, I2cSlave& slave) { slaves_[address] = &slave; }
  void Detach(uint8_t address);
  /// Lets the next `count` addresses go unanswered, whoever is there.
  void RefuseNext(unsigned count = 1) { refusals_ = count; }

  /// A start or a repeated start, and the address with the read flag in bit 0.
  [[nodiscard]] bool Start(uint8_t address_byte);
  [[nodiscard]] bool Write(uint8_t byte);
  /// All ones when nobody drives the bus.
  uint8_t Read() { return current_ != nullptr ? current_->Read() : UINT8_MAX; }
  void Stop();
  /// Between a start and its stop.
  bool busy() const { return busy_; }

 private:
  std::map<uint8_t, I2cSlave*> slaves_;
  I2cSlave* current_ = nullptr;
  bool general_call_ = false;
  unsigned refusals_ = 0;
  bool busy_ = false;
};

/// The usual I2C chip: the first bytes written select a register, most significant first, and the
/// selection advances with each byte read or written. As it stands it is a plain memory.
class I2cRegisterChip : public I2cSlave {
 public:
  explicit I2cRegisterChip(unsigned address_bytes = 1) : address_bytes_(address_bytes) {}

  uint8_t& operator[](uint32_t address) { return registers_[address]; }
  /// Every read answers through `bend` until it is taken away with an empty one.
  void BendAnswers(AnswerBend bend) { bend_ = std::move(bend); }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;

 protected:
  virtual uint8_t ReadRegister(uint32_t address) { return registers_[address]; }
  virtual void WriteRegister(uint32_t address, uint8_t value) { registers_[address] = value; }
  /// A FIFO's port answers its own address.
  virtual uint32_t RegisterAfter(uint32_t address) const;
  /// The register that the next byte read answers from.
  uint32_t selected() const { return selected_; }

 private:
  const unsigned address_bytes_;
  unsigned address_bytes_due_ = 0;
  uint32_t selected_ = 0;
  std::map<uint32_t, uint8_t> registers_;
  AnswerBend bend_;
};

/// An SMBus chip that speaks only in blocks, each protected by its packet error code: a write is
/// the command, the count, the bytes and the code; a read, after the command, answers the count,
/// the bytes and the code. A write with a wrong code or count changes nothing.
class SmbusBlockChip : public I2cSlave {
 public:
  explicit SmbusBlockChip(uint8_t address) : address_(address) {}

  std::vector<uint8_t>& block(uint8_t command) { return blocks_[command]; }
  /// The next read answers a wrong code.
  void SpoilNextCode() { spoil_next_code_ = true; }
  unsigned refused_writes() const { return refused_writes_; }

  bool Start(bool read) override;
  bool Write(uint8_t byte) override;
  uint8_t Read() override;
  void Stop() override;

  /// The SMBus code (CRC-8, polynomial x^8 + x^2 + x + 1) of a transaction's bytes.
  static uint8_t PacketErrorCode(std::span<const uint8_t> bytes);

 private:
  const uint8_t address_;
  std::map<uint8_t, std::vector<uint8_t>> blocks_;
  std::vector<uint8_t> written_;  ///< Since the start of the transaction, addresses included.
  std::vector<uint8_t> reply_;
  size_t replied_ = 0;
  bool spoil_next_code_ = false;
  unsigned refused_writes_ = 0;
};

/// An SPMI chip whose commands work on consecutive registers. As it stands it is a plain memory.
class SpmiRegisterChip : public SpmiSlave {
 public:
  uint8_t& operator[](uint16_t address) { return registers_[address]; }

  bool Write(uint16_t address, std::span<const uint8_t> data) override;
  bool Read(uint16_t address, std::span<uint8_t> data) override;

 protected:
  virtual uint8_t ReadRegister(uint16_t address) { return registers_[address]; }
  virtual void WriteRegister(uint16_t address, uint8_t value) { registers_[address] = value; }

 private:
  std::map<uint16_t, uint8_t> registers_;
};

}  // namespace rig
