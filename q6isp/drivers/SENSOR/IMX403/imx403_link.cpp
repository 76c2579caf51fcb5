// IMX403: the LPDP link (two arrays of agile link frequencies, switchable while streaming; the
// training through the sensor's AUX channel; the transmitter's output level), stream start and
// stop, and the flash output pulse.
//
// A link-rate change made while streaming is queued and sent at once; one made while stopped is
// only remembered and reaches the sensor with the next InitSettingsSet.
#include <algorithm>

#include "base/arithmetic.h"
#include "hal/cpu.h"
#include "hal/registers.h"
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_bus.h"
#include "q6isp/drivers/SENSOR/IMX403/CImageSensorIMX403.h"
#include "q6isp/drivers/SENSOR/IMX403/wire/imx403.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

// Turns rate, level and stream requests into register writes on the sensor's side of the link.
// MipiFreqConfigSet leaves its result in linkIndex, linkFrequencyOverride and the two transmitter
// bytes, which QueueLinkUpdate here and WriteLinkSettings in the mode code both read, so the two
// writers must agree on what those fields mean. SensorHsOutputLevelSet stores a level that
// SetHSOutputReg later writes during mode initialisation and training. The two StreamingStart
// forms and StreamingStop maintain `streaming`, the flag that decides whether a rate request is
// sent or just kept.
constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX403/imx403_link";
constexpr uint32_t kLaneStatusAddress = 0x00202;  ///< DPCD LANE0_1_STATUS and the next five.
constexpr uint8_t kLaneStatusBytes = 6;
// In DPCD terms these are lane 0's clock recovery, channel equalisation and symbol lock bits;
// training counts as done when all three are set. Lane 1's bits, in the high nibble, are masked
// off before the comparison.
constexpr uint8_t kLaneTrained = 0x7;
constexpr int kTrainingPolls = 1001;
// Separates mistyped indices from raw codes: with the six-entry array current, index 6 is refused
// instead of being programmed as a rate.
constexpr uint32_t kRawCodeFloor = 4096;
// 64 bits wide because the products need it: code 37550 stands for 7,510,000,000 Hz.
constexpr uint64_t kHzPerLpdpUnit = 200'000;
constexpr uint64_t kHzPerMipiUnit = 100'000;
constexpr uint16_t kHsMinMv = 200, kHsMaxMv = 450, kHsStepMv = 25;
constexpr uint16_t kPolaritySwap = 0x05D4;
constexpr uint8_t kHsTail = 0x02;  ///< 0x051A and 0x051B after every level.
/// The link's power-management word, read through the ISP window when streaming starts.
constexpr uint64_t kAlpmWord = 0x2'2BC2'0458;

const sChannelConnectivity* Board(unsigned long channel) {
  return CSystemConfigurator::instance != nullptr
             ? CSystemConfigurator::instance->ConnectivitiesGet(channel)
             : nullptr;
}

}  // namespace

// Returns 0 for a negative index or one past the array, so the frequency getters report 0 Hz for
// it. A selection beyond the arrays falls back to array 0 and cannot index outside `codes`.
uint16_t CImageSensorIMX403::AgileCode(long index) const {
  const unsigned array = agile.selected < imx403::kArrays ? agile.selected : 0;
  if (index < 0 || index >= agileArrays.lengths[array]) return 0;
  return agileArrays.codes[array][index];
}

uint32_t CImageSensorIMX403::QueueLinkUpdate() {
  // An override of 0 means there is no rate to send, as after the −1 request; the sensor's rate
  // word is then left alone and just the transmitter bytes change.
  if (linkFrequencyOverride != 0) {
    (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequency,
                             static_cast<uint16_t>(linkFrequencyOverride));
  }
  (void)OneWordUpdateQueue(imx343::reg::kLpdpFrequencyUpdate,
                           static_cast<uint16_t>(lpdpTransmitter525 << 8 | lpdpTransmitter525));
  (void)OneByteUpdateQueue(imx343::reg::kLpdpTransmitter550, lpdpTransmitter550);
  return SendNow();
}

