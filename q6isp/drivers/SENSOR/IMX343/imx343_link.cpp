// IMX343: the LPDP link (frequencies, training through the sensor's AUX channel to the receiver's
// DPCD, the transmitter's output level), stream start and stop, and the strobe output.
#include <algorithm>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "q6isp/bases/CStrobeDriver.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/CImageSensorIMX343.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX343/imx343_link";
constexpr uint32_t kLaneStatusAddress = 0x00202;  ///< DPCD LANE0_1_STATUS and the next five.
constexpr uint8_t kLaneStatusBytes = 6;
constexpr uint8_t kLaneTrained = 0x7;  ///< Clock recovery, channel equalisation, symbol lock.
// A count of attempts, not a time: each one is a complete LPDPAuxRead, which may itself poll up to
// kAuxReadyPolls times.
constexpr int kTrainingPolls = 1002;
constexpr int kAuxReadyPolls = 1001;
// Keeps length - 1 within the low four bits of the AUX command.
constexpr uint8_t kAuxMaxLength = 15;
// Separates the two meanings of the argument of MipiFreqConfigSet: values above it are raw
// frequency units, while those between the table size and this floor are refused.
constexpr uint32_t kOverrideFloor = 4096;
constexpr uint32_t kHzPerLpdpUnit = 200'000;
// Half of the LPDP figure, so for the same setting MipiFreqGet reports half of what LpdpFreqGet
// does.
constexpr uint32_t kHzPerMipiUnit = 100'000;
constexpr uint16_t kHsMinMv = 200, kHsMaxMv = 450, kHsStepMv = 25;

}  // namespace

// The argument is either an index into the frequency table or, above kOverrideFloor, a raw
// register value used as a debug override. 1 means refused.
uint32_t CImageSensorIMX343::MipiFreqConfigSet(unsigned long arg) {
  if (NvmFormatByte() == 0) return 1;
  if (arg < imx343::kLinkFrequencies) {
    // The register is written only for a new index on a running stream. While idle the choice is
    // just recorded.
    if (arg != mipi.selected && streaming != 0) {
      (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency, imx343::IMX343_ALPDP_Freq[arg]);
      (void)OneByteUpdateQueue(imx343::reg::kLpdpFrequencyUpdate, 0x01);
    }
    mipi.selected = static_cast<uint16_t>(arg);
    // Choosing from the table ends an override, so the frequency getters go back to the table.
    linkFrequencyOverride = 0;
    return streaming != 0 ? SendNow() : 0;
  }
  if (arg <= kOverrideFloor) return 1;
  // Widened to 64 bits before multiplying, because the product passes 32 bits from 21475 units on.
  const auto hz = static_cast<long long>(uint64_t{arg} * kHzPerLpdpUnit);
  CLogger::Print("%s: DEBUG Override: frequency (Hz): %lld\n", "MipiFreqConfigSet", hz);
  // An idle sensor gets no override: the request is printed but not stored, and the result is 0.
  if (streaming == 0) return 0;
  // The change is measured from the frequency in force, an earlier override included, so a larger
  // move can be made in several steps.
  const bool fromOverride = linkFrequencyOverride != 0;
  const uint64_t reference =
      fromOverride ? linkFrequencyOverride : imx343::IMX343_ALPDP_Freq[mipi.selected];
  const uint64_t difference = arg > reference ? arg - reference : reference - arg;
  // Compares in whole numbers without dividing. From 10000, a move to 10500 passes, since 50000 is
  // not greater than 50000, and 10501 is refused.
  if (difference * 100 > reference * 5) {
    CLogger::Print(fromOverride ? "New ALPDP change > 5%%, aborting change.\n"
                                : "ALPDP change > 5%%, aborting change.\n");
    return 1;
  }
  CLogger::Print(
      fromOverride ? "ALPDP updated to %lld, reg= 0x%x\n" : "ALPDP update to %lld, reg= 0x%x\n", hz,
      static_cast<unsigned>(arg));
  (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency, static_cast<uint16_t>(arg));
  (void)OneByteUpdateQueue(imx343::reg::kLpdpFrequencyUpdate, 0x01);
  linkFrequencyOverride = static_cast<uint32_t>(arg);
  return SendNow();
}

namespace {
// An override wins for every index, even one outside the table. Without it, such an index gives 0
// units.
uint64_t LinkUnits(uint32_t override, unsigned long index) {
  if (override != 0) return override;
  return index < imx343::kLinkFrequencies ? imx343::IMX343_ALPDP_Freq[index] : 0;
}
}  // namespace

