// The reset and the time-code counter of the configuration block, and the clocks derived from the
// system clock.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"

#include <array>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FE/Q8/CConfigDrvQ8";

namespace block = q6isp::wire::config_block;
namespace host_words = q6isp::wire::isp_host_words;

/// One register and the value that the reset gives it.
struct RegisterSetting {
  uint32_t offset;
  uint32_t value;
};

/// What the reset loads into the register shadow: destination 572 (input word 0x8F4) takes
/// input 26.
constexpr std::array<RegisterSetting, 1> kResetSettings{{{0x8F4, 0x1A}}};

}  // namespace

CConfigDrvQ8* CConfigDrvQ8::Instance(CObject* parent) {
  if (instance == nullptr) {
    new CConfigDrvQ8("Q8ConfigDrv", parent != nullptr ? parent : CRoot::Instance(),
                     hal::Window(hal::Address(block::kBase)));
  }
  return instance;
}

CConfigDrvQ8::CConfigDrvQ8(const char* name, CObject* parent, hal::Window registers)
    : CObject(name, parent), registers_(registers) {
  instance = this;
}

CConfigDrvQ8::~CConfigDrvQ8() { instance = nullptr; }

void CConfigDrvQ8::Reset() {
  TimerConfig(true, block::kTimeCodeModeRun);
  registers_.set32(block::kControl, block::kResetDone.mask());
  LoadResetSettings();
  const hal::Window host{hal::Address(host_words::kResetMode)};
  host.update32(0, host_words::kResetModeField, host_words::kResetModeRun);
}

void CConfigDrvQ8::LoadResetSettings() {
  // The shadow comes with the ISP engine; until it exists there is nothing to load into.
  CIspHWRegConfigQ8* shadow = CIspHWRegConfigQ8::instance;
  if (shadow == nullptr) return;
  for (const RegisterSetting& setting : kResetSettings) {
    shadow->WriteRegValue(setting.offset, setting.value);
  }
}

void CConfigDrvQ8::TimerConfig(bool enable, uint32_t mode) {
  uint32_t control = registers_.read32(block::kTimeCodeControl);
  control = block::kTimeCodeMode.with(control, mode);
  registers_.write32(block::kTimeCodeControl, block::kTimeCodeEnable.with(control, enable));
}

void CConfigDrvQ8::TimeCodeGet(uint32_t* low, uint32_t* high) const {
  const uint32_t mode = Mode();
  if (mode != block::kTimeCodeModeRun) {
    VRN_ERROR("Isp TimerConfig invalid! %x\n", mode);
  }
  *low = registers_.read32(block::kTimeCodeLow);
  *high = registers_.read32(block::kTimeCodeHigh);
}

uint32_t CConfigDrvQ8::IspTimestampFrequency() const { return kSystemClockHz >> Mode(); }

void CConfigDrvQ8::IspClockOff() {
  registers_.clear32(block::kTimeCodeControl, block::kTimeCodeEnable.mask());
}

uint32_t CConfigDrvQ8::ClockToMicroSecondConvert(uint32_t ticks) const {
  const float nanoseconds_per_tick = 1e9f / static_cast<float>(IspTimestampFrequency());
  return base::SaturateCast<uint32_t>(static_cast<float>(ticks) * nanoseconds_per_tick / 1000.0f);
}

uint32_t CConfigDrvQ8::Mode() const {
  return block::kTimeCodeMode.as<uint32_t>(registers_.read32(block::kTimeCodeControl));
}
