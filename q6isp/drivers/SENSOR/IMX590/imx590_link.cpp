// The IMX590's LPDP link: full training, the manual fast training that the board can ask for,
// and the health check that decodes the link state and fault registers.
#include "hal/registers.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX590/CImageSensorIMX590.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_link_settings.h"
#include "q6isp/drivers/SENSOR/IMX590/imx590_tables.h"
#include "q6isp/drivers/SENSOR/IMX590/wire/imx590.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Brings up the sensor's LPDP link and later judges its health. FullLinkTraining is the entry
// point: it applies the lane polarity, then either hands over to ManualFastLinkTraining, as the
// connectivity record asks, or sends the full training table and logs the outcome. The manual path
// steps the sensor through its training stages while polling the receiver's lane status on the
// host side. ValidateConfig is separate: it reads the state and fault registers, prints them in
// words and returns a mask that also covers the averaged VBD reading.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX590/imx590_link";

/// The receiver's lane status (LANE0_1_STATUS): bit 0 clock recovery, bits 0-2 symbol lock.
constexpr uint64_t kLaneStatus = 0x2'2BC2'0808;
constexpr uint64_t kLaneStatusStride = 0x4'0000;
constexpr uint32_t kClockRecovered = 0x1;
// Includes the clock-recovery bit, so a lane that loses its clock also fails the symbol-lock test:
// a status of 0x6 is not locked.
constexpr uint32_t kSymbolLocked = 0x7;
constexpr unsigned kLaneStatusReads = 4;

constexpr uint16_t kMinHsMv = 200, kMaxHsMv = 450;
constexpr uint8_t kAuxWriteErrorFrom = 246;
constexpr uint32_t kMinVbdSamples = 31;
constexpr float kVbdHighAbove = 1020.0F;

struct StateText {
  uint8_t state;
  const char* text;
};
constexpr StateText kStates[] = {
    {0x72, "IMX590 Fault Decode 0x2C4: State Reset\n"},
    {0x42, "IMX590 Fault Decode 0x2C4: State Boot\n"},
    {0x56, "IMX590 Fault Decode 0x2C4: State VT-PLL Start\n"},
    {0x76, "IMX590 Fault Decode 0x2C4: State VT-PLL Stop\n"},
    {0x4F, "IMX590 Fault Decode 0x2C4: State OT-PLL Start\n"},
    {0x6F, "IMX590 Fault Decode 0x2C4: State OT-PLL Stop\n"},
    {0x52, "IMX590 Fault Decode 0x2C4: State Re-Training\n"},
    {0x4C, "IMX590 Fault Decode 0x2C4: State Link-Training\n"},
    {0x4D, "IMX590 Fault Decode 0x2C4: State Link Maintenance\n"},
    {0x41, "IMX590 Fault Decode 0x2C4: State ALPM\n"},
    {0x43, "IMX590 Fault Decode 0x2C4: State VC Change\n"},
    {0x47, "IMX590 Fault Decode 0x2C4: State PLL Agile\n"},
    {0x44, "IMX590 Fault Decode 0x2C4: State Manual DPCD\n"},
    {0x59, "IMX590 Fault Decode 0x2C4: State Standby\n"},
    {0x45, "IMX590 Fault Decode 0x2C4: State Error\n"},
};
// The codes are decimal here, while ValidateConfig logs the same register in hexadecimal: a logged
// 0x71 is row 113, the AUX channel error.
constexpr StateText kTrainingFaults[] = {
    {17, "IMX590 Fault Decode 0x2C7: Full Link Training is NG (CR error)\n"},
    {18, "IMX590 Fault Decode 0x2C7: Full Link Training is NG (EQ error)\n"},
    {21, "IMX590 Fault Decode 0x2C7: Full Link Training is NG (Link Rate error)\n"},
    {33, "IMX590 Fault Decode 0x2C7: Test Automation is NG (CR error)\n"},
    {34, "IMX590 Fault Decode 0x2C7: Test Automation is NG (EQ error)\n"},
    {37, "IMX590 Fault Decode 0x2C7: Test Automation is NG (Link Rate error, Lane Count error)\n"},
    {54, "IMX590 Fault Decode 0x2C7: FAST_LT_NG_PARAM_ERROR\n"},
    {113, "IMX590 Fault Decode 0x2C7: AUX CH error in Link Training\n"},
    {114, "IMX590 Fault Decode 0x2C7: Lane Count error in Link Training\n"},
    {115, "IMX590 Fault Decode 0x2C7: Lane Swap error in Link Training\n"},
};
// Indexed directly by the value of register 0x110, so the order of the rows matters.
constexpr const char* kStreamStates[] = {
    "IMX590 Fault Decode 0x110: Not streaming, No Aux\n",
    "IMX590 Fault Decode 0x110: Not streaming\n",
    "IMX590 Fault Decode 0x110: No Aux\n",
};