// The result is cut to 32 bits, which holds up to 42949 units; LpdpFreqGet returns 64 bits.
uint32_t CImageSensorIMX343::MipiFreqGet(unsigned long index) {
  return static_cast<uint32_t>(LinkUnits(linkFrequencyOverride, index) * kHzPerMipiUnit);
}

uint64_t CImageSensorIMX343::LpdpFreqGet(unsigned long index) {
  return LinkUnits(linkFrequencyOverride, index) * kHzPerLpdpUnit;
}

// The index picks the table and currentConfig the row in it. A mode not yet chosen counts as row
// 0, and one past the table gives 0.
uint32_t CImageSensorIMX343::PixFreqGet(unsigned long index) {
  const sCImageSensorConfig* table = ConfigTable(index);
  const int mode = currentConfig < 0 ? 0 : currentConfig;
  if (mode >= static_cast<int>(ModeCount())) return 0;
  return 2 * table[mode].pixelClock;
}

// Sets up the sensor's side, starts training with sendInit, then polls the receiver for the
// outcome and finally reads the sensor's own result. Every path returns 0, so a failure shows only
// in the log.
uint32_t CImageSensorIMX343::FullLinkTraining() {
  // Settings 0 to 3 become 0x81 to 0x84; anything larger is written as plain 0x80.
  const uint32_t setting = Mode().modeFlags;
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkSetting,
                         setting < 4 ? static_cast<uint8_t>(0x80 + setting + 1) : 0x80);
  (void)RegOneByteUpdate(imx343::reg::kLinkPowerDown, 0x00);
  // The output level is written before sendInit. A voltage out of range is only logged there, and
  // training goes on with the registers as they were.
  SetHSOutputReg(sensorHsOutputVoltage);
  sendInit(lpdpLinkCount, lpdpLinkList);
  KS_delay(0, 2);
  // Starts at zero, so a first read that fails can't pass for a trained lane.
  uint8_t status[kLaneStatusBytes] = {};
  bool trained = false;
  for (int poll = 0; poll < kTrainingPolls && !trained; ++poll) {
    // A failed read doesn't end the loop; it is printed and the next poll tries again.
    if (LPDPAuxRead(kLaneStatusAddress, kLaneStatusBytes, status) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", kLaneStatusAddress);
    }
    // The low four bits of the first status byte belong to lane 0, and all three of its lock bits
    // must be set: 0x77 passes, 0x73 keeps polling.
    trained = (status[0] & 0x0F) == kLaneTrained;
    if (!trained) hal::relax();
  }
  if (!trained) {
    VRN_ERROR("LPDP full link training had failed: 0x%02x\n", unsigned{status[0]});
    return 0;
  }
  uint8_t result[4] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kTrainingResult, result, 4);
  // Success is the letter M (0x4D) in the first byte and zeros in the last two; the second byte is
  // not looked at. The values are then known, which is why the message prints constants.
  if (result[0] == 'M' && result[2] == 0 && result[3] == 0) {
    CLogger::Print("LPDP full link training passed!: 0x%02x%02x  0x%02X\n", 0U, 0U, 0x4DU);
  } else {
    CLogger::Print("LPDP full link training error: 0x%02x%02x  0x%02X\n", unsigned{result[2]},
                   unsigned{result[3]}, unsigned{result[0]});
  }
  return 0;
}

// Address, then command, then wait, then status, then data: the data is fetched only after the
// status reports success, so out is left alone on failure. Address 0x00202 goes out as 0x00, 0x02,
// 0x02, and a length of 6 as 5 in the command.
int CImageSensorIMX343::LPDPAuxRead(uint32_t dpcd, uint8_t length, uint8_t* out) {
  // A transfer carries 1 to 15 bytes: anything else would report success without data.
  if (length == 0 || length > kAuxMaxLength) return -1;
  uint8_t ready = 0;
  (void)imx343::bus::Read(busController, address, imx343::reg::kAuxReady, &ready, 1);
  // No waiting here: a channel that is still busy fails at once, and FullLinkTraining simply calls
  // again.
  if (ready == 0) {
    VRN_ERROR("LPDP:AUX channel is not ready for aux read! \n");
    return -1;
  }
  (void)RegOneByteUpdate(imx343::reg::kAuxAddress, (dpcd >> 16) & 0x0F);
  (void)RegOneByteUpdate(imx343::reg::kAuxAddress + 1, (dpcd >> 8) & 0xFF);
  (void)RegOneByteUpdate(imx343::reg::kAuxAddress + 2, dpcd & 0xFF);
  (void)RegOneByteUpdate(imx343::reg::kAuxCommand, imx343::kAuxReadCommand | ((length - 1) & 0x0F));
  // Must be cleared, since it still holds the non-zero value from the check above and the loop
  // would otherwise end without waiting for this transfer.
  ready = 0;
  for (int poll = 0; poll < kAuxReadyPolls && ready == 0; ++poll) {
    (void)imx343::bus::Read(busController, address, imx343::reg::kAuxReady, &ready, 1);
    if (ready == 0) hal::relax();
  }
  // A timeout is only logged; the status read next decides between success and failure.
  if (ready == 0) VRN_ERROR("LPDP:AUX ready status stuck! \n");
  uint8_t status[3] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kAuxStatus, status, 3);
  if (status[0] != 1) {
    CLogger::Print(
        "::LPDPAuxRead2: 0x%05x failed,  status (0x6184-0x6186) --- 0x%02x, 0x%02x, 0x%02x.\n",
        dpcd, unsigned{status[0]}, unsigned{status[1]}, unsigned{status[2]});
    return -1;
  }
  (void)imx343::bus::Read(busController, address, imx343::reg::kAuxData, out, length);
  return 0;
}