// Takes an index into the current array, −1 to switch link-rate updates off, or a raw code. The
// 16-bit cast makes a raw code above 32767 negative: 37550 becomes −27986, matches neither of the
// first two cases and is recovered from `argument` in the last one. Returns 1, with no field
// changed, for a number that fits none of them.
uint32_t CImageSensorIMX403::MipiFreqConfigSet(unsigned long argument) {
  const auto index = static_cast<int16_t>(argument);
  // A repeated index is skipped only if the array is also unchanged, because the same index names
  // another rate in the other array.
  if (index == linkIndex && agile.selected == previousAgile) return 0;
  uint32_t code = 0;
  if (index >= 0 && index < arrayLength) {
    lpdpTransmitter550 = 1;
    code = AgileCode(index);
  } else if (index == -1) {
    linkIndex = -1;
    lpdpTransmitter550 = 0;
    linkFrequencyOverride = 0;
    // Set to 1 here as for a normal rate; it is the zero in lpdpTransmitter550 that marks the
    // disabled state and makes WriteLinkSettings leave out the rate code.
    lpdpTransmitter525 = 1;
    CLogger::Print("%s: DEBUG Override: ALPM disable\n", "MipiFreqConfigSet");
    return streaming != 0 ? QueueLinkUpdate() : 0;
  } else {
    // Any other number is a raw link-rate code, but not one at or below the floor.
    if ((argument & 0xFFFF) <= kRawCodeFloor) return 1;
    code = static_cast<uint32_t>(argument & 0xFFFF);
    lpdpTransmitter550 = 1;
  }
  linkIndex = index;
  linkFrequencyOverride = code;
  lpdpTransmitter525 = 1;
  CLogger::Print("%s: DEBUG Override: frequency (Hz): %llu\n", "MipiFreqConfigSet",
                 static_cast<unsigned long long>(code * kHzPerLpdpUnit));
  return streaming != 0 ? QueueLinkUpdate() : 0;
}

// Selects an array and moves the link to that array's first code, which also ends a −1 or raw-code
// override. Selecting the current array again keeps the override. The list and count arguments are
// ignored, since the codes come from agileArrays.
uint32_t CImageSensorIMX403::CurrAgileFreqArraySet(unsigned long array, unsigned int*,
                                                   unsigned int) {
  if (array >= AgileFreqCountGet()) return 1;
  if (array != agile.selected) {
    // Has to be recorded before the request for index 0 below: the two selections then differ, so
    // MipiFreqConfigSet does not return early when linkIndex is already 0.
    previousAgile = agile.selected;
    agile.selected = static_cast<uint16_t>(array);
    (void)MipiFreqConfigSet(0);
  }
  arrayLength = agileArrays.lengths[array];
  return 0;
}

// Half the LPDP figure for the same code, returned in 32 bits. Code 39240 gives 3,924,000,000 Hz
// and fits; a table code above 42949 would not.
uint32_t CImageSensorIMX403::MipiFreqGet(unsigned long index) {
  // A number past the current array has no frequency.
  return static_cast<uint32_t>(AgileCode(index < arrayLength ? static_cast<long>(index) : -1) *
                               kHzPerMipiUnit);
}

uint64_t CImageSensorIMX403::LpdpFreqGet(unsigned long index) {
  return AgileCode(index < arrayLength ? static_cast<long>(index) : -1) * kHzPerLpdpUnit;
}

uint32_t CImageSensorIMX403::PixFreqGet(unsigned long) { return 2 * Mode().pixelClock; }

