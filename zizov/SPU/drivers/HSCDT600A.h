// The driver of the magnetometer that some boards fit on I2C bus 1 in place of the one on bus 0,
// behind the second "compass" row. A program that the chip's interrupt starts reads its one
// 8-byte sample; the driver compensates it on its loop and hands it to the compass's sample path.
// The part has no FIFO and no validity bits, and no temperature terms; its charger compensation
// of version 1 subtracts a fixed offset by the charging current's bucket.
#pragma once

#include <cstdint>

#include "zizov/SPU/drivers/HSCDCompass.h"

class HSCDT600A final : public HSCDCompass {
 public:
  static constexpr size_t kSampleBytes = 8;

  HSCDT600A();

 private:
  Status probe(RunLoop& loop, uint16_t& score) override;
  Status start(RunLoop& loop) override;
  int32_t rawToUnits(int32_t raw) override;
  Status setPower(bool on) override;
  Status setSampleInterval(uint32_t interval, uint32_t batch) override;
  Status getProperty(uint32_t key, Reply& reply, Context context) override;
  Status setProperty(uint32_t key, Bytes data, Context context) override;

  /// Key 213 of version 1: the current in the host's units, and its bucket.
  Status SetBucketCurrent(Bytes data);
  void InstallProgram();
  /// Disables the trigger, configures both targets again and reinstalls the capture program.
  void restartCapture();
  void HandleCapture(std::span<const std::byte> bytes, base::Micros time) override;

  uint8_t device_id_ = 0;
  uint32_t bucket_current_ = 0;
  uint8_t bucket_ = 0;
};