// A value without a row prints nothing. The raw number is still in the status line that
// ValidateConfig logs beforehand.
template <size_t kCount>
void PrintMatch(const StateText (&table)[kCount], uint8_t value) {
  for (const StateText& row : table) {
    if (row.state == value) CLogger::Print("%s", row.text);
  }
}

/// Reads the lane status up to four times, a tick apart, until `bits` are all set.
uint32_t PollLaneStatus(int32_t receiver, uint32_t bits, bool* locked) {
  uint32_t status = 0;
  *locked = false;
  // A negative receiver means that the record names no auxiliary lane. The function then reports
  // "not locked" without mapping or reading any register, since the address below would be
  // meaningless.
  if (receiver < 0) return status;
  // Receivers lie one stride apart: receiver 1 is read at 0x2'2BC2'0808 + 0x4'0000 =
  // 0x2'2BC6'0808.
  const hal::Window lane(hal::Address(kLaneStatus + kLaneStatusStride * uint64_t(receiver)));
  for (unsigned read = 0; read < kLaneStatusReads; ++read) {
    status = lane.read32(0);
    if ((status & bits) == bits) {
      *locked = true;
      return status;
    }
    // No wait follows the last read, so four reads cost at most three ticks.
    if (read + 1 < kLaneStatusReads) KS_delay(0, 1);
  }
  return status;
}

}  // namespace

// The return value depends on the path. Manual fast training passes its own result on, while full
// training returns 0 even after logging a failure, so a caller can't take 0 as proof of a trained
// link.
uint32_t CImageSensorIMX590::FullLinkTraining() {
  const sChannelConnectivity* record = Connectivity();
  const uint32_t polarity = imx590::LanePolarityOf(record);
  // Polarity goes out before the choice of training method, so it applies to both. A zero word is
  // not written and leaves the sensor's setting alone.
  if (polarity != 0) {
    CLogger::Print("%s: Swap Pol: 0x%x\n", "FullLinkTraining", polarity);
    (void)WriteByte(imx590::reg::kLanePolarity, static_cast<uint8_t>(polarity));
  }
  if (imx590::IsManualFastTraining(record)) {
    return ManualFastLinkTraining(imx590::LpdpReceiverOf(record));
  }
  const sCImageSensorConfig* mode = CurrentConfig();
  // First silicon in the mode with settings index 5 gets an extra table and a cleared link power
  // mode register, both ahead of the common training table.
  if (mode != nullptr && mode->settingsIndex == 5 && IsES1()) {
    SendPairs(imx590::kEs1Mode5Link.pairs, imx590::kEs1Mode5Link.count);
    (void)WriteByte(imx590::reg::kLinkPowerMode, 0);
  }
  SendPairs(imx590::kFullLinkTraining.pairs, imx590::kFullLinkTraining.count);
  (void)busController->Trigger(true, kI2CUpdateNoCheck, 0);
  ISP_delay(0, 8);
  uint8_t status[4] = {};
  (void)Read(imx590::reg::kLinkStatus, status, 4);
  const uint8_t streamState = ReadOneByte(imx590::reg::kLinkStreamState);
  // The first byte is the link state and the other three are fault bytes. Training counts as good
  // when the state is not the error state and the three fault bytes are zero.
  const bool trained =
      status[0] != imx590::link_state::kError && status[1] == 0 && status[2] == 0 && status[3] == 0;
  if (!trained) {
    // A failed training is reported, not returned: the caller goes on either way.
    VRN_ERROR("%s 0x02C4: %02x %02x %02x %02x, 0x110: %02x\n", NameGet(), unsigned{status[0]},
              unsigned{status[1]}, unsigned{status[2]}, unsigned{status[3]}, unsigned{streamState});
  }
  return 0;
}

