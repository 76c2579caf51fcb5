// The IMX405's LPDP link: full link training, the auxiliary-channel bridge, the agile link rate
// and the link's output level.
#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/SENSOR/IMX405/CImageSensorIMX405.h"
#include "q6isp/drivers/SENSOR/IMX405/imx405_modes.h"
#include "q6isp/drivers/SENSOR/IMX405/wire/imx405.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

namespace reg = imx405::reg;

constexpr uint32_t kTrainingReads = 12;
constexpr uint32_t kReadyPolls = 52;
constexpr uint8_t kLanesDone = 0x77;
constexpr uint32_t kLaneStatus = 0x00202;
// Twice kMipiHzPerCode, so one code reads as two frequencies: 31050 is 6.21 GHz from LpdpFreqGet
// and 3.105 GHz from MipiFreqGet.
constexpr uint32_t kHzPerCode = 200'000;
constexpr uint32_t kMipiHzPerCode = 100'000;
constexpr unsigned long kRawCodeFloor = 4097;
constexpr uint16_t kLevels[] = {200, 225, 250, 275, 300, 325, 350, 375, 400, 425, 450};

}  // namespace

// Writes the link registers in sequence, polls the lane status through LPDPAuxRead, then reads
// back a result register. The failed and the finished run both return 0, so the log is what tells
// them apart.
uint32_t CImageSensorIMX405::FullLinkTraining() {
  (void)regs.Write8(reg::kLinkMode, 0x82);
  (void)regs.Write8(reg::kStandby, 0);
  if (chip.laneSetup != 0) (void)regs.Write8(reg::kLinkLaneSetup, chip.laneSetup);
  (void)regs.Write8(reg::kLinkScrambler, 0);
  (void)regs.Write8(reg::kLinkClock, 0x11);
  (void)regs.Write8(reg::kLinkLanes, 1);
  (void)regs.Write8(reg::kLinkEnable, 1);
  (void)regs.Write8(reg::kLinkOutput, 1);
  KS_delay(0, 20);
  // Zeroed so that a read which fails before delivering data cannot look like kLanesDone.
  uint8_t lanes[6] = {};
  for (uint32_t read = 0; read < kTrainingReads; ++read) {
    if (LPDPAuxRead(kLaneStatus, 6, lanes) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", unsigned{kLaneStatus});
    }
    // The whole byte must match: 0x07 or 0x70 keeps the loop polling, up to 12 reads in total.
    if (lanes[0] == kLanesDone) break;
  }
  if (lanes[0] != kLanesDone) {
    if (DbgLevelGet() >= 10) {
      CLogger::Error("ERR: ", kLogSource, __LINE__, "LPDP full link training had failed: 0x%02x\n",
                     unsigned{lanes[0]});
    }
    return 0;
  }
  uint8_t result[4] = {};
  (void)regs.Read(reg::kLinkResult, result, 4);
  // A pass needs 0x4D in byte 0 and zeros in bytes 2 and 3; byte 1 takes no part. The buffer
  // starts at zero, so a result that was not read cannot pass.
  if (result[2] == 0 && result[3] == 0 && result[0] == 0x4D) {
    CLogger::Print("LPDP full link training passed!: 0x%02x%02x  0x%02X\n", 0U, 0U, 0x4DU);
  } else {
    CLogger::Print("LPDP full link training error: 0x%02x%02x  0x%02X\n", unsigned{result[2]},
                   unsigned{result[3]}, unsigned{result[0]});
  }
  return 0;
}

// Runs one read through the sensor's auxiliary-channel registers: a 20-bit address in three bytes,
// high part first, then a command holding the start flag and the length less one. Address 0x00202
// with 6 bytes goes out as 0x00, 0x02, 0x02 and a length field of 5. Returns 0 on success and -1
// on failure, and on failure data is left as the caller set it unless the acknowledge had already
// come.
int CImageSensorIMX405::LPDPAuxRead(uint32_t address, uint8_t length, uint8_t* data) {
  // 1 to 15 bytes: a longer read would report success without its data.
  if (length == 0 || length > imx405::aux::kMaxBytes || data == nullptr) return -1;
  if (regs.Read8(imx405::aux::kReady) == 0) {
    if (DbgLevelGet() >= 10) {
      CLogger::Error("ERR: ", kLogSource, __LINE__,
                     "LPDP:AUX channel is not ready for aux read! \n");
    }
    return -1;
  }
  (void)regs.Write8(imx405::aux::kAddress, static_cast<uint8_t>((address >> 16) & 0x0F));
  (void)regs.Write8(imx405::aux::kAddress + 1, static_cast<uint8_t>(address >> 8));
  (void)regs.Write8(imx405::aux::kAddress + 2, static_cast<uint8_t>(address));
  (void)regs.Write8(imx405::aux::kCommand,
                    static_cast<uint8_t>(imx405::aux::kStart | ((length - 1) & 0x0F)));
  bool ready = false;
  for (uint32_t poll = 0; poll < kReadyPolls && !ready; ++poll) {
    ready = regs.Read8(imx405::aux::kReady) != 0;
    KS_delay(0, 1);
  }
  // Running out of polls does not end the read by itself; the status byte below decides whether
  // the data is fetched.
  if (!ready && DbgLevelGet() >= 10) {
    CLogger::Error("ERR: ", kLogSource, __LINE__, "LPDP:AUX ready status stuck! \n");
  }
  uint8_t status[3] = {};
  (void)regs.Read(imx405::aux::kStatus, status, 3);
  if (status[0] != imx405::aux::kAcknowledged) {
    CLogger::Print(
        "::LPDPAuxRead2: 0x%05x failed,  status (0x6184-0x6186) --- 0x%02x, 0x%02x, 0x%02x.\n",
        static_cast<unsigned>(address), unsigned{status[0]}, unsigned{status[1]},
        unsigned{status[2]});
    return -1;
  }
  (void)regs.Read(imx405::aux::kData, data, length);
  return 0;
}

