// The AD5840 and AD5841 focus-and-stabiliser chips, by variant. The register port at 0x0E keeps
// what is written; the identity and revision answer fixed values, the temperature register the
// raw temperature, and the focus register sets the focus coil's signed drive. The stream port at
// 0x0F answers the measurement frame (Hall samples from the synthetic module's physics, then the
// temperature) for as many bytes as are read, and takes the 3-byte drive frame of the two coils.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/ad5840/synthetic_module.h"

namespace rig::camera {

struct Ad5840Variant {
  const char* name;
  uint8_t identity;     ///< The second byte of register 0x00.
  uint16_t revision;    ///< Register 0x01 until a scenario sets another.
  uint8_t focusDrive;   ///< The focus coil's register.
  uint8_t temperature;  ///< The temperature register.
  bool signRegister;    ///< Revisions below 2 take the focus sign in 0x0F.
};
inline constexpr Ad5840Variant kAD5840{.name = "AD5840",
                                       .identity = 1,
                                       .revision = 2,
                                       .focusDrive = 0x0D,
                                       .temperature = 0x15,
                                       .signRegister = true};
inline constexpr Ad5840Variant kAD5841{.name = "AD5841",
                                       .identity = 2,
                                       .revision = 1,
                                       .focusDrive = 0x06,
                                       .temperature = 0x1C,
                                       .signRegister = false};

class Ad5840Chip {
 public:
  struct RegisterWrite {
    Time at;
    uint8_t reg;
    uint16_t value;
  };

  Ad5840Chip(Board& board, const Ad5840Variant& variant, const Ad5840Module& module);

  /// Hangs both ports on the bus.
  void Attach(I2cBus& bus);

  // The world around the chip.
  void SetTemperature(double celsius) { temperature_ = celsius; }
  void SetRevision(uint16_t revision) { registers_[0x01] = revision; }
  /// The Hall samples that frames carry from now on, whatever the coils do.
  void HoldHall(int16_t x, int16_t y) { heldHall_ = std::array<int16_t, 2>{x, y}; }

  // What the chip does.
  uint16_t reg(uint8_t number) const;
  const std::vector<RegisterWrite>& writes() const { return writes_; }
  void ClearWrites() { writes_.clear(); }
  /// The focus coil's signed drive code.
  int16_t focusDrive() const;
  std::array<int16_t, 2> stabiliserDrive() const { return drive_; }
  uint8_t driveFrameMode() const { return driveMode_; }
  const std::vector<std::vector<uint8_t>>& driveFrames() const { return driveFrames_; }
  /// Where the coils hold the stabiliser, µm.
  std::array<double, 2> stabiliserUm() const;
  /// The Hall samples as the next frame carries them.
  std::array<int16_t, 2> hall() const;
  uint16_t temperatureCode() const;
  /// The bytes taken by each frame read, in order.
  const std::vector<size_t>& frameReads() const { return frameReads_; }

 private:
  class RegisterPort : public I2cSlave {
   public:
    explicit RegisterPort(Ad5840Chip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read() override;

   private:
    Ad5840Chip& chip_;
    bool selecting_ = true;
    uint8_t selected_ = 0;
    bool low_ = false;
    uint8_t high_ = 0;
  };
  class StreamPort : public I2cSlave {
   public:
    explicit StreamPort(Ad5840Chip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read() override;
    void Stop() override;

   private:
    Ad5840Chip& chip_;
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    bool reading_ = false;
  };

  uint16_t ReadRegister(uint8_t number) const;
  void WriteRegister(uint8_t number, uint16_t value);
  void TakeDriveFrame(const std::vector<uint8_t>& bytes);
  std::vector<uint8_t> Frame() const;

  Board& board_;
  const Ad5840Variant& variant_;
  const Ad5840Module module_;
  RegisterPort registerPort_{*this};
  StreamPort streamPort_{*this};
  std::map<uint8_t, uint16_t> registers_;
  std::vector<RegisterWrite> writes_;
  std::array<int16_t, 2> drive_{};
  uint8_t driveMode_ = 0;
  std::vector<std::vector<uint8_t>> driveFrames_;
  std::optional<std::array<int16_t, 2>> heldHall_;
  double temperature_ = 25.0;
  std::vector<size_t> frameReads_;
};

}  // namespace rig::camera
