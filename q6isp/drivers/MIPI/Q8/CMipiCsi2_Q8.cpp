// The Q8 receiver port's register operations, its D-PHY bring-up and its interrupt.
#include "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8.h"

#include <array>
#include <optional>

#include "q6isp/drivers/MIPI/wire/csi2_q8.h"
#include "vrn/core/CLogger.h"
#include "vrn/os/interrupts.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/MIPI/Q8/CMipiCsi2_Q8";

namespace csi2 = q6isp::wire::csi2_q8;
namespace C = csi2::controller;
namespace W = csi2::wrapper;

/// The data-type code of each raw pixel format; formats 13 and above give 0.
constexpr std::array<uint8_t, 13> kDataTypeCodes = {0, 1, 2, 3, 0, 0, 8, 0, 0, 0, 0, 16, 17};

struct RangeRow {
  uint32_t lowerBound;  ///< bit/s per lane.
  uint8_t code;
};

constexpr uint32_t Mbit(uint32_t mbit) { return mbit * 1'000'000u; }

/// The D-PHY's frequency ranges; the last row only closes the table.
constexpr std::array<RangeRow, 54> kRanges = {{
    {Mbit(80), 0x00},   {Mbit(90), 0x10},    {Mbit(100), 0x20},  {Mbit(110), 0x30},
    {Mbit(120), 0x01},  {Mbit(130), 0x11},   {Mbit(140), 0x21},  {Mbit(150), 0x31},
    {Mbit(160), 0x02},  {Mbit(170), 0x12},   {Mbit(180), 0x22},  {Mbit(190), 0x32},
    {Mbit(205), 0x03},  {Mbit(220), 0x13},   {Mbit(235), 0x23},  {Mbit(250), 0x33},
    {Mbit(275), 0x04},  {Mbit(300), 0x14},   {Mbit(325), 0x25},  {Mbit(350), 0x35},
    {Mbit(400), 0x05},  {Mbit(450), 0x16},   {Mbit(500), 0x26},  {Mbit(550), 0x37},
    {Mbit(600), 0x07},  {Mbit(650), 0x18},   {Mbit(700), 0x28},  {Mbit(750), 0x39},
    {Mbit(800), 0x09},  {Mbit(850), 0x19},   {Mbit(900), 0x29},  {Mbit(950), 0x3A},
    {Mbit(1000), 0x0A}, {Mbit(1050), 0x1A},  {Mbit(1100), 0x2A}, {Mbit(1150), 0x3B},
    {Mbit(1200), 0x0B}, {Mbit(1250), 0x1B},  {Mbit(1300), 0x2B}, {Mbit(1350), 0x3C},
    {Mbit(1400), 0x0C}, {Mbit(1450), 0x1C},  {Mbit(1500), 0x2C}, {Mbit(1550), 0x3D},
    {Mbit(1600), 0x0D}, {Mbit(1650), 0x1D},  {Mbit(1700), 0x2E}, {Mbit(1750), 0x3E},
    {Mbit(1800), 0x0E}, {Mbit(1850), 0x1E},  {Mbit(1900), 0x2F}, {Mbit(1950), 0x3F},
    {Mbit(2000), 0x0F}, {0xFFFF'FFFF, 0x3C},
}};

/// The PHY test registers that the bring-up programs after the range code, in order.
struct TestWrite {
  uint32_t address;
  uint8_t data;
};
constexpr uint32_t kRangeAddress = 0x002;
constexpr std::array<TestWrite, 6> kBringUpWrites = {{
    {0x001, 0x20},
    {0x0E2, 0xE1},
    {0x0E3, 0x01},
    {0x0E4, 0x01},
    {0x0E0, 0x80},
    {0x0E1, 0x01},
}};
/// The polarity registers of the clock lane and of data lanes 0 and 1.
constexpr uint32_t kClockPolarity = 0x307;
constexpr std::array<uint32_t, 2> kDataPolarity = {0x507, 0x707};
constexpr uint8_t kInverted = 0x01;

/// The D-PHY range code of a lane rate in bit/s: that of the last row at or below it, and the
/// first row's below the table. The closing row is never taken, so rates of 2,000 Mbit/s and
/// above, all ones included, keep the last real range.
uint8_t RangeCode(uint32_t rate) {
  uint8_t code = kRanges.front().code;
  for (size_t row = 0; row + 1 < kRanges.size() && kRanges[row].lowerBound <= rate; ++row) {
    code = kRanges[row].code;
  }
  return code;
}

std::optional<uint8_t> PortOf(hal::Window controllerBase) {
  for (unsigned port = 0; port < csi2::kPorts; ++port) {
    if (controllerBase.base().value() == csi2::ControllerBase(port)) {
      return static_cast<uint8_t>(port);
    }
  }
  return std::nullopt;
}

}  // namespace

