// The command families' steps: what the exposure filter of a channel holds after the host's
// frame-rate limits, and the families' rows through the base layer's dispatcher against a
// recording capture filter.
//   faaevfs (ch)    the exposure filter's virtual frame sizes: height | largest height << 32.
//   farows          runs kCases on channel 5's record with a recording capture filter in place of
//                   its own; 0 when every case matched, else 1 + the first case that did not.
//   farowsat (n)    what case n - 1 did: result | calls << 32 (for a failing case's report).
//   faabsent (id)   command id's result on channel 4, which has no capture filter.
//   fafrl           the frame-rate limits' closed form on channel 5 (0: all steps matched).
//   fadpc (n, len)  the defect table of a sensor with n defects in a record of len bytes.
//   faaectx (sensor, context word, configuration)
//                   the context-switch modes a configuration selection gives the exposure filter.
//   faexp, faexpat  the same for the exposure rows, with a recording exposure filter too:
//                   faexpat gives result | commands << 32 | exposure operations << 48.
#include <algorithm>
#include <array>
#include <cstring>
#include <span>

#include "q6isp/common/ae_records.h"
#include "q6isp/common/imageflow/capture_line.h"
#include "q6isp/controller/CDSControllerBase.h"
#include "q6isp/filters/Algorithm/3A/CAEBase.h"
#include "q6isp/filters/IC/CICCommand.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "q6isp/tests/isp_channels/channels_controller.h"
#include "q6isp/wire/command.h"

namespace {

using q6isp::eCICCmd;
using q6isp::kCICCommandAreaOffset;
using q6isp::sCICCommandArea;

uint64_t VirtualFrameSizes(uint64_t channel, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(channel) : nullptr;
  auto* ae = info != nullptr ? static_cast<CAEBase*>(info->aeFilter) : nullptr;
  sAEControlParam params{};
  if (ae == nullptr || ae->ControlParamGet(channel, &params) != 0) return ~uint64_t{0};
  return uint64_t{params.virtFrmHeight} | uint64_t{params.maxVirtFrmHeight} << 32;
}

/// A capture filter that records each command with its argument area and acknowledges it with
/// `answer`; it answers property reads with 0.
class RecordingCapture final : public CICBase {
 public:
  struct Taken {
    eCICCmd code;
    sCICCommandArea area;
  };
  static constexpr size_t kMostTaken = 4;

  int PropertyWrite(unsigned long, unsigned int property, unsigned int value) override {
    lastProperty = property;
    lastPropertyValue = value;
    return 0;
  }
  int PropertyRead(unsigned long, unsigned int, unsigned int* value) override {
    *value = 0;
    return 0;
  }
  CObject* FilterObjectGet() override { return nullptr; }
  int BindInput(size_t, size_t, size_t, CPipe*) override { return 0; }
  int BindOutput(size_t, size_t, size_t, CPipe*) override { return 0; }
  int BindBufferPool(size_t, size_t, size_t, CBufferPool*) override { return 0; }
  /// Two of the module's u16 values, which the information reply places apart.
  int HwInfoGet(unsigned long, q6isp::sCICHwInfo* info, bool) override {
    info->moduleH = 0x1111;
    info->moduleDataB = 0x2222;
    return 0;
  }
  int SensorInfoGet(unsigned long, q6isp::sCICSensorInfo*) override { return 0; }
  int ConfigurationGet(unsigned long, unsigned int, sCICConfigurationGet* record,
                       eContextSwitchConfiguration) override {
    *record = mode;
    return 0;
  }
  int ConfigurationCurrentGet(unsigned long, unsigned int* index) override {
    *index = 0;
    return 0;
  }
  int CaptureStop(unsigned long, unsigned int) override { return 0; }
  int StreamingModeSet(unsigned long, uint32_t, bool) override { return 0; }
  int StreamingStart(unsigned long) override { return 0; }
  int PostStreamingStart(unsigned long) override { return 0; }
  int RegisterBankOpModeSet(unsigned long, eBankOpMode) override { return 0; }
  int PDAFInfoGet(unsigned long, int, PDAF::Sensor*) override { return 0; }
  CImageSensor* ImageSensorGet() override { return nullptr; }
  CAutoFocusDevice* FocusActuatorGet() override { return nullptr; }
  COisDevice* StabiliserGet() override { return nullptr; }
  CStrobeDriver* StrobeGet() override { return nullptr; }
  void* LensDataGet() override { return nullptr; }
  void LensControllerSet(CLensController*) override {}
  void RailFlagSet(unsigned long, bool) override {}
  int Command(eCICCmd code, sCICCommandArea& area) override {
    if (code == eCICCmd::SensorTemperatureGet) {
      // The reading goes where the setter's pointer (message byte 68) says.
      uint64_t address = 0;
      std::memcpy(&address, area.arguments, sizeof(address));
      const uint16_t reading = static_cast<uint16_t>(-5);
      std::memcpy(reinterpret_cast<void*>(address), &reading, sizeof(reading));
    }
    if (code == eCICCmd::SensorDefectTableGet) {
      // The count at message byte 84; with a table (byte 92) every defect, as a sensor writes
      // them: column n, row n, 0, 255, 255.
      std::memcpy(area.arguments + 16, &defects, sizeof(defects));
      uint64_t address = 0;
      std::memcpy(&address, area.arguments + 24, sizeof(address));
      for (uint32_t n = 0; address != 0 && n < defects; ++n) {
        const uint16_t entry[5] = {static_cast<uint16_t>(n), static_cast<uint16_t>(n), 0, 255, 255};
        std::memcpy(reinterpret_cast<std::byte*>(address) + n * sizeof(entry), entry,
                    sizeof(entry));
      }
    }
    if (count < kMostTaken) taken[count] = {code, area};
    ++count;
    return answer;
  }

