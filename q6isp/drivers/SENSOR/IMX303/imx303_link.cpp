// The IMX303's LPDP link: the auxiliary-channel bridge, full link training (two streams in
// mode 4), the agile link rate while streaming, and the receiver channel assignment.
#include <algorithm>
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_tables.h"
#include "q6isp/drivers/SENSOR/IMX303/wire/imx303.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

/// Reads of a ready flag before it counts as stuck.
constexpr uint32_t kReadyPolls = 1001;
constexpr uint32_t kTrainingReads = 102;
constexpr uint8_t kLanesDone = 0x77;  ///< Clock recovery, equalisation, symbol lock on lanes 0-1.
constexpr uint32_t kLaneStatus = 0x00202;
// Hertz for one code on the link; the MIPI figure below is half of it, so code 10000 reads as 2
// GHz here and 1 GHz there.
constexpr uint32_t kHzPerCode = 200'000;
constexpr uint32_t kMipiHzPerCode = 100'000;
constexpr unsigned long kRawCodeFloor = 4096;
constexpr double kLineCountCapUs = 100.0;

// The low four bits hold the length less one, so 1 byte codes as 0 and 15 bytes as 14.
uint8_t AuxCommand(uint8_t kind, uint8_t length) {
  return static_cast<uint8_t>(kind | ((length - 1) & 0x0F));
}

}  // namespace

// Auxiliary channel.

int CImageSensorIMX303::LPDPAuxWrite(uint32_t dpcdAddress, uint8_t length, const uint8_t* data) {
  // A transfer moves 1 to 15 bytes: a longer one would carry no data.
  if (length == 0 || length >= imx303::aux::kMaxBytes || data == nullptr) return -1;
  if (regs.Read8(imx303::aux::kReady) == 0) {
    CLogger::Print("LPDP:AUX channel is not ready for aux write! \n");
    return -1;
  }
  // The 20-bit address goes out high byte first: 0x00202 becomes 00 02 02. Address, command and
  // data are all written before the command is repeated with the start flag, so the transfer
  // begins with its data in place.
  const uint8_t address[3] = {static_cast<uint8_t>((dpcdAddress >> 16) & 0x0F),
                              static_cast<uint8_t>(dpcdAddress >> 8),
                              static_cast<uint8_t>(dpcdAddress)};
  (void)regs.WriteBytes(imx303::aux::kAddress, address, 3);
  (void)regs.Write8(imx303::aux::kCommand, AuxCommand(imx303::aux::kWrite, length));
  (void)regs.WriteBytes(imx303::aux::kData, data, length);
  (void)regs.Write8(imx303::aux::kCommand,
                    AuxCommand(imx303::aux::kStart | imx303::aux::kWrite, length));
  // A stuck flag is logged but does not end the call: the status bytes read next decide the
  // result.
  uint32_t polls = 0;
  while (polls < kReadyPolls && regs.Read8(imx303::aux::kReady) == 0) ++polls;
  if (polls == kReadyPolls) CLogger::Print("LPDP:AUX ready status stuck! \n");
  uint8_t status[3] = {};
  (void)regs.Read(imx303::aux::kStatus, status, 3);
  if (status[0] == imx303::aux::kAcknowledged) return 0;
  CLogger::Print(
      "CImageSensorIMX303::LPDPAuxWrite: AUX read starting at dpcd address 0x%05x failed,  status "
      "(0x6184-0x6186) --- 0x%02x, 0x%02x, 0x%02x.\n",
      static_cast<unsigned>(dpcdAddress), unsigned{status[0]}, unsigned{status[1]},
      unsigned{status[2]});
  return -1;
}