// Writes polarity, link setting and output level, sends the link list, and then polls the receiver
// through the AUX channel. The result is 0 whether or not training succeeds; the outcome appears
// in the log alone.
uint32_t CImageSensorIMX403::FullLinkTraining() {
  const uint32_t setting = Mode().modeFlags;
  // Settings 0 to 3 map to 0x81 to 0x84, since the subtraction wraps and the cast keeps the low
  // byte; a larger setting gives 0x80.
  const auto linkByte = static_cast<uint8_t>(setting > 3 ? 0x80 : setting - 127);
  const sChannelConnectivity* board = Board(0);
  // Both 0 and −1 stand for a board without a polarity entry, and the register then keeps its
  // value.
  if (board != nullptr && board->linkWord != 0 && board->linkWord != -1) {
    // The IMX503 logs the line without printing it.
    const auto line = logClockLine ? &CLogger::Print : &CLogger::Log;
    line("%s: Swap Pol: 0x%x,  Line: %d\n", "FullLinkTraining",
         static_cast<unsigned>(board->linkWord), __LINE__);
    (void)RegOneByteUpdate(kPolaritySwap, static_cast<uint8_t>(board->linkWord));
  }
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkSetting, linkByte);
  SetHSOutputReg(sensorHsOutputVoltage);
  sendInit(lpdpLinkCount, lpdpLinkList);
  KS_delay(0, 2);
  uint8_t status[kLaneStatusBytes] = {};
  bool trained = false;
  // The limit is a number of polls, not a time. A failed AUX read is logged and uses up one poll,
  // without ending the loop.
  for (int poll = 0; poll < kTrainingPolls && !trained; ++poll) {
    if (LPDPAuxRead(kLaneStatusAddress, kLaneStatusBytes, status) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", kLaneStatusAddress);
    }
    trained = (status[0] & 0x0F) == kLaneTrained;
    if (!trained) hal::relax();
  }
  if (!trained) {
    VRN_ERROR("LPDP full link training had failed: 0x%02x\n", unsigned{status[0]});
    return 0;
  }
  uint8_t result[4] = {};
  (void)imx343::bus::Read(busController, address, imx343::reg::kTrainingResult, result, 4);
  // Success needs the letter 'M' in the first byte and zeros in the last two. The buffer starts
  // zeroed, so a read that fills nothing is logged as an error.
  const char* format = result[0] == 'M' && result[2] == 0 && result[3] == 0
                           ? "LPDP full link training passed!: 0x%02x%02x  0x%02X\n"
                           : "LPDP full link training error: 0x%02x%02x  0x%02X\n";
  CLogger::Print(format, unsigned{result[2]}, unsigned{result[3]}, unsigned{result[0]});
  return 0;
}

void CImageSensorIMX403::SetHSOutputReg(uint16_t mV) {
  if (mV >= kHsMinMv && mV <= kHsMaxMv) {
    // Steps of 25 mV counted from 100 mV: 200 mV gives 4, 300 mV gives 8 and 450 mV gives 14. A
    // value between steps is rounded down.
    const auto code = static_cast<uint8_t>((mV - 100) / kHsStepMv);
    for (uint16_t lane = 0; lane < 2; ++lane) {
      (void)busController->Write(address,
                                 static_cast<unsigned short>(imx343::reg::kHsOutputLevel + lane),
                                 static_cast<unsigned char>(code), kTimeout);
    }
    CLogger::Print("HsOutputVoltage (indv) IMX%x: %d mV: reg: 0x%02x%02x\n", IDGet(), int{mV},
                   unsigned{code}, unsigned{code});
  } else {
    CLogger::Print("HsOutputVoltage Illegal voltage IMX%x:sensorHsOutputVoltage: %d mV\n", IDGet(),
                   int{mV});
  }
  (void)RegOneByteUpdate(imx343::reg::kHsOutputLevel + 2, kHsTail);
  (void)RegOneByteUpdate(imx343::reg::kHsOutputLevel + 3, kHsTail);
}

