// The IMX353T: the IMX353 on platform 164, with one slow mode table, no NVM check at probe, and
// the line length and link setting of its mode written after each set-up.
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX353/CImageSensorIMX353.h"
#include "q6isp/drivers/SENSOR/IMX353/wire/imx353.h"
#include "q6isp/drivers/SENSOR/sensor_rails.h"

namespace {

// Detects the sensor variant by chip identity plus board id and runs it through the IMX353's code
// with its own mode table. Each step calls the base and then, or before that, applies what
// differs: timing state before the base's ConfigSet, and three extra registers after the base's
// InitSettingsSet. Modes run from 0 to 8, and the functions that index the nine-entry tables check
// that limit themselves.
constexpr uint16_t kHdrRatio = 0x0800;  ///< 8.0.

}  // namespace

// Returns a new object, which the caller owns, or nullptr if a check fails. The bus is
// dereferenced and must not be null.
CImageSensor* CImageSensorIMX353T::IsAttached(CSMBusController* bus, const char* name,
                                              CObject* parent,
                                              const sSensorModuleDeviceData* module, unsigned char,
                                              unsigned long) {
  // A missing module record or an expected id of 0 puts no limit on the probe; another chip's id
  // ends it before the bus is used.
  if (module != nullptr && module->expectedSensorId != 0 &&
      module->expectedSensorId != imx353::kChipId) {
    return nullptr;
  }
  uint8_t id[2] = {};
  if (!sensor_kit::ReadIdentity(*bus, imx353::kAddress, imx353::reg::kIdentity, id, 2)) {
    return nullptr;
  }
  if (id[0] != imx353::kIdentityHigh || id[1] != imx353::kIdentityLow353 ||
      sensor_kit::BoardId() != kPlatform) {
    return nullptr;
  }
  return new CImageSensorIMX353T(name, parent, bus, module);
}

CImageSensorIMX353T::CImageSensorIMX353T(const char* name, CObject* parent, CSMBusController* bus,
                                         const sSensorModuleDeviceData* module)
    : CImageSensorIMX353(name, parent, bus, module) {
  requestedHdrRatio = kHdrRatio;
  activeHdrRatio = kHdrRatio;
  thumbnailHDiv = 16;
  thumbnailVDiv = 12;
  // Both start at 1, the value SetUpLinkAndReadBack would give them if they were unset.
  lpdpTransmitter525 = 1;
  lpdpTransmitter550 = 1;
}

// The NVM parser goes with the IMX353's destructor, which releases each resource once.
CImageSensorIMX353T::~CImageSensorIMX353T() = default;

uint32_t CImageSensorIMX353T::IDGet() const { return imx353::kChipId; }

const sCImageSensorConfig* CImageSensorIMX353T::ConfigTable(unsigned long) const {
  return imx353::kConfig353T;
}

const sCImageSensorConfig* CImageSensorIMX353T::ConfigGet(unsigned long mode) const {
  return mode < imx353::kModes353T ? &imx353::kConfig353T[mode] : nullptr;
}

// Derives the timing fields from the mode's record; a mode of 9 or more leaves them as they were.
void CImageSensorIMX353T::ConfigUpdate(unsigned long mode) {
  const sCImageSensorConfig* record = ConfigGet(mode);
  if (record == nullptr) return;
  currentConfig = static_cast<int16_t>(mode);
  totalH = static_cast<uint16_t>(record->lineLength);
  mainClock = record->pixelClock;
  totalV = record->frameLength;
  // Microseconds: 16512 x 1,000,000 / 792,000,000 is about 20.85. The floating-point factor keeps
  // the product from overflowing an int.
  lineTime = record->pixelClock == 0
                 ? 0.0F
                 : static_cast<float>(totalH * 1'000'000.0 / record->pixelClock);
  const uint32_t word = record->masterClock;
  const uint32_t divider = word & 0xFF;
  const uint32_t preDivider = (word >> 8) & 0xFF;
  const uint32_t source = (word >> 24) & 0xFF;
  const uint32_t clock = source == 1 || source == 2 ? 1'056'000'000U : 1'600'000'000U;
  // For 0x0100041E the source is 1, the pre-divider 4 and the divider 30: 1,056,000,000 / 4 / 30 =
  // 8,800,000 Hz. A zero divider gives 0.
  strobeClock = divider == 0 || preDivider == 0 ? 0 : clock / preDivider / divider;
  ForgetGainCodes();
}

// Returns 0 whatever the base's sequence reports.
uint32_t CImageSensorIMX353T::ConfigSet(unsigned long mode) {
  ConfigUpdate(mode);
  (void)CImageSensorIMX353::ConfigSet(mode);
  return 0;
}

uint32_t CImageSensorIMX353T::InitSettingsSet(unsigned int mode) {
  (void)CImageSensorIMX353::InitSettingsSet(mode);
  // The mode check also guards the index into the nine-entry table below.
  if (sensor_kit::BoardId() != kPlatform || mode >= imx353::kModes353T) return 0;
  // Written last because the base's set-up resets the chip and sends whole register lists, which
  // could replace these values.
  const imx353::ModeExtra& extra = imx353::kModeExtras353T[mode];
  (void)RegOneByteUpdate(imx353::reg::kLineLengthDouble, extra.lineLengthHigh);
  (void)RegOneByteUpdate(imx353::reg::kLineLengthDouble + 1, extra.lineLengthLow);
  (void)RegOneByteUpdate(imx343::reg::kLpdpLinkSetting, extra.linkSetting);
  return 0;
}

uint32_t CImageSensorIMX353T::InfoGet(sCImageSensorInfo* info) const {
  return CImageSensorIMX353::InfoGet(info);
}
