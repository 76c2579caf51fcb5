// The IMX257's whole bring-up: microcontroller firmware, sensor and transmitter set-up, the
// receiver's capabilities over the auxiliary channel, link rate and lane count, and the training
// patterns. The DPCD addresses and values are those of the DisplayPort standard.
#include <span>

#include "q6isp/drivers/SENSOR/IMX257/CImageSensorIMX257.h"
#include "q6isp/drivers/SENSOR/IMX257/imx257_sequences.h"
#include "q6isp/drivers/SENSOR/IMX257/wire/imx257.h"
#include "rtxc/rtxc.h"
#include "vrn/core/CLogger.h"

namespace {

using imx257::RegByte;

constexpr uint32_t kFirmwareReadyPolls = 10'000;
/// Reads of the auxiliary channel's done flag before a transfer counts as failed.
constexpr uint32_t kAuxDonePolls = 1001;
constexpr uint32_t kFirmwareWords[] = {0};
constexpr uint32_t kCapabilities = 0x00000;
constexpr uint32_t kLinkRate = 0x00100;
constexpr uint32_t kTrainingPattern = 0x00102;
constexpr uint32_t kLaneStatus = 0x00202;
constexpr unsigned kDimensionEntry = 4;

constexpr CImageSensorIMX257::VideoDimension kDimensions[5] = {{640, 480, 13440, 1460},
                                                               {4032, 3024, 64512, 6048},
                                                               {3264, 2448, 39168, 2548},
                                                               {2752, 1936, 65535, 6132},
                                                               {1920, 1080, 65535, 1620}};

void WriteAll(const SensorRegisters& regs, std::span<const RegByte> rows) {
  for (const RegByte& row : rows) (void)regs.Write8(row.reg, row.value);
}

}  // namespace

uint32_t CImageSensorIMX257::FullLinkTraining() {
  KS_delay(0, 100);
  WriteAll(regs, imx257::kStartUp);
  FWUpgrade();
  WriteAll(regs, imx257::kAccessCode);
  WriteAll(regs, imx257::kTransmitter);
  WriteAll(regs, imx257::kTransmitterOn);
  WriteAll(regs, imx257::kLinkTiming);
  imx257v_setup_video_dimension(kDimensionEntry);
  imx257v_main_link_setup_sensor_streaming();
  WriteAll(regs, imx257::kMainLinkFinish);
  ReadCapabilities();
  SetupLinkRate();
  imx257v_setup_test_pattern(0x21);
  imx257v_setup_test_pattern(0x23);
  imx257v_setup_test_pattern(0);
  return 0;
}

void CImageSensorIMX257::FWUpgrade() {
  KS_delay(0, 3);
  uint8_t version[4];
  for (uint16_t i = 0; i < 4; ++i) version[i] = regs.Read8(imx257::reg::kFirmwareVersion + i, 0x0A);
  CLogger::Print("imx257v: updating sensor fw: %lu words\n",
                 static_cast<unsigned long>(std::size(kFirmwareWords)));
  CLogger::Print("imx257v: current fw version: %02x-%02x-%02x-%02x\n", unsigned{version[0]},
                 unsigned{version[1]}, unsigned{version[2]}, unsigned{version[3]});
  CLogger::Print("imx257v: polling for fw update ready ... \n");
  uint32_t reads = 0;
  bool ready = false;
  while (!ready && reads < kFirmwareReadyPolls) {
    ready = (regs.Read8(imx257::reg::kFirmwareReady) & 1) != 0;
    ++reads;
  }
  CLogger::Print(ready && reads < kFirmwareReadyPolls ? " ready!\n" : " error!\n");
  (void)regs.Write8(imx257::reg::kInstructionControl, 0);
  (void)regs.Write8(imx257::reg::kInstructionControl + 1, 1);
  (void)regs.Write8(imx257::reg::kInstructionControl + 2, 0);
  CLogger::Print("imx257v: updating Instruction RAM ...\n");
  (void)regs.Write8(imx257::reg::kInstructionControl + 3, 0);
  for (const uint32_t word : kFirmwareWords) {
    CLogger::Print(".");
    // Most significant byte first.
    for (uint16_t i = 0; i < 4; ++i) {
      (void)regs.Write8(imx257::reg::kInstructionData + i,
                        static_cast<uint8_t>(word >> (24 - 8 * i)));
    }
  }
}