  std::array<Taken, kMostTaken> taken{};
  size_t count = 0;
  int answer = 0;
  uint32_t lastProperty = 0;
  uint32_t lastPropertyValue = 0;
  uint32_t defects = 0;  ///< The sensor's defect count.
  /// 24 clock units a line at 2,232,000 a second, 7.5 frames a second at the least.
  sCICConfigurationGet mode{.minFrameRate = 1920,
                            .lineLength = 24,
                            .pixelClock = 2'232'000,
                            .lineTime32 = 24,
                            .frameTime = 2'232'000};
};

/// An exposure filter that records the operations the exposure rows decide between, with their
/// first two values, and answers 0; it has no task, so nothing is posted.
class RecordingExposure final : public CAEBase {
 public:
  enum Op : uint32_t {
    kNone,
    kIntegrationTime,
    kGain,
    kManualExposureGain,
    kTable,
    kMode,
    kFlash,
    kConverge
  };
  struct Taken {
    Op op;
    uint64_t first;
    uint64_t second;
  };

  RecordingExposure() : CAEBase("FaAE", nullptr, 60, 6) {}

  int IntegrationTimeSet(size_t, uint32_t time, bool) override {
    return Take(kIntegrationTime, time);
  }
  int GainSet(size_t, uint16_t gain, bool) override { return Take(kGain, gain); }
  int ManualExposureGainSet(size_t, uint32_t time, uint16_t analog, uint16_t, uint16_t, uint32_t,
                            uint32_t, bool) override {
    return Take(kManualExposureGain, time, analog);
  }
  int ExpGainTableSet(size_t, eCAETableType type, uint16_t count, const sCAEExpGainEntry*, uint8_t,
                      bool) override {
    return Take(kTable, static_cast<uint32_t>(type), count);
  }
  int OperationModeSet(size_t, eAEMode mode, bool) override {
    return Take(kMode, static_cast<uint32_t>(mode));
  }
  int ManualFlashExposureSet(size_t channel, const sAEFlashManualExposure* exposure,
                             bool) override {
    return Take(kFlash, channel, exposure->manualITime);
  }
  int ConvergeAndSaveAEParams(size_t channel, bool, bool) override {
    return Take(kConverge, channel);
  }
  int ContextSwitchConfig(size_t, eContextSwitchMode mode, bool) override {
    if (contextCount < contextModes.size()) contextModes[contextCount] = mode;
    ++contextCount;
    return 0;
  }
  /// Keeps the frame sizes, which the control parameters then report, as the filter does.
  int VirtualFrameSizeSet(size_t, uint32_t, uint32_t size, uint32_t largest, uint32_t clock,
                          bool) override {
    frameSize = size;
    largestFrameSize = largest;
    frameClock = clock;
    ++frameSizeSets;
    return 0;
  }
  int ControlParamGet(size_t, sAEControlParam* params) override {
    *params = {};
    params->virtFrmHeight = frameSize;
    params->maxVirtFrmHeight = largestFrameSize;
    return 0;
  }

  std::array<Taken, 4> taken{};
  size_t count = 0;
  uint32_t frameSize = 0, largestFrameSize = 0, frameClock = 0;
  size_t frameSizeSets = 0;
  std::array<uint32_t, 4> contextModes{};
  size_t contextCount = 0;

 protected:
  CmdHandler HandlerFor(int) const override { return nullptr; }

