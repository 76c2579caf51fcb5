// The MIPI CSI-2 receiver base: its register operations, its interrupt and its recoveries.
#include "q6isp/drivers/MIPI/CMipiCsi2.h"

#include "base/bits.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/MIPI/CMipiCsi2";

constexpr base::Field kLaneCount{.shift = 0, .width = 2};
constexpr base::Field kDataType{.shift = 2, .width = 6};
constexpr base::Field kTimingLow{.shift = 27, .width = 5};
constexpr base::Field kTimingHigh{.shift = 25, .width = 2};
constexpr base::Bit kResetBusy{4};
/// The status bits that are reported.
constexpr uint32_t kReportedBits = 0x0FFF'FFFF;
constexpr uint32_t kRecoveryReads = 65535;
/// CSI-2 data type of 8-bit raw data; 10, 12 and 14 bits follow it.
constexpr uint32_t kRaw8DataType = 0x2A;
constexpr uint32_t kRaw10DataType = 0x2B;

uint32_t LaneMask(eCSO2LaneCnt lanes) {
  switch (lanes) {
    case kCSI2TwoLanes:
      return 0x3;
    case kCSI2ThreeLanes:
      return 0x7;
    case kCSI2FourLanes:
      return 0xF;
    default:
      return 0x1;
  }
}

}  // namespace

CMipiCsi2::CMipiCsi2(const char* name, CObject* parent, hal::Window registerBase, int line)
    : CDeviceDriver(name, parent, registerBase) {
  interruptHandle = static_cast<uint32_t>(CISRManager::instance->Register(line, &ISR, this));
  CISRManager::instance->Unmask(line);
}

CMipiCsi2::~CMipiCsi2() {
  if (interruptHandle != 0) CISRManager::instance->Unregister(static_cast<int>(interruptHandle));
  interruptHandle = 0;
}

int CMipiCsi2::ISR(void* receiver) {
  auto& self = *static_cast<CMipiCsi2*>(receiver);
  const uint32_t status = self.registerBase.read32(kInterruptStatus);
  self.lastStatus = status;
  self.registerBase.write32(kInterruptStatus, status);
  if (self.callback != nullptr && (status & kReportedBits) != 0) {
    self.errorCount += 1;
    const uint64_t address = self.registerBase.at(kInterruptStatus).base().value();
    self.callback(self.callbackContext, base::Low32(address), status);
  }
  return 1;
}

uint32_t CMipiCsi2::Reset() {
  registerBase.write32(kControl, kControlReset);
  return 0;
}

void CMipiCsi2::InstallCallback(Callback newCallback, void* context) {
  callback = newCallback;
  callbackContext = context;
}

void CMipiCsi2::InterruptEnable(eCSI2IntSrc source) {
  if (source == kCSI2AllSources) {
    registerBase.write32(kInterruptEnable, 0xFFFF'FFFF);
  } else {
    registerBase.set32(kInterruptEnable, source);
  }
}

void CMipiCsi2::InterruptDisable(eCSI2IntSrc source) {
  if (source == kCSI2AllSources) {
    registerBase.write32(kInterruptEnable, 0);
  } else {
    registerBase.clear32(kInterruptEnable, source);
  }
}

void CMipiCsi2::ClearAllInt() { registerBase.write32(kInterruptStatus, 0xFFFF'FFFF); }

void CMipiCsi2::AnalogControl(uint16_t high, uint16_t low) {
  registerBase.write32(kDphy, uint32_t{high} << 16 | low);
}

void CMipiCsi2::DataFormatSet(eFEPixelFormat format) {
  const uint32_t type = format <= kFEPixelFormatRaw14 ? kRaw8DataType + format : kRaw10DataType;
  registerBase.write32(kFormat, kDataType.with(registerBase.read32(kFormat), type));
}

void CMipiCsi2::DataLaneCountSet(eCSO2LaneCnt lanes) {
  registerBase.write32(kFormat, kLaneCount.with(registerBase.read32(kFormat), lanes & 3u));
}

void CMipiCsi2::ResolSet(uint32_t width, uint32_t height) {
  (void)registerBase.read32(kFrameSize);
  registerBase.write32(kFrameSize, width * 65536 + (height & 0xFFFF));
}

void CMipiCsi2::ShadowRegistersUpdate() { registerBase.set32(kControl, kControlShadowLatch); }

void CMipiCsi2::DphyControl(bool on, eCSO2LaneCnt lanes, uint8_t timing, uint32_t) {
  const uint32_t mask = LaneMask(lanes);
  if (on) {
    registerBase.write32(
        kDphy,
        static_cast<uint32_t>(kTimingLow.of(timing & 0x1F) | kTimingHigh.of(timing >> 6)) | mask);
  } else {
    registerBase.write32(kDphy, registerBase.read32(kDphy) & ~mask);
  }
}

void CMipiCsi2::OnOff(bool on) { registerBase.write32(kControl, on ? 1 : 0); }

uint32_t CMipiCsi2::VersionGet() { return registerBase.read32(kVersion); }

void CMipiCsi2::AllRegRecover() {
  const uint32_t dphy = registerBase.read32(kDphy);
  const uint32_t format = registerBase.read32(kFormat);
  const uint32_t enable = registerBase.read32(kInterruptEnable);
  const uint32_t saved = registerBase.read32(kSaved);
  const uint32_t frame = registerBase.read32(kFrameSize);
  DphyControl(false, kCSI2OneLane, 0, 0);
  Reset();
  registerBase.write32(kFrameSize, frame);
  registerBase.write32(kSaved, saved);
  registerBase.write32(kInterruptEnable, enable);
  registerBase.write32(kFormat, format);
  registerBase.write32(kDphy, dphy);
  ShadowRegistersUpdate();
  OnOff(true);
}

uint32_t CMipiCsi2::ErrorRecover() {
  registerBase.write32(kControl, kControlReset);
  bool reset = false;
  for (uint32_t read = 0; read < kRecoveryReads && !reset; ++read) {
    reset = !kResetBusy.in(registerBase.read32(kControl));
  }
  if (!reset) return 1;
  for (uint32_t attempt = 0; attempt < kRecoveryReads; ++attempt) {
    registerBase.write32(kDphy, 1);
    if (registerBase.read32(kDphy) == 1) {
      registerBase.write32(kDphy, 0);
      return 0;
    }
  }
  return 1;
}

void CMipiCsi2::ErrorReport() {
  VRN_ERROR("%s: MIPI error (interrupt source = %#x)", NameGet(), lastStatus);
}