// Success is decided by the sensor's own fault and state registers at the end. The lane polls on
// the receiver side just log a timeout, so a missed lock, or a receiver of -1, doesn't by itself
// make the function fail.
uint32_t CImageSensorIMX590::ManualFastLinkTraining(int32_t receiver) {
  SendPairs(imx590::kFastLinkTraining.pairs, imx590::kFastLinkTraining.count);
  (void)busController->Trigger(true, kI2CUpdateNoCheck, 0);
  const uint16_t v = hsOutputVoltage;
  // ModuleInfoGet fills this voltage from the connectivity record, where a missing or negative
  // level becomes 0. Such a value falls outside 200 to 450 mV, so both level registers keep what
  // they had.
  if (v >= kMinHsMv && v <= kMaxHsMv) {
    // Steps of 25 mV counted from 100 mV, rounded down: 200 gives 4, 300 gives 8, 310 also gives
    // 8, and 450 gives 14.
    const auto code = static_cast<uint8_t>((v - 100) / 25);
    (void)WriteByte(imx590::reg::kHsLevelA, code);
    (void)WriteByte(imx590::reg::kHsLevelB, code);
    CLogger::Print("HsOutputVoltage (indv) IMX%x: %d mV: reg: 0x%02x\n", IDGet(), int{v},
                   unsigned{code});
  } else {
    CLogger::Print("HsOutputVoltage Illegal voltage IMX%x:sensorHsOutputVoltage: %d mV\n", IDGet(),
                   int{v});
  }
  KS_delay(0, 1);
  bool locked = false;
  (void)WriteByte(imx590::reg::kLaneTraining, 3);
  (void)ReadOneByte(imx590::reg::kLaneTraining);
  // The training register goes through 3, 2 and 0. Clock recovery is polled during the first stage
  // and symbol lock during the second, so the order of writes and polls must stay paired.
  uint32_t lanes = PollLaneStatus(receiver, kClockRecovered, &locked);
  if (!locked) CLogger::Print("Clk Recovery timeout(%d) LANE0_1_STATUS: 0x%x\n", 0, lanes);
  (void)WriteByte(imx590::reg::kLaneTraining, 2);
  (void)ReadOneByte(imx590::reg::kLaneTraining);
  lanes = PollLaneStatus(receiver, kSymbolLocked, &locked);
  if (!locked) CLogger::Print("Symbol lock timeout(%d) LANE0_1_STATUS: 0x%x\n", 0, lanes);
  (void)WriteByte(imx590::reg::kLaneTraining, 0);
  (void)ReadOneByte(imx590::reg::kLaneTraining);

  // The fault register is checked before the state, so a non-zero fault fails the training even if
  // the state looks acceptable.
  const uint8_t fault = ReadOneByte(imx590::reg::kLinkFault);
  if (fault != 0) {
    VRN_ERROR("IMX590 LPDP Man fast link training has failed: 0x%02x\n", unsigned{fault});
    return 1;
  }
  const uint8_t state = ReadOneByte(imx590::reg::kLinkStatus);
  if (state == imx590::link_state::kManualDpcd) CLogger::Print("Manual DPCD RW State\n");
  if (state == imx590::link_state::kLinkTraining) CLogger::Print("Link Training State\n");
  if (state == imx590::link_state::kManualDpcd || state == imx590::link_state::kLinkTraining ||
      state == imx590::link_state::kMaintenance) {
    CLogger::Print("IMX590 Fast Link Training Passed: 0x%x\n", unsigned{state});
    return 0;
  }
  VRN_ERROR("IMX590 LPDP fast link training has failed: 0x%02x\n", unsigned{state});
  return 1;
}