// Agile link rate.

uint32_t CImageSensorIMX405::MipiFreqConfigSet(unsigned long value) {
  // An index below agile.count picks a table rate and drops any raw override. This test comes
  // first, so small values are taken as indices before the 0xFFFF and raw-code cases are tried.
  if (value < static_cast<unsigned long>(agile.count)) {
    agileEnable = 1;
    if (value != agile.selected && streaming != 0) {
      (void)regs.Queue(reg::kLinkRate, chip.linkRates[value], 2);
      (void)regs.Queue(reg::kLinkUpdate, 1, 1);
    }
    agile.selected = static_cast<uint16_t>(value);
    overrideCode = 0;
  } else if ((value & 0xFFFF) == 0xFFFF) {
    agileEnable = 0;
    overrideCode = 0;
  } else {
    // Values from agile.count up to 4096 are neither an index nor a raw code and are refused.
    if (value < kRawCodeFloor) return 1;
    CLogger::Print("%s: DEBUG Override: frequency (Hz): %lld\n", "MipiFreqConfigSet",
                   static_cast<long long>(value) * kHzPerCode);
    agileEnable = 1;
    const auto code = static_cast<uint32_t>(value);
    if (streaming != 0) {
      const bool fromOverride = overrideCode != 0;
      // The step is measured from the rate last chosen: the override if there is one, otherwise
      // the selected table entry. The modulo keeps the index inside the five-entry table.
      const uint32_t reference =
          fromOverride ? overrideCode : chip.linkRates[agile.selected % kAgileRates];
      const uint64_t difference = code > reference ? code - reference : reference - code;
      // While streaming, a raw code may move the rate by at most 5 percent. From 31050 the largest
      // step is 1552, so 29498 to 32602 pass and 32603 is refused.
      if (difference * 100 > uint64_t{reference} * 5) return 1;
      CLogger::Print(
          fromOverride ? "ALPDP updated to %lld, reg= 0x%x\n" : "ALPDP update to %lld, reg= 0x%x\n",
          static_cast<long long>(code) * kHzPerCode, code);
      (void)regs.Queue(reg::kLinkRate, code, 2);
      (void)regs.Queue(reg::kLinkUpdate, 1, 1);
    }
    overrideCode = code;
  }
  // Without a stream the choice is kept in the members and no register is queued.
  if (streaming == 0) return 0;
  (void)regs.Queue(reg::kAgileEnable, agileEnable, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
  return 0;
}

uint32_t CImageSensorIMX405::MipiFreqGet(unsigned long index) {
  // An override hides the table whatever the index. The result has 32 bits, enough for 31050 x 100
  // kHz = 3,105,000,000.
  if (overrideCode != 0) return overrideCode * kMipiHzPerCode;
  return index < kAgileRates ? chip.linkRates[index] * kMipiHzPerCode : 0;
}

uint64_t CImageSensorIMX405::LpdpFreqGet(unsigned long index) {
  // Widened before multiplying, because 31050 x 200 kHz = 6,210,000,000 does not fit in 32 bits.
  if (overrideCode != 0) return uint64_t{overrideCode} * kHzPerCode;
  return index < kAgileRates ? uint64_t{chip.linkRates[index]} * kHzPerCode : 0;
}

uint32_t CImageSensorIMX405::PixFreqGet(unsigned long) {
  const sCImageSensorConfig* row = CurrentConfig();
  return row != nullptr ? row->pixelClock : 0;
}

// Output level.

void CImageSensorIMX405::SetHSOutputReg(int millivolts) {
  if (millivolts >= 200 && millivolts <= 450) {
    // Steps of 25 mV counted from 100 mV: 200 gives 4 and 450 gives 14. A value between steps
    // rounds down, so 210 also gives 4.
    const auto code = static_cast<uint8_t>((millivolts - 100) / 25);
    (void)regs.Write8(reg::kHsOutputVoltage, code);
    CLogger::Print("HsOutputVoltage (indv) IMX%x: %d mV: reg: 0x%02x\n", chip.number, millivolts,
                   unsigned{code});
    return;
  }
  CLogger::Print("HsOutputVoltage Illegal voltage IMX%x:sensorHsOutputVoltage: %d mV\n",
                 chip.number, millivolts);
}

// Tries three sources in order: a fixed 275 mV for one module variant, the configured connectivity
// of this device, then the level already held. It reads nvm[2], so the module memory has to be
// loaded first.
uint16_t CImageSensorIMX405::DefaultOutputLevel() const {
  if (chip.number == imx405::kChipNumber && nvm[2] == 12) return 275;
  if (CSystemConfigurator::instance == nullptr) return hsLevel;
  const sChannelConnectivity* link =
      CSystemConfigurator::instance->ConnectivitiesGet(powerDeviceId);
  return link != nullptr ? static_cast<uint16_t>(link->hsLevel) : hsLevel;
}

uint32_t CImageSensorIMX405::SensorHsOutputLevelSet(unsigned short millivolts) {
  // Just the eleven 25 mV steps are accepted, and the level is stored here without a register
  // write.
  for (const uint16_t level : kLevels) {
    if (level == millivolts) {
      hsLevel = millivolts;
      return 0;
    }
  }
  if (millivolts == 0xFFFF) {
    hsLevel = DefaultOutputLevel();
    CLogger::Print("LPDP output level == 0xFFFF: using default: %d mV.\n", int{hsLevel});
    return 0;
  }
  CLogger::Print("ERROR: LPDP Illegal Set Output Level: %d mV\n", int{millivolts});
  return 1;
}