void CImageSensorIMX257::imx257v_setup_video_dimension(unsigned int entry) {
  const VideoDimension& d = kDimensions[entry < std::size(kDimensions) ? entry : kDimensionEntry];
  CLogger::Print(" imx257v_setup_video_dimension:\n");
  CLogger::Print(" H:%d V:%d  L:%d  F:%d \n ", int{d.horizontal}, int{d.vertical},
                 static_cast<int>(d.lineWord), static_cast<int>(d.frameWord));
  const RegByte rows[] = {{0x5430, static_cast<uint8_t>(d.vertical >> 8)},
                          {0x5431, static_cast<uint8_t>(d.vertical)},
                          {0x5432, static_cast<uint8_t>(d.horizontal >> 8)},
                          {0x5433, static_cast<uint8_t>(d.horizontal)},
                          {0x016A, 0xFC},
                          {0x016B, 0x00},
                          {0x0165, static_cast<uint8_t>(d.frameWord >> 16)},
                          {0x0166, static_cast<uint8_t>(d.frameWord >> 8)},
                          {0x0167, static_cast<uint8_t>(d.frameWord)}};
  WriteAll(regs, rows);
  imx257v_set_frame_timing_0();
  CLogger::Print(" imx257v_setup_video_dimension end\n");
}

void CImageSensorIMX257::imx257v_set_frame_timing_0() {
  CLogger::Print("    ->imx257v_set_frame_timing_0:\n");
  WriteAll(regs, imx257::kFrameTiming);
  CLogger::Print("    <-imx257v_set_frame_timing_0 end\n");
}

void CImageSensorIMX257::imx257v_main_link_setup_sensor_streaming() {
  CLogger::Print("    ->imx257v_main_link_setup_sensor_streaming:\n");
  WriteAll(regs, imx257::kStreamingSetup);
  CLogger::Print("    <-imx257v_main_link_setup_sensor_streaming end\n");
}

void CImageSensorIMX257::ReadCapabilities() {
  uint8_t capabilities[12] = {};
  if (imx257v_aux_read(kCapabilities, sizeof capabilities, capabilities) != 0) {
    CLogger::Print("*****imx257v: Failed in reading dpcd at addr: 0x%05x ",
                   unsigned{kCapabilities});
    return;
  }
  CLogger::Print("*****imx257v: Succeeded in reading dpcd %d bytes at addr 0x%05x:\t",
                 static_cast<int>(sizeof capabilities), unsigned{kCapabilities});
  for (const uint8_t byte : capabilities) CLogger::Print("0x%x \n", unsigned{byte});
}

void CImageSensorIMX257::SetupLinkRate() {
  CLogger::Print("    ->imx257v_setup_link_rate:\n");
  // 1.62 Gbit/s a lane; 2 lanes with enhanced framing.
  const uint8_t rate[2] = {0x06, 0x82};
  (void)imx257v_aux_write(kLinkRate, 2, rate);
  (void)imx257v_aux_read_link_training_status(true);
  CLogger::Print("    <-imx257v_setup_link_rate end\n");
}

// The auxiliary channel.

bool CImageSensorIMX257::AuxReady() {
  CLogger::Print("    ->imx257v_is_aux_ready end\n");
  const uint8_t ready = regs.Read8(imx257::aux::kReady);
  CLogger::Print("    <-imx257v_is_aux_ready end with %d\n", int{ready});
  if (ready != 0) return true;
  CLogger::Print("imx257v: aux is not ready!\n");
  return false;
}

void CImageSensorIMX257::AuxWaitDone() {
  for (uint32_t poll = 0; poll < kAuxDonePolls; ++poll) {
    if (regs.Read8(imx257::aux::kReady) != 0) return;
  }
  CLogger::Print("imx257v: aux is not ready!\n");
}

int CImageSensorIMX257::imx257v_aux_read(uint32_t dpcdAddress, uint8_t length, uint8_t* data) {
  if (length == 0 || length > imx257::aux::kMaxBytes || data == nullptr) return -1;
  CLogger::Print("    ->imx257v_aux_read end\n");
  if (!AuxReady()) return -1;
  (void)regs.Write8(imx257::aux::kAddress, static_cast<uint8_t>((dpcdAddress >> 16) & 0x0F));
  (void)regs.Write8(imx257::aux::kAddress + 1, static_cast<uint8_t>(dpcdAddress >> 8));
  (void)regs.Write8(imx257::aux::kAddress + 2, static_cast<uint8_t>(dpcdAddress));
  (void)regs.Write8(imx257::aux::kCommand,
                    static_cast<uint8_t>(imx257::aux::kStart | (length - 1)));
  AuxWaitDone();
  uint8_t status[3];
  for (uint16_t i = 0; i < 3; ++i) status[i] = regs.Read8(imx257::aux::kStatus + i);
  CLogger::Print("imx257v: val1[0] = 0x%02x.\n", unsigned{status[0]});
  if (status[0] != 1) {
    CLogger::Print(
        "imx257v: AUX read starting at dpcd address 0x%05x failed,  status (0x6184-0x6186) --- "
        "0x%02x, 0x%02x, 0x%02x.\n",
        static_cast<unsigned>(dpcdAddress), unsigned{status[0]}, unsigned{status[1]},
        unsigned{status[2]});
    return -1;
  }
  for (uint16_t i = 0; i < length; ++i) data[i] = regs.Read8(imx257::aux::kData + i);
  CLogger::Print("    <-imx257v_aux_read end\n");
  return 0;
}

