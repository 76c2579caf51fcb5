// The reset and the time-code counter of the configuration block, the clocks derived from the
// system clock, and the dispatch of the ISP's interrupt lines to their sources' handlers.
#include "q6isp/drivers/FE/Q8/CConfigDrvQ8.h"

#include <array>
#include <optional>

#include "base/arithmetic.h"
#include "base/bits.h"
#include "q6isp/IspEngine/CIspHWRegConfigQ8.h"
#include "q6isp/drivers/FE/wire/config_block.h"
#include "q6isp/drivers/FE/wire/interrupt_lines.h"
#include "vrn/core/CLogger.h"
#include "vrn/core/CObject.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/FE/Q8/CConfigDrvQ8";

namespace block = q6isp::wire::config_block;
namespace host_words = q6isp::wire::isp_host_words;
using q6isp::wire::InterruptLineEntry;
using q6isp::wire::InterruptLineRow;

/// One register and the value that the reset gives it.
struct RegisterSetting {
  uint32_t offset;
  uint32_t value;
};

/// What the reset loads into the register shadow: destination 572 (input word 0x8F4) takes
/// input 26.
constexpr std::array<RegisterSetting, 1> kResetSettings{{{0x8F4, 0x1A}}};

/// Rounds of IRQClearAll: a source can report again while it is being cleared.
constexpr int kClearRounds = 6;

/// The time-code mode left at tear-down, and the ticks each edge of the tear-down's block reset
/// is held.
constexpr uint32_t kTimeCodeModeStopped = 1;
constexpr TICKS kBlockResetTicks = 2;

/// The destination blocks' busy bits, checked before the block is stopped.
bool DestinationsBusy(const hal::Window& registers) {
  return block::kBusyBackEndBits.in(registers.read32(block::kBusyBackEnd)) != 0 ||
         block::kBusyFrontEndBits.in(registers.read32(block::kBusyFrontEnd)) != 0;
}

/// The status and enable words of a source with a record; sources without one (77-98) are never
/// raised.
std::optional<q6isp::wire::sInterruptSourceEntry> Record(eQeltInterruptSource source) {
  return q6isp::wire::SourceEntry(source);
}

}  // namespace

CConfigDrv* CConfigDrvQzInit(CObject* parent) {
  return new CConfigDrvQ8("Q8ConfigDrv", parent, hal::Window(hal::Address(block::kBase)));
}

CConfigDrvQ8::CConfigDrvQ8(const char* name, CObject* parent, hal::Window registers)
    : CConfigDrv(name, parent, registers) {
  HookLines();
  (void)Reset();
}

void CConfigDrvQ8::HookLines() {
  CISRManager* manager = CISRManager::instance;
  if (manager == nullptr) return;
  for (unsigned n = 0; n < q6isp::wire::kIspLineCount; ++n) {
    const int line = static_cast<int>(q6isp::wire::kFirstIspLine + n);
    lineHandles[n] = manager->Register(line, &CConfigDrv::ISRCallbackWithSource, this);
  }
}

CConfigDrvQ8::~CConfigDrvQ8() {
  if (CISRManager* manager = CISRManager::instance) {
    for (int& handle : lineHandles) {
      if (handle != 0) manager->Unregister(handle);
      handle = 0;
    }
  }
  TimerConfig(false, kTimeCodeModeStopped);
  const hal::Window reset{hal::Address(host_words::kBlockReset)};
  reset.set32(0, host_words::kAllBlocks);
  KS_delay(SELFTASK, kBlockResetTicks);
  reset.write32(0, 0);
  KS_delay(SELFTASK, kBlockResetTicks);
}

uint32_t CConfigDrvQ8::Reset() {
  TimerConfig(true, block::kTimeCodeModeRun);
  registerBase.set32(block::kControl, block::kResetDone.mask());
  LoadResetSettings();
  const hal::Window host{hal::Address(host_words::kResetMode)};
  host.update32(0, host_words::kResetModeField, host_words::kResetModeRun);
  return 0;
}

void CConfigDrvQ8::LoadResetSettings() {
  // The shadow comes with the ISP engine; until it exists there is nothing to load into.
  CIspHWRegConfigQ8* shadow = CIspHWRegConfigQ8::instance;
  if (shadow == nullptr) return;
  for (const RegisterSetting& setting : kResetSettings) {
    shadow->WriteRegValue(setting.offset, setting.value);
  }
}

void CConfigDrvQ8::ServiceRoutine(int line) {
  const InterruptLineRow* row = q6isp::wire::LineRow(static_cast<unsigned>(line));
  if (row == nullptr) return;
  for (const InterruptLineEntry& entry : row->entries) {
    if (entry.source == q6isp::wire::kEndOfLine) break;
    const uint32_t pending = registerBase.read32(entry.status) & entry.mask;
    if (pending == 0) continue;
    Dispatch(entry.source, pending);
    registerBase.write32(entry.status, pending);
  }
}