// Returns 0 for a healthy link, or a combination of kFault and kVbdHigh. A bus error returns
// kFault at once, because the values read can't be judged.
uint32_t CImageSensorIMX590::ValidateConfig() {
  uint8_t status[4] = {};
  uint8_t streamState = 0;
  uint32_t bus = Read(imx590::reg::kLinkStatus, status, 4);
  if (bus == 0) bus = Read(imx590::reg::kLinkStreamState, &streamState, 1);
  if (bus != 0) {
    CLogger::Print("IMX590 I2C error! (%x)\n", bus);
    return kFault;
  }
  CLogger::Print(
      "IMX590 (%x): Stat 0x2C4=0x%x 0x2C5=0x%x 0x2C6=0x%x 0x2C7=0x%x 0x110=0x%x VBD=%f,%llu\n", 0U,
      unsigned{status[0]}, unsigned{status[1]}, unsigned{status[2]}, unsigned{status[3]},
      unsigned{streamState}, static_cast<double>(vbdAverage),
      static_cast<unsigned long long>(vbdCount));
  uint32_t mask = 0;
  // Fault bytes count whether or not the sensor is streaming. The state checks further down apply
  // to a streaming sensor alone.
  if (status[1] != 0 || status[2] != 0 || status[3] != 0) {
    mask |= kFault;
    PrintFaults(status, streamState);
  }
  if (streaming == 0) {
    CLogger::Print("IMX590 Not streaming, Skipping state checks!\n");
  } else {
    // While streaming, the link may rest in ALPM or be in maintenance, and the stream register
    // must show streaming with the auxiliary channel. Any other combination is a fault.
    const bool healthy =
        (status[0] == imx590::link_state::kAlpm || status[0] == imx590::link_state::kMaintenance) &&
        streamState == imx590::kStreamingWithAux;
    if (!healthy) {
      PrintMatch(kStates, status[0]);
      // The bound check keeps larger register values from indexing past the three texts; those
      // values set the fault bit without a message.
      if (streamState < std::size(kStreamStates)) CLogger::Print("%s", kStreamStates[streamState]);
      mask |= kFault;
    }
  }
  // The average is judged from 31 samples on. With fewer, the mask gathered so far is returned, so
  // link faults are still reported.
  if (vbdCount < kMinVbdSamples) {
    CLogger::Print("IMX590 Not enough frames, Skipping VBDMON check!\n");
    return mask;
  }
  // The comparison is strict: an average of exactly 1020 is still accepted.
  if (vbdAverage > kVbdHighAbove) mask |= kVbdHigh;
  return mask;
}

void CImageSensorIMX590::PrintFaults(const uint8_t status[4], uint8_t) const {
  if (status[1] != 0) {
    // Codes 1 to 245 are reported as read errors, and 246 to 255 as write errors.
    CLogger::Print(status[1] < kAuxWriteErrorFrom ? "IMX590 Fault Decode 0x2C5: AUX Read Error\n"
                                                  : "IMX590 Fault Decode 0x2C5: AUX Write Error\n");
  }
  if (status[2] != 0) CLogger::Print("IMX590 Fault Decode 0x2C6: Last Link Training is NG\n");
  if (status[3] != 0) PrintMatch(kTrainingFaults, status[3]);
}
