// The AD584x focus-and-stabiliser chips (AD5844, AD5843 and AD5842 by table). The register face
// answers at A, 0x3C or 0x1C by strap, the frame face at A + 1. Registers keep what is written;
// those that act: the identity, the control register that shows activity once the start register
// was written, the status with its thermal-shutdown bit, the three drive registers, the focus
// target used while the focus loop is closed, and the fast drive frame. The measurement frame
// carries Hall, position-sensor and temperature samples from the synthetic module's physics.
//
// Each axis (focus, stabiliser X and Y) is static, or first-order for the focus, until a scenario
// gives it a second-order plant (SetPlant): it then swings toward its rest with the plant's f0 and
// Q, its rest the plant's gain times what the module's physics make of the drive, plus its sag
// times the gravity along it (for the focus 1 - g, as the module's own sag). Drives beyond +-1023
// are held there and flagged. A shaken module's axes with plants feel gravity + g sin(2 pi f t).
// A thermal shutdown stops the coils and reads zero on the Hall sensors until the status is
// written.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "rig/board/board.h"
#include "rig/devices/buses/slave.h"
#include "rig/devices/camera/chips/ad584x/synthetic_module.h"
#include "rig/devices/camera/chips/second_order_plant.h"

namespace rig::camera {

struct Ad584xVariant {
  const char* name;
  uint8_t id;
  size_t frameLength;
  bool fixedAlternate;      ///< Answers at the alternate address whatever the strap.
  uint8_t thermalRegister;  ///< Second byte bit 6: a thermal shutdown has occurred.
  double temperatureCodeAtZero, temperatureCodePerC;  ///< code = a + b T, truncated.
  bool apsHalfDifference;  ///< The sensor's two samples carry the counts with opposite signs.
};
inline constexpr Ad584xVariant kAD5844{.name = "AD5844",
                                       .id = 5,
                                       .frameLength = 14,
                                       .fixedAlternate = false,
                                       .thermalRegister = 0xFF,
                                       .temperatureCodeAtZero = 1569.0,
                                       .temperatureCodePerC = 5.72,
                                       .apsHalfDifference = false};
inline constexpr Ad584xVariant kAD5843{.name = "AD5843",
                                       .id = 4,
                                       .frameLength = 9,
                                       .fixedAlternate = false,
                                       .thermalRegister = 0x28,
                                       .temperatureCodeAtZero = 1579.0,
                                       .temperatureCodePerC = 5.713,
                                       .apsHalfDifference = false};
/// The AD5842 carries no temperature in its frame; its register 0x1D gives the coil's code.
inline constexpr Ad584xVariant kAD5842{.name = "AD5842",
                                       .id = 2,
                                       .frameLength = 6,
                                       .fixedAlternate = true,
                                       .thermalRegister = 0xFF,
                                       .temperatureCodeAtZero = 0.0,
                                       .temperatureCodePerC = 0.0,
                                       .apsHalfDifference = true};

class Ad584xChip {
 public:
  enum class Axis : uint8_t { kFocus, kX, kY };
  static constexpr int16_t kDriveLimit = 1023;

  /// Where the lens is: along the optical axis and across it, micrometres.
  struct LensPosition {
    double focus, x, y;
  };
  struct RegisterWrite {
    Time at;
    uint8_t reg;
    uint16_t value;
  };

  Ad584xChip(Board& board, const Ad584xVariant& variant, bool strapped,
             const Ad584xModule& module = {});

  /// Hangs both faces on the bus.
  void Attach(I2cBus& bus);
  uint8_t address() const { return address_; }