 private:
  int Take(Op op, uint64_t first, uint64_t second = 0) {
    if (count < taken.size()) taken[count] = {op, first, second};
    ++count;
    return 0;
  }
};

/// One field of the message: its byte (52 and up) and width.
struct Field {
  uint8_t byte;
  uint8_t width;
  uint64_t value;
};

/// One command on channel 5: the host's fields from byte 12, the capture command it must post
/// (or none) with some of its fields, its result and a reply field.
struct Case {
  uint16_t id;
  uint16_t length;
  std::array<uint8_t, 20> fields;
  bool posts;
  eCICCmd code;
  std::array<Field, 3> expected;
  int result;
  uint8_t replyByte = 0;  ///< 0: no reply to check.
  uint8_t replyWidth = 0;
  uint64_t reply = 0;
  int answer = 0;    ///< The capture filter's answer.
  size_t calls = 1;  ///< Commands posted when `posts`; the first is checked.
};

constexpr uint32_t kChannel = 5;
constexpr uint16_t kId(q6isp::wire::eCIspCmdID id) { return static_cast<uint16_t>(id); }

using namespace q6isp::wire;

// Message bytes: the channel at 52 (8 bytes), the apply-now flag at 60, arguments from 68.
constexpr Field kOnChannel{52, 8, kChannel};
constexpr Field kNow{60, 1, 1};

constexpr Case kCases[] = {
    // Exposure gains: the capture filter's manual gains, applied at once.
    {kId(CISP_CMD_CH_AE_SDGC_PARAM_SET),
     14,
     {0x00, 0x02},
     true,
     eCICCmd::ManualSensorDigitalGainSet,
     {{kOnChannel, kNow, {68, 2, 0x200}}},
     0},
    {kId(CISP_CMD_CH_AE_DGC_PARAM_SET),
     14,
     {0x40, 0x01},
     true,
     eCICCmd::ManualDigitalGainSet,
     {{kOnChannel, kNow, {68, 2, 0x140}}},
     0},
    // The sensor's frame rate without a selected mode: done, nothing posted.
    {kId(CISP_CMD_CH_SENSOR_FRAME_RATE_SET), 14, {0x00, 0x1E}, false, {}, {}, 0},
    {kId(CISP_CMD_CH_SENSOR_TEST_PATTERN_CONFIG),
     16,
     {5, 0, 7, 0},
     true,
     eCICCmd::TestPatternConfig,
     {{kOnChannel, {68, 2, 5}, {70, 2, 7}}},
     0},
    {kId(CISP_CMD_CH_SENSOR_WARM_STARTUP_CONFIG),
     14,
     {3, 0},
     true,
     eCICCmd::WarmStartupSet,
     {{kOnChannel, kNow, {68, 1, 1}}},
     0},
    // Binning modes 7 to 9 are type 4, 4 to 6 type 1, every other mode type 2.
    {kId(CISP_CMD_CH_SENSOR_BINNING_MODE_SET),
     14,
     {8, 0},
     true,
     eCICCmd::SensorBinningModeSet,
     {{kOnChannel, {68, 4, 4}}},
     0},
    {kId(CISP_CMD_CH_SENSOR_BINNING_MODE_SET),
     14,
     {5, 0},
     true,
     eCICCmd::SensorBinningModeSet,
     {{kOnChannel, {68, 4, 1}}},
     0},
    {kId(CISP_CMD_CH_SENSOR_BINNING_MODE_SET),
     14,
     {0, 0},
     true,
     eCICCmd::SensorBinningModeSet,
     {{kOnChannel, {68, 4, 2}}},
     0},
    {kId(CISP_CMD_CH_SENSOR_INSTALL),
     16,
     {0x34, 0x12},
     true,
     eCICCmd::SensorInstall,
     {{kOnChannel, {68, 4, 0x1234}}},
     0},
    {kId(CISP_CMD_CH_SENSOR_CONFIGURATION_CREATE),
     22,
     {3, 0, 1, 0, 2, 0, 3, 0, 4, 0},
     true,
     eCICCmd::CreateNewConfig,
     {{{68, 1, 3}, {70, 2, 1}, {76, 2, 4}}},
     0},
    {kId(CISP_CMD_CH_DYNAMIC_BLC_CONFIG),
     14,
     {9, 7},
     true,
     eCICCmd::DynamicBLCConfig,
     {{kOnChannel, {68, 1, 1}, {69, 1, 7}}},
     0},
    // A failure of the filter is the row's result.
    {kId(CISP_CMD_CH_SENSOR_POWER_ON),
     12,
     {},
     true,
     eCICCmd::SensorPowerOnCmd,
     {{kOnChannel}},
     7,
     0,
     0,
     0,
     7},
    // More custom settings than the record holds: nothing posted.
    {kId(CISP_CMD_CH_SENSOR_CUSTOM_SETTING_CONFIG), 206, {65, 0}, false, {}, {}, -1},
    // A public-key request above 4 asks nothing.
    {kId(CISP_CMD_CH_SENSOR_PUBLIC_KEY), 196, {5}, false, {}, {}, 0},
    // Torch and projector on share the torch's set.
    {kId(CISP_CMD_CH_LED_TORCH_ON),
     16,
     {77},
     true,
     eCICCmd::LEDTorchSet,
     {{kOnChannel, {68, 4, 77}}},
     0},
    {kId(CISP_CMD_CH_PROJECTOR_ON),
     16,
     {78},
     true,
     eCICCmd::LEDTorchSet,
     {{kOnChannel, {68, 4, 78}}},
     0},
    {kId(CISP_CMD_CH_PROJECTOR_OFF), 12, {}, true, eCICCmd::LEDTurnOff, {{kOnChannel}}, 0},
    // Colour mode 3 is passed on, 4 is done with no call.
    {kId(CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET),
     16,
     {3, 0, 9, 0},
     true,
     eCICCmd::LEDTorchColorModeSet,
     {{kOnChannel, {68, 1, 3}, {70, 2, 9}}},
     0},
    {kId(CISP_CMD_CH_LED_TORCH_COLOR_MODE_SET), 16, {4, 0, 9, 0}, false, {}, {}, 0},
    {kId(CISP_CMD_CH_LED_PREFLASH_MAX_CURR_SET),
     16,
     {10, 0, 20, 0},
     true,
     eCICCmd::LEDPreFlashCurrentSet,
     {{kOnChannel, {68, 2, 10}, {70, 2, 20}}},
     0},
    {kId(CISP_CMD_CH_LED_TOTAL_STROBE_OVERRIDE_SET),
     20,
     {1, 0, 0, 0, 2},
     true,
     eCICCmd::LEDTotalStrobeOverrideSet,
     {{kOnChannel, {68, 4, 1}, {72, 4, 2}}},
     0},
    // The status LED's commands carry no channel: their arguments start at byte 52.
    {kId(CISP_CMD_CH_STATUS_LED_DEBUG_SET),
     18,
     {6, 0, 2, 0, 3, 0},
     true,
     eCICCmd::StatusLEDDebugSet,
     {{{53, 1, 6}, {54, 2, 2}, {56, 2, 3}}},
     0},
    // Soft landing: three words to the filter.
    {kId(CISP_CMD_CH_AF_SOFTLANDING_SET),
     24,
     {1, 0, 0, 0, 2, 0, 0, 0, 3},
     true,
     eCICCmd::FocusSoftLandingConfigSet,
     {{kOnChannel, {68, 4, 1}, {76, 4, 3}}},
     0},
    // High-frame-rate focus on with no context switch asks the filter for off.
    {kId(CISP_CMD_CH_AF_HIGH_FRAMERATE_ENABLE),
     13,
     {1},
     true,
     eCICCmd::HighFPSAFConfig,
     {{kOnChannel, {68, 2, 0}}},
     0},
    // Bus transfers longer than 4 bytes and bus 16 fail before any bus.
    {kId(CISP_CMD_CH_I2C_READ),
     32,
     {0x36, 0, 0, 0, 0x12, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 5},
     false,
     {},
     {},
     -1},
    // The information reply: a module value at 184, the module data block's second u16 at 192.
    {kId(CISP_CMD_CH_INFO_GET),
     248,
     {},
     true,
     eCICCmd::MetaDataSizeGet,
     {{kOnChannel}},
     0,
     184,
     2,
     0x1111},
    {kId(CISP_CMD_CH_INFO_GET),
     248,
     {},
     true,
     eCICCmd::MetaDataSizeGet,
     {{kOnChannel}},
     0,
     192,
     2,
     0x2222},
    // A record shorter than its row's least length fails with nothing done.
    {kId(CISP_CMD_CH_SENSOR_INSTALL), 14, {0x34, 0x12}, false, {}, {}, -1},
    // A configuration: the channel's pools (31 × 5 + slot) whatever the answer, the sensor's
    // binning modes and base ISO, and 1,000,000 × 24 ÷ 2,232,000 µs a line, truncated.
    {kId(CISP_CMD_CH_CAMERA_CONFIG_GET),
     172,
     {},
     true,
     eCICCmd::SensorBinningModeSupportGet,
     {{kOnChannel, {68, 4, 0}}},
     0,
     32,
     4,
     31 * 5 + 1,
     0,
     2},
    {kId(CISP_CMD_CH_CAMERA_CONFIG_GET),
     172,
     {},
     true,
     eCICCmd::SensorBinningModeSupportGet,
     {{kOnChannel}},
     0,
     116,
     4,
     10,
     0,
     2},
    {kId(CISP_CMD_CH_CAMERA_CONFIG_GET),
     172,
     {},
     true,
     eCICCmd::SensorBinningModeSupportGet,
     {{kOnChannel}},
     0,
     132,
     4,
     31 * 5 + 21,
     0,
     2},
    // The current configuration's line time is rounded: 10.75 gives 11.
    {kId(CISP_CMD_CH_CAMERA_CONFIG_CURRENT_GET),
     172,
     {},
     true,
     eCICCmd::ISOBaseGet,
     {{kOnChannel}},
     0,
     116,
     4,
     11,
     0,
     1},
    // A write to a bus that is a camera channel asks its capture filter first; not allowed: -1.
    {kId(CISP_CMD_CH_I2C_WRITE),
     32,
     {0x36, 0, 0, 0, 0x12, 0, 0, 0, 1, 0, 0, 0, 0xAB, 0, 0, 0, 1},
     true,
     eCICCmd::DevAccessAllowed,
     {{{68, 4, 0x36}}},
     -1},
    // Pool 37 is slot 6 of the channel, which has none: done, nothing asked.
    {kId(CISP_CMD_CH_BUFFER_POOL_RETURN), 16, {37}, false, {}, {}, 0},
    // Pool numbers whose slot is 29 or 30 name no pool of the channel.
    {kId(CISP_CMD_CH_BUFFER_POOL_RETURN), 16, {29 + 31}, false, {}, {}, -1},
    // A key longer than the data area is refused.
    {kId(CISP_CMD_CH_SENSOR_PUBLIC_KEY), 196, {1, 0, 0, 0, 129}, false, {}, {}, -1},
    // Devices other than 0, 4, 10 and 11 are unknown; key type 9 too.
    {kId(CISP_CMD_CH_DEVICE_NVM_GET), 40, {3, 0, 0, 0, 4}, false, {}, {}, -1},
    {kId(CISP_CMD_CH_SYSCFG_KEY_SET), 40, {0, 0, 9, 0, 4}, false, {}, {}, -1},
    // The flood illuminator's key with a wrong check byte (byte 35) is corrupted.
    {kId(CISP_CMD_CH_SYSCFG_KEY_SET),
     40,
     {0, 0, 0, 0, 16, 0, 0, 0, 0x00, 0x02, 5},
     false,
     {},
     {},
     -1},
    // A 16-byte pixel-format record has no companding, and byte 15 goes back cleared.
    {kId(CISP_CMD_CH_SIF_PIXEL_FORMAT_SET),
     16,
     {1, 2, 0, 1},
     true,
     eCICCmd::SensorInterfaceConfig,
     {{{68, 4, 1}, {72, 4, 2}, {80, 1, 0}}},
     0,
     15,
     1,
     0},
    // The mode's shortest integration, 24 × 1,000,000 ÷ 2,232,000 µs, and its longest frame.
    {kId(CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MIN_GET), 16, {}, false, {}, {}, 0, 12, 4, 10},
    {kId(CISP_CMD_CH_AE_SENSOR_INTEGRATION_TIME_MAX_GET), 16, {}, false, {}, {}, 0, 12, 4, 133333},
    // Data lengths beyond the record fail with nothing read.
    {kId(CISP_CMD_CH_DEVICE_NVM_GET), 40, {0, 0, 0, 0, 17}, false, {}, {}, -1},
    {kId(CISP_CMD_CH_SENSOR_NVM_GET), 40, {21}, false, {}, {}, -1},
    {kId(CISP_CMD_CH_DEVICE_NVM_GET),
     40,
     {0, 0, 0, 0, 16},
     true,
     eCICCmd::DeviceNVMGet,
     {{kOnChannel, {68, 4, 0}}},
     0},
    {kId(CISP_CMD_CH_SYSCFG_KEY_SET), 40, {0, 0, 1, 0, 21}, false, {}, {}, -1},
    // A sensor temperature of -5 °C goes out sign-extended, also when the filter fails.
    {kId(CISP_CMD_CH_SENSOR_TEMPERATURE_GET),
     16,
     {},
     true,
     eCICCmd::SensorTemperatureGet,
     {{kOnChannel}},
     3,
     12,
     4,
     0xFFFFFFFB,
     3},
};

struct Outcome {
  int result;
  size_t calls;
};
std::array<Outcome, std::size(kCases)> outcomes{};

uint64_t FieldOf(const sCICCommandArea& area, const Field& field) {
  uint64_t value = 0;
  std::memcpy(&value,
              reinterpret_cast<const std::byte*>(&area) + field.byte - kCICCommandAreaOffset,
              field.width);
  return value;
}

bool Matches(const Case& c, const RecordingCapture& capture, int result,
             std::span<const std::byte> record) {
  if (result != c.result) return false;
  if (c.replyWidth != 0) {
    uint64_t reply = 0;
    std::memcpy(&reply, record.data() + c.replyByte, c.replyWidth);
    if (reply != c.reply) return false;
  }
  if (!c.posts) return capture.count == 0;
  if (capture.count != c.calls || capture.taken[0].code != c.code) return false;
  for (const Field& field : c.expected) {
    if (field.width != 0 && FieldOf(capture.taken[0].area, field) != field.value) return false;
  }
  return true;
}

uint64_t RunRows(uint64_t, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kChannel) : nullptr;
  if (info == nullptr) return ~uint64_t{0};
  const sDSCChannelInfo saved = *info;
  RecordingCapture capture;
  info->captureFilter = &capture;
  info->focusSupported = true;
  info->config.sensorConfig = CDSControllerBase::kNoConfiguration;
  uint64_t firstFailure = 0;
  for (size_t n = 0; n < std::size(kCases); ++n) {
    const Case& c = kCases[n];
    alignas(8) std::array<std::byte, 256> record{};
    (void)base::Store(std::span(record), CommandHeader{1, c.id, Status::kDone});
    (void)base::Store(std::span(record).subspan(8), base::Le<uint32_t>(kChannel));
    std::memcpy(record.data() + 12, c.fields.data(), c.fields.size());
    capture.count = 0;
    capture.answer = c.answer;
    uint32_t replyLength = c.length, detail = 0;
    const int result = controller->CDSControllerBase::ChannelCommand(
        reinterpret_cast<uCIspCmd*>(record.data()), c.length, &replyLength, &detail, false);
    outcomes[n] = {result, capture.count};
    if (firstFailure == 0 && !Matches(c, capture, result, record)) firstFailure = n + 1;
  }
  *info = saved;
  return firstFailure;
}

