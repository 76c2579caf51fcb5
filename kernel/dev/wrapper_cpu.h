// The wrapper's CPU control: the run gate, and four settings that a deep sleep loses and the
// driver puts back. It also forgives the bus errors that occur while the host is not listening.
#pragma once

#include <array>
#include <cstdint>

#include "kernel/core/lock.h"
#include "kernel/dev/device.h"

namespace kernel {

class WrapperCpuControl final : public mrl_device {
 public:
  /// The payload of the crash-log section "CasC". All zero on other chips than generations 2 and 6.
  using CpuState = std::array<uint64_t, 6>;

  constexpr WrapperCpuControl() = default;

  /// Takes bit 0 of `value`; all ones counts as 0.
  void SetA(uint32_t value);
  bool GetA() const;
  void SetB(uint32_t value);
  uint32_t GetB() const;
  void SetC(uint32_t value);
  uint32_t GetC() const;
  /// Both answer 0 or, on a chip generation that lacks the setting, the generation's number.
  uint32_t SetD(bool on);
  uint32_t GetD(bool& on) const;
  CpuState ReadCpuState() const;

 private:
  struct Settings {
    bool a = false;
    uint32_t b = 0;
    uint32_t c = 0;
    bool d = false;
  };

  MRL_status OnControl(mrl_dev_operation operation, mrl_argument argument, mrl_argument) override;
  mrl_method_table methods() const override;
  MRL_status Init();
  void Sleep();
  void Wake();
  void UpdateRunControl(base::Bit bit, bool on);

  mrl_lock lock_;
  Settings saved_;
  bool has_hook_ = false;
};

}  // namespace kernel

extern constinit kernel::WrapperCpuControl MRL_dev_obk;
/// The co-processor core's device.
inline constexpr mrl_device* MRL_DEV_OBK = &MRL_dev_obk;