int CConfigDrvQ8::InterruptRegister(eQeltInterruptSource source, InterruptCallback callback,
                                    void* context) {
  KS_lockw(registryLock);
  const int handle = CConfigDrv::InterruptRegister(source, callback, context);
  KS_unlock(registryLock);
  return handle;
}

void CConfigDrvQ8::InterruptUnregister(int handle) {
  KS_lockw(registryLock);
  CConfigDrv::InterruptUnregister(handle);
  const eQeltInterruptSource source =
      (static_cast<uint32_t>(handle) >> InterruptHandlerRegistry::kHandleSlotBits) & 0xFF;
  if (source < InterruptHandlerRegistry::kSources && ActiveCount(source) == 0) {
    if (const auto record = Record(source)) IRQDisable(source, record->mask);
  }
  KS_unlock(registryLock);
}

void CConfigDrvQ8::IRQSet(eQeltInterruptSource source) {
  if (const auto record = Record(source)) registerBase.write32(record->status, record->mask);
}

void CConfigDrvQ8::IRQClearAll(eQeltInterruptSource source) {
  const auto record = Record(source);
  if (!record) return;
  for (int round = 0; round < kClearRounds; ++round) {
    (void)registerBase.read32(record->status);
    registerBase.write32(record->status, record->mask);
  }
}

void CConfigDrvQ8::IRQEnable(eQeltInterruptSource source, uint32_t bits) {
  if (const auto record = Record(source)) registerBase.set32(record->enable, record->mask & bits);
}

void CConfigDrvQ8::IRQDisable(eQeltInterruptSource source, uint32_t bits) {
  if (const auto record = Record(source)) {
    registerBase.clear32(record->enable, record->mask & bits);
  }
}

void CConfigDrvQ8::Unmask(eQeltInterruptSource source) {
  const auto record = Record(source);
  if (!record) return;
  if (maskStates[source] == 0) {
    IRQEnable(source, record->mask);
    CISRManager::instance->Unmask(static_cast<int>(record->line));
  }
  ++maskStates[source];
}

void CConfigDrvQ8::Mask(eQeltInterruptSource source) {
  const auto record = Record(source);
  if (!record) return;
  --maskStates[source];
  if (maskStates[source] != 0) return;
  CISRManager::instance->Mask(static_cast<int>(record->line));
  IRQDisable(source, record->mask);
}

void CConfigDrvQ8::InSel(uint32_t selection, eDataDestination destination) {
  for (const block::InputWord& word : block::kInputWords) {
    if (word.destination != destination || word.accepted == 0) continue;
    const bool accepted = selection < 64 && (word.accepted >> selection & 1) != 0;
    registerBase.write32(word.offset, accepted ? selection : 0);
    return;
  }
}

void CConfigDrvQ8::TimerConfig(bool enable, uint32_t mode) {
  uint32_t control = registerBase.read32(block::kTimeCodeControl);
  control = block::kTimeCodeMode.with(control, mode);
  registerBase.write32(block::kTimeCodeControl, block::kTimeCodeEnable.with(control, enable));
}

void CConfigDrvQ8::TimeCodeGet(uint32_t* low, uint32_t* high) const {
  const uint32_t mode = Mode();
  if (mode != block::kTimeCodeModeRun) {
    VRN_ERROR("Isp TimerConfig invalid! %x\n", mode);
  }
  *low = registerBase.read32(block::kTimeCodeLow);
  *high = registerBase.read32(block::kTimeCodeHigh);
}

uint32_t CConfigDrvQ8::AcknowledgeAxi(uint32_t offset) {
  const uint32_t error = registerBase.read32(offset);
  registerBase.write32(offset, error);
  return error;
}

void CConfigDrvQ8::SensorClockEnable(unsigned int channel, bool enable, uint32_t) {
  VRN_WARNING("%s - ch%zu sensor clock should be controlled via the GPIODrv instead of this API.",
              "SensorClockEnable", static_cast<size_t>(channel));
  const hal::Window gate{hal::Address(host_words::SensorClockGate(channel))};
  gate.write32(0, enable ? 0u : host_words::kClockOff.mask());
}

uint32_t CConfigDrvQ8::CheckProcessingDestinations(uint32_t tries) {
  for (uint32_t attempt = 0; attempt < tries; ++attempt) {
    if (!DestinationsBusy(registerBase)) return 0;
    KS_delay(SELFTASK, 1);
  }
  return 1;
}

uint32_t CConfigDrvQ8::IspTimestampFrequency() const { return kSystemClockHz >> Mode(); }

void CConfigDrvQ8::IspClockOff() {
  registerBase.clear32(block::kTimeCodeControl, block::kTimeCodeEnable.mask());
}

uint32_t CConfigDrvQ8::ClockToMicroSecondConvert(uint32_t ticks) const {
  const float nanoseconds_per_tick = 1e9f / static_cast<float>(IspTimestampFrequency());
  return base::SaturateCast<uint32_t>(static_cast<float>(ticks) * nanoseconds_per_tick / 1000.0f);
}

uint32_t CConfigDrvQ8::Mode() const {
  return block::kTimeCodeMode.as<uint32_t>(registerBase.read32(block::kTimeCodeControl));
}