/// "faabsent" (id): the result of command `id` (a 32-byte record of zeros) on channel 4, whose
/// record has no capture filter.
uint64_t WithoutCaptureFilter(uint64_t id, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(4) : nullptr;
  if (info == nullptr || info->captureFilter != nullptr) return ~uint64_t{0};
  alignas(8) std::array<std::byte, 32> record{};
  (void)base::Store(std::span(record), CommandHeader{1, static_cast<uint16_t>(id), Status::kDone});
  (void)base::Store(std::span(record).subspan(8), base::Le<uint32_t>(4));
  uint32_t replyLength = record.size(), detail = 0;
  return static_cast<uint32_t>(controller->CDSControllerBase::ChannelCommand(
      reinterpret_cast<uCIspCmd*>(record.data()), record.size(), &replyLength, &detail, false));
}

/// An exposure row on channel 5 while it streams, with the exposure filter in a state: the
/// capture command it posts (or none) with one field, and the exposure filter's first operation.
struct ExposureCase {
  uint16_t id;
  uint16_t length;
  std::array<uint8_t, 24> fields;
  bool streaming;
  bool aeEnabled;
  bool aeSuspended;
  int result;
  bool posts;
  eCICCmd code;
  Field field;
  RecordingExposure::Op op;
  uint64_t opValue;
  size_t ops;
};