// A read needs one command write, as there is no data to place first. The caller's buffer is
// filled after the acknowledge, so on -1 it is unchanged.
int CImageSensorIMX303::LPDPAuxRead(uint32_t dpcdAddress, uint8_t length, uint8_t* data) {
  if (length == 0 || length >= imx303::aux::kMaxBytes || data == nullptr) return -1;
  if (regs.Read8(imx303::aux::kReady) == 0) {
    CLogger::Print("LPDP:AUX channel is not ready for aux read! \n");
    return -1;
  }
  const uint8_t address[3] = {static_cast<uint8_t>((dpcdAddress >> 16) & 0x0F),
                              static_cast<uint8_t>(dpcdAddress >> 8),
                              static_cast<uint8_t>(dpcdAddress)};
  (void)regs.WriteBytes(imx303::aux::kAddress, address, 3);
  (void)regs.Write8(imx303::aux::kCommand, AuxCommand(imx303::aux::kStart, length));
  uint32_t polls = 0;
  while (polls < kReadyPolls && regs.Read8(imx303::aux::kReady) == 0) ++polls;
  if (polls == kReadyPolls) CLogger::Print("LPDP:AUX ready status stuck! \n");
  uint8_t status[3] = {};
  (void)regs.Read(imx303::aux::kStatus, status, 3);
  if (status[0] != imx303::aux::kAcknowledged) {
    CLogger::Print(
        "::LPDPAuxRead2: 0x%05x failed,  status (0x6184-0x6186) --- 0x%02x, 0x%02x, 0x%02x.\n",
        static_cast<unsigned>(dpcdAddress), unsigned{status[0]}, unsigned{status[1]},
        unsigned{status[2]});
    return -1;
  }
  (void)regs.Read(imx303::aux::kData, data, length);
  return 0;
}

// Link training.

uint32_t CImageSensorIMX303::FullLinkTraining() {
  // Mode 4 carries two streams, so their time slots are handed out before the link is enabled.
  if (currentConfig == 4) {
    (void)regs.Write8(imx303::reg::kMultiStream, 1);
    uint32_t polls = 0;
    while (polls < kReadyPolls && regs.Read8(imx303::aux::kReady) == 0) ++polls;
    if (polls == kReadyPolls) CLogger::Print("LPDP:AUX ready status stuck! \n");
    // Stream id, first slot and slot count, as in DisplayPort's payload table: stream 1 takes
    // slots 1 to 58 and stream 2 slots 59 to 63, with no overlap. The replies come from 0x2C0 plus
    // the first slot, 0x2C1 and 0x2FB.
    const uint8_t payload1[3] = {1, 1, 58};
    const uint8_t payload2[3] = {2, 59, 5};
    const uint8_t one = 1;
    uint8_t reply[4] = {};
    (void)LPDPAuxWrite(0x1C0, 3, payload1);
    (void)LPDPAuxWrite(0x2C0, 1, &one);
    (void)LPDPAuxRead(0x2C1, 4, reply);
    (void)LPDPAuxWrite(0x1C0, 3, payload2);
    (void)LPDPAuxWrite(0x2C0, 1, &one);
    (void)LPDPAuxRead(0x2FB, 4, reply);
    (void)LPDPAuxWrite(0x111, 1, &one);
    (void)regs.Write8(0x0111, 1);
    (void)regs.Write8(0x0540, 1);
    (void)regs.Write8(0x0580, 2);
    (void)regs.Write8(0x0598, 3);
    if (IsEs1()) (void)regs.Write8(0x05AF, 11);
    (void)regs.Write8(imx303::reg::kLinkMode, 2);
  } else {
    (void)regs.Write8(imx303::reg::kLinkMode, 0x82);
  }
  (void)regs.Write8(imx303::reg::kStandby, 0);
  (void)regs.Write8(imx303::reg::kLinkScrambler, 0);
  (void)regs.Write8(imx303::reg::kLinkClock, 0x11);
  (void)regs.Write8(imx303::reg::kLinkLanes, 1);
  (void)regs.Write8(imx303::reg::kLinkEnable, 1);
  (void)regs.Write8(imx303::reg::kLinkOutput, 1);
  KS_delay(0, 2);
  // Starting from zero keeps a link whose reads all fail from passing for a trained one.
  uint8_t lanes[6] = {};
  for (uint32_t read = 0; read < kTrainingReads; ++read) {
    if (LPDPAuxRead(kLaneStatus, 6, lanes) != 0) {
      CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", unsigned{kLaneStatus});
    }
    // Each nibble covers one lane: 0x73 would mean lane 1 has all three bits and lane 0 still
    // lacks symbol lock.
    if (lanes[0] == kLanesDone) break;
  }
  if (lanes[0] != kLanesDone) {
    CLogger::Print("LPDP full link training had failed: 0x%02x\n", unsigned{lanes[0]});
    return 0;
  }
  uint8_t result[4] = {};
  (void)regs.Read(imx303::reg::kLinkResult, result, 4);
  // The outcome shows in the log alone; the return value is 0 for a trained and an untrained link.
  if (result[2] == 2 && result[3] == 0 && result[0] == 0x4D) {
    CLogger::Print("LPDP full link training passed!: 0x%02x%02x  0x%02X\n", 2U, 0U, 0x4DU);
  } else {
    CLogger::Print("LPDP full link training error: 0x%02x%02x  0x%02X\n", unsigned{result[2]},
                   unsigned{result[3]}, unsigned{result[0]});
  }
  return 0;
}