// Writes the level to the lanes directly. FullLinkTraining calls it with the voltage that
// SensorHsOutputLevelSet stored.
void CImageSensorIMX343::SetHSOutputReg(uint16_t mV) {
  if (mV < kHsMinMv || mV > kHsMaxMv) {
    CLogger::Print("HsOutputVoltage Illegal voltage IMX%x:sensorHsOutputVoltage: %d mV\n", IDGet(),
                   int{mV});
    return;
  }
  // 200 mV gives code 4 and 450 mV gives 14. A value between two steps rounds down, so 210 mV also
  // gives 4.
  const auto code = static_cast<uint8_t>((mV - 100) / kHsStepMv);
  // The four lanes have consecutive registers and all get the same code.
  for (uint16_t lane = 0; lane < 4; ++lane) {
    (void)busController->Write(address,
                               static_cast<unsigned short>(imx343::reg::kHsOutputLevel + lane),
                               static_cast<unsigned char>(code), kTimeout);
  }
  CLogger::Print("HsOutputVoltage (indv) IMX%x: %d mV: reg: 0x%02x%02x%02x%02x\n", IDGet(), int{mV},
                 unsigned{code}, unsigned{code}, unsigned{code}, unsigned{code});
}

// Only stores the voltage; the registers change when FullLinkTraining next runs. Accepted are 200
// to 450 mV in steps of 25, or 0xFFFF for the board's default.
uint32_t CImageSensorIMX343::SensorHsOutputLevelSet(unsigned short mV) {
  if (mV >= kHsMinMv && mV <= kHsMaxMv && mV % kHsStepMv == 0) {
    sensorHsOutputVoltage = mV;
    return 0;
  }
  if (mV == 0xFFFF) {
    const sChannelConnectivity* board = CSystemConfigurator::instance != nullptr
                                            ? CSystemConfigurator::instance->ConnectivitiesGet(1)
                                            : nullptr;
    // Without board data the voltage stored earlier stays and is reported as the default, still
    // with result 0.
    if (board != nullptr) sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n",
                   int{sensorHsOutputVoltage});
    return 0;
  }
  CLogger::Print("ERROR: LPDP Illegal Set Output Level: %d mV\n", int{mV});
  return 1;
}

// Streaming.

void CImageSensorIMX343::WriteStreamOn() {
  if (generation < 2) {
    (void)RegOneByteUpdate(imx343::reg::kStreamStartEarly, 0x01);
  } else {
    (void)RegOneByteUpdate(imx343::reg::kStreamControl, 0x01);
  }
  // The flag that the temperature read-out, the link patterns and the frequency change test before
  // they touch a running sensor.
  streaming = 1;
}

uint32_t CImageSensorIMX343::StreamingStart() {
  ForgetGainCodes();
  // A slave gets no stream-on write here, and streaming is not set by this call either.
  if (syncMode != kSyncSlave) WriteStreamOn();
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipValue != 0) {
    UpdateSifrQuietTime();
  }
  return 0;
}

uint32_t CImageSensorIMX343::StreamingStart(unsigned int totalV, unsigned int exposure,
                                            unsigned int gain) {
  return StreamingStart(totalV, exposure, gain, 0);
}