// Manual exposure records: 12 exposure, 16 analog, 18 ISP, 20 digital gain, 24 tag, 28 rate.
#define FA_MANUAL(exposure, rate)          \
  {static_cast<uint8_t>(exposure),         \
   static_cast<uint8_t>((exposure) >> 8),  \
   static_cast<uint8_t>((exposure) >> 16), \
   0,                                      \
   0x00,                                   \
   0x01,                                   \
   0x00,                                   \
   0x01,                                   \
   0x00,                                   \
   0x01,                                   \
   0,                                      \
   0,                                      \
   9,                                      \
   0,                                      \
   0,                                      \
   0,                                      \
   static_cast<uint8_t>(rate),             \
   static_cast<uint8_t>((rate) >> 8)}

using Exp = RecordingExposure;
// The mode of the recording capture filter: 7.5 to 29.97 frames a second.
constexpr ExposureCase kExposureCases[] = {
    // 30 frames a second on a 29.97 mode: the maximum rounds up; with the exposure filter off the
    // capture filter applies it, then the exposure filter hears the time and the total gain.
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(30000, 7680),
     true,
     false,
     false,
     0,
     true,
     eCICCmd::ManualExposureGainSet,
     {68, 4, 30000},
     Exp::kIntegrationTime,
     30000,
     2},
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(30000, 7681),
     true,
     false,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    // Longer than a frame at the rate asked.
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(33334, 7680),
     true,
     false,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    // While the exposure filter runs unsuspended, manual exposure is refused.
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(30000, 7680),
     true,
     true,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    // Suspended: the exposure filter alone takes it.
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(30000, 7680),
     true,
     true,
     true,
     0,
     false,
     {},
     {},
     Exp::kManualExposureGain,
     30000,
     1},
    // No rate: the exposure is cut to the longest frame, 256,000,000 / 1920 µs.
    {kId(CISP_CMD_CH_AE_INTEGRATION_GAIN_SET),
     32,
     FA_MANUAL(200000, 0),
     true,
     false,
     false,
     0,
     true,
     eCICCmd::ManualExposureGainSet,
     {68, 4, 133333},
     Exp::kIntegrationTime,
     133333,
     2},
    {kId(CISP_CMD_CH_AE_INTEGRATION_TIME_SET),
     16,
     {0x40, 0x0D, 0x03},
     true,
     false,
     false,
     0,
     true,
     eCICCmd::ManualExposureTimeSet,
     {68, 4, 133333},
     Exp::kIntegrationTime,
     133333,
     1},
    {kId(CISP_CMD_CH_AE_INTEGRATION_TIME_SET),
     16,
     {0x40, 0x0D, 0x03},
     true,
     true,
     false,
     0,
     false,
     {},
     {},
     Exp::kIntegrationTime,
     133333,
     1},
    // Not streaming: the time as it is.
    {kId(CISP_CMD_CH_AE_INTEGRATION_TIME_SET),
     16,
     {0x40, 0x0D, 0x03},
     false,
     true,
     false,
     0,
     false,
     {},
     {},
     Exp::kIntegrationTime,
     200000,
     1},
    // Tables: types 0 to 8, at most 16 entries.
    {kId(CISP_CMD_CH_AE_INTEGRATION_TABLE_SET),
     212,
     {9},
     true,
     false,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    {kId(CISP_CMD_CH_AE_INTEGRATION_TABLE_SET),
     212,
     {1, 0, 0, 0, 17},
     true,
     false,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    {kId(CISP_CMD_CH_AE_INTEGRATION_TABLE_SET),
     212,
     {1, 0, 0, 0, 2},
     true,
     false,
     false,
     0,
     false,
     {},
     {},
     Exp::kTable,
     1,
     1},
    // OIS bracketing mode 3 is refused; 9 is taken.
    {kId(CISP_CMD_CH_AE_BRACKETING_MODE_SET),
     20,
     {2, 0, 0, 0, 3},
     true,
     false,
     false,
     -1,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    {kId(CISP_CMD_CH_AE_BRACKETING_MODE_SET),
     20,
     {2, 0, 0, 0, 9},
     true,
     false,
     false,
     0,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    // The exposure mode applies only while streaming.
    {kId(CISP_CMD_CH_AE_MODE_SET),
     14,
     {2},
     false,
     false,
     false,
     0,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
    {kId(CISP_CMD_CH_AE_MODE_SET), 14, {2}, true, false, false, 0, false, {}, {}, Exp::kMode, 2, 1},
    // The flash trigger: the manual flash exposure to the exposure filter, its state saved,
    // then the flash with the host's focus hint.
    {kId(CISP_CMD_CH_AE_STROBE_PARAM_SET),
     44,
     {1, 0, 0, 0, 0, 0, 0, 0, 0x20, 0x4E},
     true,
     false,
     false,
     0,
     true,
     eCICCmd::DoFlash,
     {69, 1, 1},
     Exp::kFlash,
     5,
     2},
    {kId(CISP_CMD_CH_AE_STROBE_PARAM_SET),
     44,
     {1},
     false,
     false,
     false,
     0,
     false,
     {},
     {},
     Exp::kNone,
     0,
     0},
};
#undef FA_MANUAL

struct ExposureOutcome {
  int result;
  size_t posted;
  size_t ops;
};
std::array<ExposureOutcome, std::size(kExposureCases)> exposureOutcomes{};

bool ExposureMatches(const ExposureCase& c, const RecordingCapture& capture,
                     const RecordingExposure& ae, int result) {
  if (result != c.result || ae.count != c.ops) return false;
  if (c.ops != 0 && (ae.taken[0].op != c.op || ae.taken[0].first != c.opValue)) return false;
  if (!c.posts) return capture.count == 0;
  return capture.count == 1 && capture.taken[0].code == c.code &&
         FieldOf(capture.taken[0].area, c.field) == c.field.value;
}

/// "faexp": kExposureCases on channel 5; 0 when all matched, else 1 + the first that did not.
uint64_t RunExposureRows(uint64_t, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kChannel) : nullptr;
  if (info == nullptr) return ~uint64_t{0};
  const sDSCChannelInfo saved = *info;
  static RecordingExposure* ae = new RecordingExposure;
  RecordingCapture capture;
  capture.mode.minFrameRate = 1920;
  capture.mode.maxFrameRate = 7672;
  info->captureFilter = &capture;
  info->aeFilter = ae;
  info->config.sensorConfig = 0;
  uint64_t firstFailure = 0;
  for (size_t n = 0; n < std::size(kExposureCases); ++n) {
    const ExposureCase& c = kExposureCases[n];
    alignas(8) std::array<std::byte, 256> record{};
    (void)base::Store(std::span(record), CommandHeader{1, c.id, Status::kDone});
    (void)base::Store(std::span(record).subspan(8), base::Le<uint32_t>(kChannel));
    std::memcpy(record.data() + 12, c.fields.data(), c.fields.size());
    info->streaming = c.streaming;
    info->switches.aeEnabled = c.aeEnabled;
    info->switches.aeSuspended = c.aeSuspended;
    info->commands.capturePrepared = false;
    capture.count = 0;
    ae->count = 0;
    uint32_t replyLength = c.length, detail = 0;
    const int result = controller->CDSControllerBase::ChannelCommand(
        reinterpret_cast<uCIspCmd*>(record.data()), c.length, &replyLength, &detail, false);
    exposureOutcomes[n] = {result, capture.count, ae->count};
    if (firstFailure == 0 && !ExposureMatches(c, capture, *ae, result)) firstFailure = n + 1;
  }
  *info = saved;
  return firstFailure;
}

uint64_t ExposureOutcomeOf(uint64_t n, uint64_t, uint64_t) {
  if (n == 0 || n > exposureOutcomes.size()) return ~uint64_t{0};
  const ExposureOutcome& outcome = exposureOutcomes[n - 1];
  return static_cast<uint32_t>(outcome.result) | uint64_t{outcome.posted} << 32 |
         uint64_t{outcome.ops} << 48;
}

/// "fafrl": the frame-rate limits of channel 5 on a mode of 7.5 to 30 frames a second with
/// W0 = 24, W1 = 3100 lines and W2 = 2,232,000 (T = W2 × 256 ÷ W0 = 23,808,000; f gives T ÷ f
/// lines): 0 when every step matched the closed form, else 1 + the first that did not.
uint64_t FrameRateLimits(uint64_t, uint64_t, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kChannel) : nullptr;
  if (info == nullptr) return ~uint64_t{0};
  const sDSCChannelInfo saved = *info;
  RecordingExposure ae;
  RecordingCapture capture;
  capture.mode.frameSizeWords[0] = 24;
  capture.mode.frameSizeWords[1] = 3100;
  capture.mode.frameSizeWords[2] = 2'232'000;
  capture.mode.minFrameRate = 1920;
  capture.mode.maxFrameRate = 7680;
  info->captureFilter = &capture;
  info->aeFilter = &ae;
  info->config.frameRate = 7680;
  info->config.currentConfig = 0;
  // What selecting the mode leaves: its frame length, and twice it at the most.
  info->switches.minVirtualFrameSize = 3100;
  info->switches.maxVirtualFrameSize = 6200;
  info->config.sensorConfig = CDSControllerBase::kNoConfiguration;
  const auto send = [&](uint16_t id, uint32_t value, uint32_t* reply = nullptr) {
    alignas(8) std::array<std::byte, 16> record{};
    (void)base::Store(std::span(record), CommandHeader{1, id, Status::kDone});
    (void)base::Store(std::span(record).subspan(8), base::Le<uint32_t>(kChannel));
    (void)base::Store(std::span(record).subspan(12), base::Le<uint32_t>(value));
    uint32_t replyLength = record.size(), detail = 0;
    const int result = controller->CDSControllerBase::ChannelCommand(
        reinterpret_cast<uCIspCmd*>(record.data()), record.size(), &replyLength, &detail, false);
    if (reply != nullptr)
      *reply = base::Load<base::Le<uint32_t>>(std::span(record).subspan(12))->get();
    return result;
  };
  uint32_t rate = 0;
  const bool checks[] = {
      // No mode selected: done, and neither filter is told.
      send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680) == 0 && ae.frameSizeSets == 0 &&
          capture.count == 0,
      (info->config.sensorConfig = 0, send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 7680) == 0),
      ae.frameSize == 3100 && ae.largestFrameSize == 6200 && ae.frameClock == 2'232'000,
      capture.count == 1 && capture.taken[0].code == eCICCmd::InitFrameRateSet &&
          FieldOf(capture.taken[0].area, {68, 4, 0}) == 7680,
      send(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 2560) == 0 && ae.frameSize == 3100 &&
          ae.largestFrameSize == 9300,
      send(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET, 0, &rate) == 0 && rate == 7680,
      send(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET, 0, &rate) == 0 && rate == 2560,
      // Below the mode's 7.5 frames a second: 12,400 lines, 3100 × 7680 ÷ 12,400 = 1920.
      send(CISP_CMD_CH_AE_FRAME_RATE_MIN_SET, 1280) == 0 && ae.largestFrameSize == 12400,
      send(CISP_CMD_CH_AE_FRAME_RATE_MIN_GET, 0, &rate) == 0 && rate == 1920,
      // Above its 30: 3100 lines.
      send(CISP_CMD_CH_AE_FRAME_RATE_MAX_SET, 15360) == 0 && ae.frameSize == 3100,
      send(CISP_CMD_CH_AE_FRAME_RATE_MAX_GET, 0, &rate) == 0 && rate == 7680,
  };
  *info = saved;
  for (size_t n = 0; n < std::size(checks); ++n) {
    if (!checks[n]) return n + 1;
  }
  return 0;
}

