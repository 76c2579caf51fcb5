// The capacitance monitor's probe, life, power words, thresholds and capacitance.
#include "q6isp/drivers/CAPACITY/CZelkor.h"

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/CAPACITY/CZelkor";
constexpr unsigned int kLongestTimeout = 0x7FFFFFFF;
/// Arm states the probe accepts.
constexpr bool AcceptedArmState(uint32_t state) {
  return state == 0 || state == 1 || state == 2 || state == 6;
}
/// A full measurement: ticks before the first poll, polls at one tick.
constexpr TICKS kFirstPollTicks = 3;
// Together with the first wait, a full measurement gives up after 3 + 20 = 23 ticks.
constexpr int kPolls = 20;
/// An armed chip's measurement through the command words.
constexpr TICKS kCommandTicks = 10;

// Register numbers and data travel high byte first: register 0x1234 goes out as 12 34, and the
// answer 01 02 03 04 becomes 0x01020304. `value` is written only on success, so on failure callers
// keep what they put there.
uint32_t ReadRegister(CSMBusController* bus, uint16_t reg, uint32_t* value) {
  const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  uint8_t data[zelkor::kRegisterBytes] = {};
  const uint32_t result =
      bus->Read(zelkor::kAddress, address, sizeof address, data, sizeof data, kLongestTimeout);
  if (result == 0) {
    *value = uint32_t{data[0]} << 24 | uint32_t{data[1]} << 16 | uint32_t{data[2]} << 8 | data[3];
  }
  return result;
}

}  // namespace

// Creates the driver only for a chip that answers. A readable but wrong identity ends the probe at
// once; otherwise the status must be readable and its arm state accepted.
CZelkor* CZelkor::IsAttached(CSMBusController* bus, const char* name, CObject* parent) {
  if (bus == nullptr) return nullptr;
  uint32_t identity = 0;
  uint32_t status = 0;
  if (ReadRegister(bus, zelkor::reg::kIdentity, &identity) == 0) {
    if (identity != zelkor::kIdentity) {
      CLogger::Log("QP invalid: %x\n", identity);
      return nullptr;
    }
    if (GetZelkorStatus(bus, &status) != 0) {
      bus->ErrorCountAdd(-1);
      return nullptr;
    }
  } else {
    // A chip whose identity cannot be read but whose status can is accepted.
    bus->ErrorCountAdd(-1);
    if (GetZelkorStatus(bus, &status) != 0) {
      bus->ErrorCountAdd(-1);
      return nullptr;
    }
  }
  if (!AcceptedArmState(zelkor::status::kArmState.in(status))) return nullptr;
  // This status is stored in the object, and the methods below choose between the armed and
  // unarmed paths by it without reading the chip again.
  return new CZelkor(name, parent, hal::Window(), bus, static_cast<uint16_t>(status));
}

// Tries twice with a delay after each failure, and returns 1 only when both reads failed. `status`
// is then left untouched, which Status relies on. The number in the message counts down the tries,
// 2 and then 1.
uint32_t CZelkor::GetZelkorStatus(CSMBusController* bus, uint32_t* status) {
  uint32_t value = 0;
  if (ReadRegister(bus, zelkor::reg::kStatus, &value) != 0) {
    ISP_delay(0, 1);
    CLogger::Print("WRN: Read QP status FAIL %d\n", 2);
    bus->ErrorCountAdd(-1);
    if (ReadRegister(bus, zelkor::reg::kStatus, &value) != 0) {
      ISP_delay(0, 1);
      CLogger::Print("WRN: Read QP status FAIL %d\n", 1);
      bus->ErrorCountAdd(-1);
      return 1;
    }
  }
  *status = value & zelkor::status::kMask;
  return 0;
}

CZelkor::CZelkor(const char* name, CObject* parent, hal::Window, CSMBusController* bus,
                 uint16_t status)
    : CDeviceDriverPeripheral(name, parent, zelkor::kAddress), bus_(bus), status_(status) {
  busController = bus;
  constructionBusController = bus;
  (void)Reset();
  // Reset has to come first: it sends an unarmed chip its key word and loads the thresholds.
  if (Unarmed()) GetOTPMap(false);
  if (Unarmed() || zelkor::status::kMeasureArmed.in(status_)) {
    // The full measurement blocks, so construction waits for up to 23 ticks on an unarmed chip and
    // 10 on an armed one.
    InfoPrint("QP Cap: %d\n", static_cast<int>(Capacitance(eMeasureQPCapFull)));
  }
}

// Leaves an unarmed chip in the state PowerOff gives it. This writes to the bus, so the bus
// controller must outlive the object.
CZelkor::~CZelkor() {
  if (Unarmed()) {
    WriteWord(zelkor::reg::kStartA, zelkor::kPowerWord);
    WriteWord(zelkor::reg::kStartB, zelkor::kOffWord);
  }
}

uint32_t CZelkor::ReadWord(uint16_t reg, uint32_t* value) const {
  return ReadRegister(bus_, reg, value);
}