// Exposure and gain are written before the stream is switched on. Unlike the form without
// arguments, this one switches on whatever syncMode says.
uint32_t CImageSensorIMX343::StreamingStart(unsigned int frameLines, unsigned int exposure,
                                            unsigned int gain, unsigned int sifrExposure) {
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0) {
    (void)ExposureWithTotalVUpdate(frameLines, sifrFrameLength, exposure, sifrExposure);
  } else {
    (void)ExposureWithTotalVUpdate(frameLines, exposure);
  }
  ForgetGainCodes();
  // The gain goes into channel 0 only, cut to 16 bits; the other channels stay at zero.
  uBTColorEntry16 gains{};
  gains.channel[0] = static_cast<uint16_t>(gain);
  (void)AnalogGainUpdate(gains);
  WriteStreamOn();
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipValue != 0) {
    UpdateSifrQuietTime();
  }
  return 0;
}

// The stream is stopped first and the link is shut down after it. The flag is cleared last, and
// the write results are not reported.
uint32_t CImageSensorIMX343::StreamingStop() {
  (void)RegOneByteUpdate(imx343::reg::kStreamControl, 0x00);
  (void)RegOneByteUpdate(imx343::reg::kLinkPowerDown, 0x01);
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  (void)RegOneByteUpdate(imx343::reg::kLpdpEnable, 0x00);
  streaming = 0;
  return 0;
}

// Strobe output.

void CImageSensorIMX343::FlashOutRequest(bool on) {
  if (on) {
    (void)TripleBytesUpdateQueue(imx343::reg::kStrobeDelay, 0);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeHighPeriod1Line, 0x00);
    // The high period is counted in lines and is a fifth longer than the wanted frames: with
    // totalV 3000 and 2 frames it is 7200 lines.
    const double high = static_cast<double>(totalV) * 1.2 *
                        static_cast<double>(CStrobeDriver::strobe_hi_period_frames);
    (void)TripleBytesUpdateQueue(imx343::reg::kStrobeHighPeriod,
                                 base::SaturateCast<uint32_t>(high));
    (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, 0x01);
    (void)OneByteUpdateQueue(
        generation < 2 ? imx343::reg::kStrobeTrigger : imx343::reg::kStrobeMode, 0x01);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeArm, 0x01);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeEnable, 0x01);
  } else {
    (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, 0x00);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeEnable, 0x00);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeArm, 0x00);
  }
  (void)SendNow();
}

// Both times must be in the unit of lineTime. The test below is written so that a NaN line time
// returns too. The strobe is prepared but kStrobeEnable is left to FlashOutTrigger.
void CImageSensorIMX343::FlashOutPulseConfig(float delay, float width) {
  // Without a mode there is no line time to convert with: nothing is written.
  if (!(lineTime > 0.0F)) return;
  // A pulse is never shorter than two lines: with a line time of 10, a width of 100 gives 10 lines
  // and a width of 5 gives 2.
  const uint32_t widthLines = std::max(base::SaturateCast<uint32_t>(width / lineTime), 2U);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeHighPeriod1Line, 0x00);
  (void)TripleBytesUpdateQueue(imx343::reg::kStrobeHighPeriod, widthLines);
  const uint32_t delayLines = base::SaturateCast<uint32_t>(delay / lineTime);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeDelayEnable, 0x01);
  // A delay as long as the frame or longer is only logged. It is still written below, limited to
  // its low 18 bits.
  if (totalV <= delayLines) {
    VRN_ERROR("%s: Delay time too long %d > %d", NameGet(), static_cast<int>(delayLines),
              static_cast<int>(totalV));
  }
  (void)OneByteUpdateQueue(imx343::reg::kStrobeArm, 0x01);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, 0x01);
  (void)TripleBytesUpdateQueue(imx343::reg::kStrobeDelay, delayLines & 0x3FFFF);
  // Generations below 2 take mode 0 and need two further registers to select the strobe mode.
  if (generation >= 2) {
    (void)OneByteUpdateQueue(imx343::reg::kStrobeMode, 0x02);
  } else {
    (void)OneByteUpdateQueue(imx343::reg::kStrobeMode, 0x00);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeModeEarly2, 0x00);
    (void)OneByteUpdateQueue(imx343::reg::kStrobeModeEarly1, 0x01);
  }
  (void)OneByteUpdateQueue(imx343::reg::kStrobeTrigger, 0x01);
  (void)SendNow();
}

// Call it after FlashOutPulseConfig, which sets width, delay and mode; this adds just the enable
// and sends it.
void CImageSensorIMX343::FlashOutTrigger() {
  (void)OneByteUpdateQueue(imx343::reg::kStrobeEnable, 0x01);
  (void)SendNow();
}
