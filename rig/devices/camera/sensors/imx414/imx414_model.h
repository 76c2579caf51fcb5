// The IMX414 and IMX514 as the rig's chip models: identity, fuse type and revision bytes, the
// secure boot and the NVM page window, on the sensor base, with the timing registers of the
// chip's register map (pixel clock = 8.8 MHz x the 16-bit multiplier / the 16-bit pre-divider,
// a model choice) and its software reset, which also forgets the boot.
//
// The boot as the chip sees it: every register write after power-up is logged; the clock section
// (0x1210, 0x1211, then both boot triggers set) configures the clock; from then on the chip takes
// the writes to its 64 host-key template registers as the host's public key, and the boot
// completes when both triggers are set again after the whole template was written. A booted
// chip shows 0x213 in the low bits of its state word and bit 49 (0x1307 bit 1); a provisioned
// chip then offers its two 64-byte keys at 0x1380.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "rig/devices/camera/sensors/base/sensor_model.h"

namespace rig::camera::sensors {

class Imx414Model : public SensorModel {
 public:
  struct Identity {
    uint8_t model_high = 0x04, model_low = 0x14;
    uint8_t frev0 = 0x1A, frev1 = 0x01;
    uint8_t fuse = 8;
  };
  struct Write {
    uint16_t reg;
    uint8_t value;
  };

  Imx414Model(Board& board, Identity identity);

  /// All zero: not provisioned.
  void SetUniqueId(const std::array<uint8_t, 16>& id);
  void SetKeys(const std::array<uint8_t, 128>& keys);
  /// The module image behind the NVM window: 5,120 bytes.
  void SetNvm(std::vector<uint8_t> image) { nvm_ = std::move(image); }

  bool booted() const { return booted_; }
  bool clock_configured() const { return clock_configured_; }
  const std::array<uint8_t, 64>& host_key() const { return host_key_; }
  /// Template registers written since the clock was configured.
  unsigned template_writes() const { return template_writes_; }
  /// Every register write since power-up or the last reset, in order.
  const std::vector<Write>& writes() const { return writes_; }
  /// Page selects of the NVM window since power-up.
  unsigned nvm_pages_read() const { return nvm_pages_; }

 protected:
  void WriteRegister(uint32_t address, uint8_t value) override;
  void OnReset() override;

 private:
  void Trigger(uint32_t address, uint8_t value);
  void LoadPage(uint8_t page);
  void ShowBooted();

  Identity identity_;
  std::array<uint8_t, 16> unique_id_{};
  std::array<uint8_t, 128> keys_{};
  std::array<uint8_t, 64> host_key_{};
  std::vector<uint8_t> nvm_;
  std::vector<Write> writes_;
  bool clock_configured_ = false;
  bool booted_ = false;
  bool trigger_a_ = false;
  unsigned template_writes_ = 0;
  unsigned nvm_pages_ = 0;
};

}  // namespace rig::camera::sensors