int CImageSensorIMX257::imx257v_aux_write(uint32_t dpcdAddress, uint8_t length,
                                          const uint8_t* data) {
  if (length == 0 || length > imx257::aux::kMaxBytes || data == nullptr) return -1;
  if (!AuxReady()) return -1;
  (void)regs.Write8(imx257::aux::kAddress, static_cast<uint8_t>((dpcdAddress >> 16) & 0x0F));
  (void)regs.Write8(imx257::aux::kAddress + 1, static_cast<uint8_t>(dpcdAddress >> 8));
  (void)regs.Write8(imx257::aux::kAddress + 2, static_cast<uint8_t>(dpcdAddress));
  (void)regs.Write8(imx257::aux::kCommand,
                    static_cast<uint8_t>(imx257::aux::kWrite | (length - 1)));
  for (uint16_t i = 0; i < length; ++i) (void)regs.Write8(imx257::aux::kData + i, data[i]);
  (void)regs.Write8(imx257::aux::kCommand,
                    static_cast<uint8_t>(imx257::aux::kStart | imx257::aux::kWrite | (length - 1)));
  AuxWaitDone();
  uint8_t status[3];
  for (uint16_t i = 0; i < 3; ++i) status[i] = regs.Read8(imx257::aux::kStatus + i);
  if (status[0] == 1) return 0;
  CLogger::Print(
      "imx257v: AUX write %d bytes to dpcd address 0x%05x failed, status (0x6184-0x6186) --- "
      "0x%02x, 0x%02x, 0x%02x.\n",
      int{length}, static_cast<unsigned>(dpcdAddress), unsigned{status[0]}, unsigned{status[1]},
      unsigned{status[2]});
  return -1;
}

int CImageSensorIMX257::imx257v_aux_read_link_training_status(bool print) {
  uint8_t status[6] = {};
  const int result = imx257v_aux_read(kLaneStatus, sizeof status, status);
  if (!print) return result;
  if (result != 0) {
    CLogger::Print("Failed in reading rx dpcd at addr (0x%05x)\n ", unsigned{kLaneStatus});
  } else {
    CLogger::Print("Reading rx dpcd at addr(0x%05x):\t", unsigned{kLaneStatus});
    for (const uint8_t byte : status) CLogger::Print("0x%02x \n", unsigned{byte});
  }
  return result;
}

void CImageSensorIMX257::imx257v_setup_test_pattern(uint8_t pattern) {
  CLogger::Print("    ->imx257v_setup_test_pattern:\n");
  CLogger::Print("imx257v: setup test pattern 0x%02x\n", unsigned{pattern});
  if (pattern == 0x21) {
    // Training pattern 1, scrambling off, drive level 0 on four lanes.
    const uint8_t training[5] = {0x21, 0, 0, 0, 0};
    (void)imx257v_aux_write(kTrainingPattern, 5, training);
    WriteAll(regs, imx257::kPatternOneLanes);
    (void)imx257v_aux_read_link_training_status(true);
  } else if (pattern == 0x23) {
    const uint8_t training[5] = {0x23, 1, 1, 1, 1};
    (void)imx257v_aux_write(kTrainingPattern, 5, training);
    WriteAll(regs, imx257::kPatternThreeLanes);
    (void)imx257v_aux_read_link_training_status(true);
  } else if (pattern == 0) {
    WriteAll(regs, imx257::kPatternOffLanes);
    const uint8_t off = 0;
    (void)imx257v_aux_write(kTrainingPattern, 1, &off);
    (void)imx257v_aux_read_link_training_status(true);
    WriteAll(regs, imx257::kLinkStart);
  }
  CLogger::Print("    <-imx257v_setup_test_pattern end\n");
}