CMipiCsi2_Q8::CMipiCsi2_Q8(const char* name, CObject* parent, hal::Window controllerBase,
                           hal::Window wrapperBase, int line)
    : CMipiCsi2(name, parent, controllerBase, line),
      controller(controllerBase),
      givenWrapper(wrapperBase),
      port(PortOf(controllerBase).value_or(0)),
      wrapper(hal::Address(csi2::WrapperBase(port))) {
  // The port's wrapper is known before the handler can run.
  CISRManager& manager = *CISRManager::instance;
  manager.Mask(line);
  manager.Unregister(static_cast<int>(interruptHandle));
  interruptHandle = static_cast<uint32_t>(manager.Register(line, &ISR, this));
  manager.Unmask(line);
  if (!PortOf(controllerBase)) {
    CLogger::Log("illegal baseAddr: %p\n",
                 reinterpret_cast<void*>(static_cast<uintptr_t>(controllerBase.base().value())));
  }
}

int CMipiCsi2_Q8::ISR(void* receiver) {
  auto& self = *static_cast<CMipiCsi2_Q8*>(receiver);
  const uint32_t status = self.wrapper.read32(W::kInterruptStatus);
  self.wrapper.write32(W::kInterruptStatus, status);
  self.lastStatus = status;
  const bool qualified = W::kQualifiedError.in(status) &&
                         (self.wrapper.read32(W::kErrorStatus) & W::kQualifyingErrors) != 0;
  if (W::kPacketError.in(status) || qualified) self.errorCount += 1;
  if (self.callback != nullptr) self.callback(self.callbackContext, 0, status);
  return 1;
}

uint32_t CMipiCsi2_Q8::Reset() {
  controller.write32(C::kFirstReset, 0);
  controller.write32(C::kSecondReset, 0);
  wrapper.set32(W::kDataType, static_cast<uint32_t>(W::kResetFlag.mask()));
  return 0;
}

void CMipiCsi2_Q8::InterruptEnable(eCSI2IntSrc) {
  wrapper.write32(W::kInterruptEnable, W::kEnabledInterrupts);
  controller.write32(C::kInterruptMask1, C::kAllInterrupts1);
  controller.write32(C::kInterruptMask2, C::kAllInterrupts2);
  wrapper.write32(W::kInterruptAux, 0);
}

void CMipiCsi2_Q8::InterruptDisable(eCSI2IntSrc) {
  wrapper.write32(W::kInterruptEnable, 0);
  controller.write32(C::kInterruptMask1, 0);
  controller.write32(C::kInterruptMask2, 0);
  wrapper.write32(W::kInterruptAux, 0);
}