// Sends the value high byte first, the order ReadRegister expects, and then triggers the bus. Both
// results are dropped, so callers do not learn of a failed write.
void CZelkor::WriteWord(uint16_t reg, uint32_t value) const {
  const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
  const uint8_t data[zelkor::kRegisterBytes] = {
      static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
      static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  (void)bus_->Write(zelkor::kAddress, address, sizeof address, data, sizeof data, kLongestTimeout);
  (void)bus_->Trigger(true, kI2CUpdateNoCheck, 0);
}

void CZelkor::PowerOn() {
  if (!Unarmed()) return;
  // The key word goes ahead of the two power words, as in Reset. An armed chip gets none of the
  // three.
  WriteWord(zelkor::reg::kKey, zelkor::kKeyWord);
  WriteWord(zelkor::reg::kStartA, zelkor::kPowerWord);
  WriteWord(zelkor::reg::kStartB, zelkor::kPowerWord);
}

// Differs from PowerOn in the second start register, which gets the off word, while the first
// still gets the power word.
void CZelkor::PowerOff() {
  if (!Unarmed()) return;
  WriteWord(zelkor::reg::kStartA, zelkor::kPowerWord);
  WriteWord(zelkor::reg::kStartB, zelkor::kOffWord);
}

uint32_t CZelkor::Reset() {
  InfoPrint("QP %s: %x\n", Unarmed() ? "unarmed" : "armed", status_);
  // A chip that cannot measure is left alone: no key word is sent and thresholds_ is not loaded.
  if (zelkor::status::kNoMeasure.in(status_)) return 0;
  if (Unarmed()) WriteWord(zelkor::reg::kKey, zelkor::kKeyWord);
  uint32_t discarded = 0;
  for (uint16_t reg : {zelkor::reg::kIdentity, zelkor::reg::kResetRead0, zelkor::reg::kResetRead1,
                       zelkor::reg::kResetRead2}) {
    (void)ReadWord(reg, &discarded);
  }
  // The words start at 0 because the read results are ignored; a failed read then contributes zero
  // bits instead of indeterminate ones.
  uint32_t r80 = 0;
  uint32_t rA0 = 0;
  uint32_t rC0 = 0;
  (void)ReadWord(zelkor::reg::kThreshold0, &r80);
  (void)ReadWord(zelkor::reg::kThreshold1, &rA0);
  (void)ReadWord(zelkor::reg::kThreshold2, &rC0);
  // Four 20-bit thresholds lie packed across the three words, lowest bits first, so the second and
  // fourth straddle a word boundary. With r80 = 0x12345678, rA0 = 0x9ABCDEF0 and rC0 = 0x1234 they
  // are 0x45678, 0xF0123, 0xABCDE and 0x12349. The factors 4096 and 16 are shifts by 12 and 4
  // bits.
  thresholds_[0] = r80 & 0xFFFFF;
  thresholds_[1] = (rA0 & 0xFF) * 4096 + (r80 >> 20);
  thresholds_[2] = (rA0 >> 8) & 0xFFFFF;
  thresholds_[3] = (rC0 & 0xFFFF) * 16 + (rA0 >> 28);
  InfoPrint("QP CAP thresholds: %05x %05x %05x %05x\n", thresholds_[0], thresholds_[1],
            thresholds_[2], thresholds_[3]);
  return 0;
}

uint32_t CZelkor::Status() {
  // Stays all ones if both tries fail. The fresh value is only returned; status_ keeps the one
  // from the probe.
  uint32_t status = 0xFFFFFFFF;
  (void)GetZelkorStatus(bus_, &status);
  return status;
}

// Full starts a measurement and waits for it, Start only starts it, and Collect fetches the result
// of an earlier Start. A return of 0 may therefore mean no measurement, one just started, or a
// time-out.
uint32_t CZelkor::Capacitance(eMeasureQPCap mode) {
  const bool measuresArmed = zelkor::status::kMeasureArmed.in(status_);
  if (!Unarmed() && !measuresArmed) return 0;
  uint32_t ready = 0;
  // Collect looks at the ready bit once and never waits. If the bit is clear, control drops to the
  // error message at the end and returns 0.
  if (mode == eMeasureQPCapCollect) {
    (void)ReadWord(zelkor::reg::kReady, &ready);
    if ((ready & 1) != 0) return MeasuredCapacitance();
  } else if (!Unarmed()) {
    // An armed chip is measured through the command words with a fixed wait and no look at the
    // ready bit. This branch comes before the test for Start, so on an armed chip Start also waits
    // and returns a value.
    WriteWord(zelkor::reg::kCommand0, zelkor::kCommandWord0);
    WriteWord(zelkor::reg::kCommand1, zelkor::kCommandWord1);
    KS_delay(0, kCommandTicks);
    return MeasuredCapacitance();
  } else {
    WriteWord(zelkor::reg::kStartA, zelkor::kMeasureWord);
    WriteWord(zelkor::reg::kStartB, zelkor::kMeasureWord);
    if (mode == eMeasureQPCapStart) return 0;
    KS_delay(0, kFirstPollTicks);
    for (int poll = 0; poll < kPolls; ++poll) {
      (void)ReadWord(zelkor::reg::kReady, &ready);
      if ((ready & 1) != 0) return MeasuredCapacitance();
      KS_delay(0, 1);
    }
  }
  VRN_ERROR("capacitance measurement timeout. Bricked? %x\n", status_);
  return 0;
}

uint32_t CZelkor::MeasuredCapacitance() const {
  // Both start at 0, so a failed count read gives a capacitance of 0 and not a random one.
  uint32_t count = 0;
  uint32_t scale = 0;
  (void)ReadWord(zelkor::reg::kCount, &count);
  (void)ReadWord(zelkor::reg::kScale, &scale);
  const double lo = static_cast<double>(zelkor::kScaleLow.in(scale));
  const double hi = static_cast<double>(zelkor::kScaleHigh.in(scale));
  // k lies 200 / 600, one third, of the way from the low field to 0.989 times the high one, in
  // units of 0.04. With both fields at 1000 it is 40 + (989 - 1000) x 0.04 / 3 = 39.853.
  const double k = lo * 0.04 + ((hi * 0.989 - lo) * 0.04 / 600.0) * 200.0;
  // A scale whose high field lies well below the low one gives a negative k: no capacitance.
  return base::SaturateCast<uint32_t>(k * 1.957842912754752 *
                                      static_cast<double>(zelkor::kCountField.in(count)));
}
