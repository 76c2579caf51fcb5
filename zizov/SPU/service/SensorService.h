// A service that is a thin shell around a chip driver: it tells the chip's identity and lets the
// host read and write its registers.
#pragma once

#include <cstdint>
#include <span>

#include "zizov/SPU/service/SPUService.h"

class SensorServiceDriver {
 public:
  using IdentityRecord = std::span<std::byte, sizeof(spu::wire::Identity::driver)>;

  virtual spu::Status readRegisters(uint16_t address, spu::MutableBytes out) = 0;
  virtual spu::Status writeRegisters(uint16_t address, spu::Bytes data) = 0;
  /// The record comes zeroed.
  virtual void identity(IdentityRecord record) = 0;

 protected:
  ~SensorServiceDriver() = default;
};

class SensorService : public SPUService {
 protected:
  /// The driver need not be constructed yet.
  constexpr explicit SensorService(SensorServiceDriver& driver) : driver_(driver) {}
  ~SensorService() = default;

  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status handleCommand(uint32_t opcode, Bytes in, Reply& reply, Context context) override;

 private:
  Status ReadRegisters(Bytes in, Reply& reply);
  Status WriteRegisters(Bytes in);

  SensorServiceDriver& driver_;
};