void CMipiCsi2_Q8::ClearAllInt() { wrapper.write32(W::kInterruptStatus, 0xFFFF'FFFF); }

void CMipiCsi2_Q8::DataFormatSet(eFEPixelFormat format) {
  const uint8_t code = format < kDataTypeCodes.size() ? kDataTypeCodes[format] : 0;
  wrapper.update32(W::kDataType, W::kDataTypeCode, code);
  wrapper.write32(W::kFormat0, (wrapper.read32(W::kFormat0) & ~0x3F'0FFFu) | 0x10'0000u);
  wrapper.write32(W::kFormat1, wrapper.read32(W::kFormat1) & 0xC0C0'F000u);
  wrapper.write32(W::kFormat2, wrapper.read32(W::kFormat2) & 0xFF00'0000u);
}

void CMipiCsi2_Q8::DataLaneCountSet(eCSO2LaneCnt lanes) {
  controller.update32(C::kLaneCount, C::kLaneCountCode, lanes & 3u);
}

void CMipiCsi2_Q8::ResolSet(uint32_t width, uint32_t height) {
  const uint32_t kept = wrapper.read32(W::kPictureSize) & 0xC000'C000u;
  wrapper.write32(W::kPictureSize,
                  static_cast<uint32_t>(W::kWidth.of(width) | W::kHeight.of(height)) | kept);
}

void CMipiCsi2_Q8::PhyTestClear() {
  controller.write32(C::kTest0, 0);
  controller.write32(C::kTest0, static_cast<uint32_t>(C::kTestClear.mask()));
  controller.write32(C::kTest0, 0);
}

void CMipiCsi2_Q8::PhyTestWrite(uint32_t address, uint8_t data) {
  constexpr auto kClock = static_cast<uint32_t>(C::kTestClock.mask());
  constexpr auto kEnable = static_cast<uint32_t>(C::kTestEnable.mask());
  // Test code 0x00 announces an extended address.
  controller.write32(C::kTest0, 0);
  controller.write32(C::kTest1, 0);
  controller.write32(C::kTest1, kEnable);
  controller.write32(C::kTest0, kClock);
  controller.write32(C::kTest1, kEnable);
  controller.write32(C::kTest0, 0);
  // The address's high part.
  controller.write32(C::kTest1, 0);
  controller.write32(C::kTest1, address >> 8);
  controller.write32(C::kTest0, kClock);
  controller.write32(C::kTest0, 0);
  // Its low byte.
  controller.write32(C::kTest1, kEnable);
  controller.write32(C::kTest0, kClock);
  controller.write32(C::kTest1, kEnable | (address & 0xFF));
  controller.write32(C::kTest0, 0);
  // The data; the test clock is left high.
  controller.write32(C::kTest1, controller.read32(C::kTest1) & ~kEnable);
  controller.write32(C::kTest1, data);
  controller.write32(C::kTest0, kClock);
  controller.write32(C::kTest0, 0);
  controller.write32(C::kTest0, kClock);
}

void CMipiCsi2_Q8::DphyControl(bool, eCSO2LaneCnt lanes, uint8_t, uint32_t rate) {
  DataLaneCountSet(lanes);
  const uint8_t code = RangeCode(rate);
  controller.write32(C::kOn, 0);
  controller.write32(C::kFirstReset, 0);
  PhyTestClear();
  PhyTestWrite(kRangeAddress, code);
  for (const TestWrite& write : kBringUpWrites) PhyTestWrite(write.address, write.data);
  DataLaneCountSet(lanes);
  controller.write32(C::kOn, 1);
  controller.write32(C::kFirstReset, 1);
  controller.write32(C::kSecondReset, 1);
  (void)controller.read32(C::kErrorStatus1);
  (void)controller.read32(C::kErrorStatus2);
}

void CMipiCsi2_Q8::DphyPolarityControlData(uint32_t laneMask) {
  for (size_t lane = 0; lane < kDataPolarity.size(); ++lane) {
    if ((laneMask >> lane & 1) != 0) PhyTestWrite(kDataPolarity[lane], kInverted);
  }
}

void CMipiCsi2_Q8::DphyPolarityControlClock(bool invert) {
  if (invert) PhyTestWrite(kClockPolarity, kInverted);
}

void CMipiCsi2_Q8::OnOff(bool on) {
  controller.update32(C::kOn, C::kOnBit, on);
  if (on) {
    controller.write32(C::kFirstReset, 0);
    controller.write32(C::kFirstReset, 1);
    controller.write32(C::kSecondReset, 0);
    controller.write32(C::kSecondReset, 1);
    (void)controller.read32(C::kReleased);
  }
  wrapper.update32(W::kOn, W::kOnBit, on);
}

uint32_t CMipiCsi2_Q8::VersionGet() { return controller.read32(C::kVersion); }

void CMipiCsi2_Q8::ErrorReport() {
  const uint32_t first = controller.read32(C::kErrorStatus1);
  const uint32_t second = controller.read32(C::kErrorStatus2);
  const uint32_t wrapperErrors = wrapper.read32(W::kErrorStatus);
  wrapper.write32(W::kErrorStatus, wrapperErrors);
  VRN_ERROR("%s: MIPI error (0x%08x, 0x%08x, x%08x)", NameGet(), first, second, wrapperErrors);
}

uint32_t CMipiCsi2_Q8::ErrorCheck() {
  const uint32_t errors = wrapper.read32(W::kErrorStatus);
  wrapper.write32(W::kErrorStatus, errors);
  if ((errors & W::kCheckedErrors) == 0) return 0;
  errorCount += 1;
  return 1;
}