// Stores the level without touching the sensor; it takes effect at the next InitSettingsSet or
// FullLinkTraining. Unlike SetHSOutputReg it insists on a multiple of 25 mV. 0xFFFF asks for the
// board's level, and without board data the stored one stays.
uint32_t CImageSensorIMX403::SensorHsOutputLevelSet(unsigned short mV) {
  if (mV >= kHsMinMv && mV <= kHsMaxMv && mV % kHsStepMv == 0) {
    sensorHsOutputVoltage = mV;
    return 0;
  }
  if (mV == 0xFFFF) {
    if (const sChannelConnectivity* board = Board(0)) {
      sensorHsOutputVoltage = static_cast<uint16_t>(board->hsLevel);
    }
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n",
                   int{sensorHsOutputVoltage});
    return 0;
  }
  CLogger::Print("%s ERROR: LPDP Illegal Set Output Level: %d mV\n", NameGet(), int{mV});
  return 1;
}

// Streaming.

uint32_t CImageSensorIMX403::StreamingStart() {
  const hal::Window alpm{hal::Address(kAlpmWord)};
  CLogger::Print("%s: ALPM 0x22bc20458: 0x%x\n", "StreamingStart", alpm.read32(0));
  ForgetGainCodes();
  // A slave gets neither the stream-control write nor the flag from this form; the form with
  // exposure and gain makes no such distinction.
  if (syncMode != kSyncSlave) {
    (void)RegOneByteUpdate(imx343::reg::kStreamControl, 0x01);
    streaming = 1;
  }
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipState != 0) {
    UpdateSifrQuietTime();
  }
  return 0;
}

// Programs exposure, frame length and gain before the stream-control write, so that the sensor has
// them when it begins to stream. The gain is cut to 16 bits and placed in channel 0, the others
// being zero.
uint32_t CImageSensorIMX403::StreamingStart(unsigned int exposure, unsigned int frameLines,
                                            unsigned int gain) {
  CLogger::Print(IDGet() == imx403::kChipId ? "IMX403: %s: exp: 0x%x\n" : "IMX503: %s: exp: 0x%x\n",
                 "StreamingStart", exposure);
  (void)ExposureWithTotalVUpdate(exposure, frameLines);
  ForgetGainCodes();
  uBTColorEntry16 gains{};
  gains.channel[0] = static_cast<uint16_t>(gain);
  (void)AnalogGainUpdate(gains);
  (void)RegOneByteUpdate(imx343::reg::kStreamControl, 0x01);
  streaming = 1;
  if (IsSifrOnGet(static_cast<unsigned long>(currentConfig)) != 0 && sifrSkipState != 0) {
    UpdateSifrQuietTime();
  }
  return 0;
}

// Stops the stream first and takes the link down after it.
uint32_t CImageSensorIMX403::StreamingStop() {
  (void)RegOneByteUpdate(imx343::reg::kStreamControl, 0x00);
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkStart, 0x00);
  (void)RegOneByteUpdate(imx343::reg::kLpdpEnable, 0x00);
  streaming = 0;
  return 0;
}

// Converts µs to lines with the current mode's line time, so it has to be called again after a
// mode change. At 10 µs a line, a delay of 100 µs is 10 lines, and a width of 10 µs is raised from
// 1 line to the minimum of 2.
void CImageSensorIMX403::FlashOutPulseConfig(float delay, float width) {
  // Without a mode there is no line time to convert with: nothing is written.
  if (!(lineTime > 0.0F)) return;
  const uint32_t widthLines = std::max(base::SaturateCast<uint32_t>(width / lineTime), 2U);
  const uint32_t delayLines = base::SaturateCast<uint32_t>(delay / lineTime);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeHighPeriod1Line, 0x00);
  (void)TripleBytesUpdateQueue(imx403::reg::kFlashPulseWidth, widthLines);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeDelayEnable, 0x01);
  // A delay as long as the frame is reported but still queued, limited to 21 bits.
  if (delayLines >= totalV) {
    VRN_ERROR("%s: Delay time too long %d > %d", NameGet(), static_cast<int>(delayLines),
              static_cast<int>(totalV));
  }
  (void)OneByteUpdateQueue(imx343::reg::kStrobeArm, 0x01);
  (void)OneByteUpdateQueue(imx343::reg::kStrobeControl, 0x01);
  (void)TripleBytesUpdateQueue(imx403::reg::kFlashDelay, delayLines & 0x1F'FFFF);
  (void)SendNow();
}