  // The world around the chip.
  void SetGravity(double g) { Advance(), Settle(), gravity_ = g; }
  void SetTemperature(double celsius) { temperature_ = celsius; }
  /// Holds the lens at z (µm) whatever the coil does, as a scenario's fixture would.
  void HoldLens(double um);
  void ReleaseLens();
  void TripThermal() { thermalTripped_ = true; }
  /// The axis swings with `plant` from now on, from where it is.
  void SetPlant(Axis axis, const PlantParameters& plant);
  /// From now on every axis feels gravity + g sin(2 pi hz t); 0 ends the shake.
  void Shake(double g, double hz = 8.0);
  /// An over-temperature: the status's bit 6, the coils off and every Hall sensor (the
  /// stabiliser's and the focus position's) reading 0 until the status is written.
  void ThermalShutdown();
  void SetRevision(uint16_t revision) { registers_[0x01] = revision; }
  /// The AD5842's coil resistance code in register 0x1D.
  void SetCoilCode(uint16_t code) { registers_[0x1D] = code; }
  /// Reads of one register so far.
  unsigned readsOf(uint8_t number) const;
  /// Writes to the AD5842's test registers while 0xA0 held the access code.
  unsigned guardedWrites() const { return guardedWrites_; }

  // What the chip does.
  double lensUm();
  std::array<double, 2> stabiliserUm();
  LensPosition Position();
  /// A drive register or the fast frame asked for more than +-1023 since the last Clear.
  bool driveSaturated() const { return driveSaturated_; }
  void ClearDriveSaturated() { driveSaturated_ = false; }
  int16_t focusDrive() const;
  std::array<int16_t, 2> stabiliserDrive() const { return stabiliserDrive_; }
  uint8_t stabiliserPwmMode() const { return stabiliserPwm_; }
  uint16_t reg(uint8_t number) const;
  const std::vector<RegisterWrite>& writes() const { return writes_; }
  unsigned frameReads() const { return frameReads_; }
  unsigned fastFrames() const { return fastFrames_; }
  /// The measurement frame as the chip would answer it now.
  std::vector<uint8_t> Frame();

 private:
  class RegisterFace : public I2cSlave {
   public:
    explicit RegisterFace(Ad584xChip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read() override;

   private:
    Ad584xChip& chip_;
    bool selecting_ = true;
    uint8_t selected_ = 0;
    unsigned half_ = 0;
    uint8_t high_ = 0;
  };
  class FrameFace : public I2cSlave {
   public:
    explicit FrameFace(Ad584xChip& chip) : chip_(chip) {}
    bool Start(bool read) override;
    bool Write(uint8_t byte) override;
    uint8_t Read() override;
    void Stop() override;

   private:
    Ad584xChip& chip_;
    std::vector<uint8_t> bytes_;
    size_t next_ = 0;
    bool reading_ = false;
  };

  uint16_t ReadRegister(uint8_t number);
  void WriteRegister(uint8_t number, uint16_t value);
  void TakeFastFrame(const std::vector<uint8_t>& bytes);
  /// Brings the lens up to now and starts it toward the coil's new rest.
  void Settle();
  double RestUm() const;
  /// Brings the axes with plants up to now under the inputs they had.
  void Advance();
  /// The gravity that the axes feel now, shake included.
  double GravityNow() const;
  std::array<double, 2> StaticStabiliserUm() const;
  /// The drive held inside +-kDriveLimit, noting a saturation.
  int16_t Saturate(int16_t drive);
  SecondOrderPlant* PlantOf(Axis axis) {
    auto& plant = plants_[static_cast<size_t>(axis)];
    return plant ? &*plant : nullptr;
  }
  double SelfCoupling(double drive) const;
  bool focusLoopClosed() const;

  Board& board_;
  const Ad584xVariant& variant_;
  const Ad584xModule module_;
  const uint8_t address_;
  RegisterFace registerFace_{*this};
  FrameFace frameFace_{*this};
  std::map<uint8_t, uint16_t> registers_;
  std::vector<RegisterWrite> writes_;
  std::array<int16_t, 2> stabiliserDrive_{};
  uint8_t stabiliserPwm_ = 0;
  bool started_ = false;
  bool thermalTripped_ = false;
  double gravity_ = 1.0;
  double temperature_ = 25.0;
  bool held_ = false;
  double lens_;
  Time lensAt_{};
  std::array<std::optional<SecondOrderPlant>, 3> plants_;
  Time plantsAt_{};
  double shakeG_ = 0, shakeHz_ = 0;
  bool coilsOff_ = false;
  bool driveSaturated_ = false;
  unsigned frameReads_ = 0;
  unsigned fastFrames_ = 0;
  unsigned guardedWrites_ = 0;
  std::map<uint8_t, unsigned> reads_;
};

}  // namespace rig::camera
