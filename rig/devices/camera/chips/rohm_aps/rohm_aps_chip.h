// The ROHM closed-loop focus chips (ROHM64305 of kind 5 or 9, ROHM64303 by table). The control
// face at 0x0C keeps what is written; those registers that act: the identity (0x00 = 00 kind),
// the version (0x01), the coil code (0x03) that drives the lens, and the coil measurement (0x0A)
// that follows the temperature. The sensor face at 0x0D answers the sensor frame from the
// synthetic module's physics: on the ROHM64305 sensors A and B big-endian, through the inverse of
// the sensor cubic; on the ROHM64303 the West and East 12-bit readings.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/rohm_aps/synthetic_module.h"

namespace rig::camera {

struct RohmApsVariant {
  const char* name;
  uint8_t kind;
  uint16_t version;
  bool tableSensor;  ///< ROHM64303: two 12-bit readings.
};
inline constexpr RohmApsVariant kROHM64305Kind5{
    .name = "ROHM64305", .kind = 5, .version = 0x00C2, .tableSensor = false};
inline constexpr RohmApsVariant kROHM64305Kind9{
    .name = "ROHM64305", .kind = 9, .version = 0x00C2, .tableSensor = false};
inline constexpr RohmApsVariant kROHM64303{
    .name = "ROHM64303", .kind = 3, .version = 0x0003, .tableSensor = true};

class RohmApsChip {
 public:
  struct RegisterWrite {
    Time at;
    uint8_t reg;
    uint16_t value;
  };

  RohmApsChip(Board& board, const RohmApsVariant& variant, const RohmApsModule& module = {});

  /// Hangs both faces on the bus.
  void Attach(I2cBus& bus);

  // The world around the chip.
  void SetGravity(double g) { Settle(), gravity_ = g; }
  void SetTemperature(double celsius) { temperature_ = celsius; }
  void HoldLens(double um);
  void ReleaseLens() { Settle(), held_ = false; }
  void SetVersion(uint16_t version) { registers_[0x01] = version; }

  // What the chip does.
  double lensUm();
  uint16_t reg(uint8_t number) const;
  const std::vector<RegisterWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }
  unsigned frameReads() const { return frameReads_; }
  unsigned coilReads() const { return coilReads_; }
  /// Sensor reads that took more than four bytes.
  unsigned longFrameReads() const { return longFrameReads_; }
  /// The sensor frame as the chip would answer it now.
  std::vector<uint8_t> Frame();
  /// The sensors' half-difference the ROHM64305 reports for a lens at z and the temperature now.
  double HalfDifference(double um) const;
  /// The coil measurement at the temperature now.
  int16_t CoilReading() const;

 private:
  class ControlFace : public I2cSlave {
   public:
    explicit ControlFace(RohmApsChip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read() override;

   private:
    RohmApsChip& chip_;
    bool selecting_ = true;
    uint8_t selected_ = 0;
    std::vector<uint8_t> data_;
    unsigned half_ = 0;
    uint16_t reading_ = 0;  ///< The register being read.
  };
  class SensorFace : public I2cSlave {
   public:
    explicit SensorFace(RohmApsChip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t) override { return true; }
    uint8_t Read() override;
    void Stop() override;

   private:
    RohmApsChip& chip_;
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
  };

  uint16_t ReadRegister(uint8_t number);
  void WriteRegister(uint8_t number, uint16_t value);
  void Settle();
  double RestUm() const;
  double Drift(double z1) const;

  Board& board_;
  const RohmApsVariant& variant_;
  const RohmApsModule module_;
  ControlFace control_{*this};
  SensorFace sensor_{*this};
  std::map<uint8_t, uint16_t> registers_;
  std::vector<RegisterWrite> writes_;
  double gravity_ = 1.0;
  double temperature_ = 25.0;
  bool held_ = false;
  double lens_ = 0;
  Time lensAt_{};
  unsigned frameReads_ = 0;
  unsigned coilReads_ = 0;
  unsigned longFrameReads_ = 0;
};

}  // namespace rig::camera