// Agile link rate.

uint32_t CImageSensorIMX303::AgileCode() const {
  // An override wins over the table choice. The modulo keeps the lookup inside the table.
  return overrideCode != 0 ? overrideCode : _IMX303_ALPDP_Freq[agile.selected % kAgileRates];
}

uint64_t CImageSensorIMX303::LpdpFreqGet(unsigned long index) {
  // The 64-bit product matters: code 21475 already passes 32 bits at 4.295 GHz.
  if (overrideCode != 0) return uint64_t{overrideCode} * kHzPerCode;
  return index < kAgileRates ? uint64_t{_IMX303_ALPDP_Freq[index]} * kHzPerCode : 0;
}

uint32_t CImageSensorIMX303::MipiFreqGet(unsigned long index) {
  if (overrideCode != 0) return overrideCode * kMipiHzPerCode;
  return index < kAgileRates ? _IMX303_ALPDP_Freq[index] * kMipiHzPerCode : 0;
}

uint32_t CImageSensorIMX303::PixFreqGet(unsigned long) {
  const sCImageSensorConfig* row = CurrentConfig();
  return row != nullptr ? row->pixelClock : 0;
}

bool CImageSensorIMX303::AgileLineCount(uint32_t code) {
  // Neither a zero code nor a zero line time gives a count: the stored one stays.
  if (code == 0 || !(lineTime > 0.0F)) return false;
  // Code 10000 gives 160 + 62 = 222, capped to 100; code 50000 gives 32 + 62 = 94.
  const double t =
      std::min(std::floor(32000.0 / (2.0 * code / 10000.0) / 100.0 + 62.0), kLineCountCapUs);
  // Rounds up to an even number of lines: 100 with a line time of 8 is 12.5 lines, so 6.25 pairs
  // become 7 and the count 14. The result must also fit one byte.
  const double count = 2.0 * std::ceil(t / lineTime / 2.0);
  agileRegs.lineCount = base::SaturateCast<uint8_t>(count);
  return true;
}

// The argument has two meanings: below agile.count it is a table index, above kRawCodeFloor a raw
// rate code for OverrideChange, and between them it is refused with 1.
uint32_t CImageSensorIMX303::MipiFreqConfigSet(unsigned long index) {
  if (index < static_cast<unsigned long>(agile.count)) {
    if (index == agile.selected) return 0;
    if (!IsEs1()) {
      if (streaming != 0) {
        (void)regs.Queue(imx303::reg::kLinkRate, _IMX303_ALPDP_Freq[index], 2);
        (void)regs.Queue(imx303::reg::kLinkUpdate, 1, 1);
      }
    } else {
      const sCImageSensorConfig* row = CurrentConfig();
      if (row != nullptr) lineTime = LineTimeOf(*row);
      // Without a line time there is no line count: the change is refused.
      if (!AgileLineCount(_IMX303_ALPDP_Freq[index])) return 1;
      agileRegs.control = streaming != 0 ? 0x0212 : 0x0200;
      // While streaming, the change needs two later calls of SensorAgileMipiTrigger, one for the
      // rate and one to finish.
      if (streaming != 0) agileCountdown = 2;
    }
    // Reached once the change can no longer be refused, so a refusal leaves the previous choice in
    // force.
    agile.selected = static_cast<uint16_t>(index);
    overrideCode = 0;
    return 0;
  }
  if (index <= kRawCodeFloor) return 1;
  return OverrideChange(index);
}