/// "fadpc" (defects, length): 0x0518 on channel 5 in a record of `length` bytes whose sensor has
/// `defects` defects: result | commands << 32 | 1 << 48 when a byte past the record changed.
uint64_t DefectTable(uint64_t defects, uint64_t length, uint64_t) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kChannel) : nullptr;
  if (info == nullptr || length < 20 || length > 200) return ~uint64_t{0};
  const sDSCChannelInfo saved = *info;
  RecordingCapture capture;
  capture.defects = static_cast<uint32_t>(defects);
  info->captureFilter = &capture;
  constexpr std::byte kUntouched{0xA5};
  alignas(8) std::array<std::byte, 256> record{};
  std::fill(record.begin() + length, record.end(), kUntouched);
  (void)base::Store(std::span(record),
                    CommandHeader{1, kId(CISP_CMD_CH_SENSOR_STATIC_DPC_GET), Status::kDone});
  (void)base::Store(std::span(record).subspan(8), base::Le<uint32_t>(kChannel));
  uint32_t replyLength = static_cast<uint32_t>(length), detail = 0;
  const int result = controller->CDSControllerBase::ChannelCommand(
      reinterpret_cast<uCIspCmd*>(record.data()), static_cast<uint32_t>(length), &replyLength,
      &detail, false);
  *info = saved;
  const bool spilled = std::any_of(record.begin() + length, record.end(),
                                   [](std::byte b) { return b != kUntouched; });
  return static_cast<uint32_t>(result) | uint64_t{capture.count} << 32 | uint64_t{spilled} << 48;
}

uint64_t OutcomeOf(uint64_t n, uint64_t, uint64_t) {
  if (n == 0 || n > outcomes.size()) return ~uint64_t{0};
  return static_cast<uint32_t>(outcomes[n - 1].result) | uint64_t{outcomes[n - 1].calls} << 32;
}

/// The context-switch modes that a configuration selection gives channel 5's exposure filter, for
/// a sensor and the configuration's context word: count | mode 1 << 8 | mode 2 << 16 | the
/// channel's context-switch switch << 24.
uint64_t ContextSwitchModes(uint64_t sensor, uint64_t contextWord, uint64_t configuration) {
  CDSControllerBase* controller = channels_test::ChannelController();
  sDSCChannelInfo* info = controller != nullptr ? controller->ChannelInfoGet(kChannel) : nullptr;
  if (info == nullptr) return ~uint64_t{0};
  const sDSCChannelInfo saved = *info;
  static RecordingExposure* ae = new RecordingExposure;
  ae->contextCount = 0;
  ae->contextModes = {};
  info->aeFilter = ae;
  info->config.frameRate = 7680;
  info->config.sensorId = static_cast<uint32_t>(sensor);
  info->switches.contextSwitch = 7;
  sCICConfigurationGet mode{.frameSizeWords = {24, 3100, 2'232'000}};
  mode.contextSwitchConfig = static_cast<uint16_t>(contextWord);
  (void)controller->AEConfigure(info, static_cast<int>(configuration), &mode);
  const uint64_t answer = ae->contextCount | uint64_t{ae->contextModes[0]} << 8 |
                          uint64_t{ae->contextModes[1]} << 16 |
                          uint64_t{info->switches.contextSwitch} << 24;
  *info = saved;
  return answer;
}

constexpr DrvStep kRows[] = {
    {"faaevfs", &VirtualFrameSizes},  {"farows", &RunRows},
    {"farowsat", &OutcomeOf},         {"faabsent", &WithoutCaptureFilter},
    {"faexp", &RunExposureRows},      {"faexpat", &ExposureOutcomeOf},
    {"fafrl", &FrameRateLimits},      {"fadpc", &DefectTable},
    {"faaectx", &ContextSwitchModes},
};

}  // namespace

DRV_STEPS(fa, kRows);