uint32_t CImageSensorIMX303::OverrideChange(unsigned long code) {
  CLogger::Print("%s: DEBUG Override: frequency (Hz): %lld\n", "MipiFreqConfigSet",
                 static_cast<long long>(code) * kHzPerCode);
  const auto rate = static_cast<uint32_t>(code);
  if (IsEs1()) {
    // ES1 has no 5% limit but needs a line count, for which the line time already stored is used.
    if (!AgileLineCount(rate)) return 1;
    overrideCode = rate;
    agileRegs.control = streaming != 0 ? 0x0202 : 0x0200;
    if (streaming != 0) agileCountdown = 2;
    return 0;
  }
  if (streaming == 0) return 0;
  const bool fromOverride = overrideCode != 0;
  const uint32_t reference = AgileCode();
  const uint64_t difference = rate > reference ? rate - reference : reference - rate;
  // Integer arithmetic makes the limit exact: from 10000, 10500 passes and 10501 is refused. The
  // reference is the rate in force, so several small steps can move further than one.
  if (difference * 100 > uint64_t{reference} * 5) {
    CLogger::Print(fromOverride ? "New ALPDP change > 5%%, aborting change.\n"
                                : "ALPDP change > 5%%, aborting change.\n");
    return 1;
  }
  CLogger::Print(
      fromOverride ? "ALPDP updated to %lld, reg= 0x%x\n" : "ALPDP update to %lld, reg= 0x%x\n",
      static_cast<long long>(rate) * kHzPerCode, static_cast<unsigned>(rate));
  (void)regs.Queue(imx303::reg::kLinkRate, rate, 2);
  (void)regs.Queue(imx303::reg::kLinkUpdate, 1, 1);
  overrideCode = rate;
  return 0;
}

void CImageSensorIMX303::SensorAgileMipiTrigger() {
  if (agileCountdown == 0) return;
  // The value before the decrement picks the step: above 2 is waiting, 2 sends the rate, 1
  // finishes the change.
  const uint32_t was = agileCountdown--;
  if (was > 2) {
    (void)regs.Trigger(false, kI2CUpdateNoCheck);
    return;
  }
  if (was == 2) {
    (void)regs.Queue(imx303::reg::kLinkRate, AgileCode(), 2);
  } else {
    agileRegs.control = 0x0210;
    agileRegs.byte564 = 0x3E;
    agileRegs.wordA = 1000;
    agileRegs.wordB = 1000;
  }
  if (!IsEs1()) {
    (void)regs.Trigger(false, kI2CUpdateNoCheck);
    return;
  }
  // The mode may have changed since the first step, so the count is worked out again. Without one,
  // what is queued still goes out and the agile registers are skipped.
  if (was == 1) {
    const sCImageSensorConfig* row = CurrentConfig();
    if (row != nullptr) lineTime = LineTimeOf(*row);
    if (!AgileLineCount(AgileCode())) {
      (void)regs.Trigger(false, kI2CUpdateNoCheck);
      return;
    }
    agileRegs.enable = 1;
  }
  QueueAgileRegisters();
}

// Sends the whole of agileRegs in one trigger, together with a rate queued just before. control is
// split by byte: 0x0212 goes out as 0x12 low and 0x02 high.
void CImageSensorIMX303::QueueAgileRegisters() {
  (void)regs.Queue(imx303::reg::kAgileControlLow, agileRegs.control & 0xFF, 1);
  (void)regs.Queue(imx303::reg::kAgileControlHigh, agileRegs.control >> 8, 1);
  (void)regs.Queue(imx303::reg::kAgileByte, agileRegs.byte564, 1);
  (void)regs.Queue(imx303::reg::kAgileWordA, agileRegs.wordA, 2);
  (void)regs.Queue(imx303::reg::kAgileWordB, agileRegs.wordB, 2);
  (void)regs.Queue(imx303::reg::kAgileLines, agileRegs.lineCount, 1);
  (void)regs.Queue(imx303::reg::kAgileStart, agileRegs.start, 1);
  (void)regs.Queue(imx303::reg::kLinkUpdate, agileRegs.enable, 1);
  (void)regs.Trigger(false, kI2CUpdateNoCheck);
}

// Receiver channel assignment.

int CImageSensorIMX303::GetLPDPChannelAssignment(int channel) {
  // a yields 2 for channel 1 and -1 otherwise; b yields 2 except for channel 0 when nvm[2] is 10.
  const int a = channel == 1 ? 2 : -1;
  const int b = (nvm[2] == 10 && channel == 0) ? -1 : 2;
  if (nvm[2] == 12) return a;
  switch (nvm[5]) {
    case 0:
      // With nvm[5] at 0, channel 0 gets -1 on revisions 0 and 1 whose nvm[4] is 0; otherwise b
      // decides.
      return (channel == 0 && nvm[4] == 0 && revisionCode <= 1) ? a : b;
    case 1:
    case 3:
    case 5:
    case 7:
      return b;
    case 2:
    case 4:
    case 6:
    case 8:
    case 0x90:
      return nvm[4] == 0x50 ? a : b;
    default:
      return b;
  }
}
