// The capacitance monitor's NTC calibration (the module's Steinhart-Hart coefficients) and its
// debug functions.
#include <cmath>

#include "base/arithmetic.h"
#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/CAPACITY/CZelkor";

/// The standard NTC that TemperatureCal(float) assumes: 10 kΩ at 25 °C, beta 3435.
constexpr double kNominalOhms = 10000.0;
constexpr double kBeta = 3435.0;
constexpr double kInverseNominalKelvin = 0.0033540164346805303;  // 1 / 298.15
constexpr double kKelvinOffset = 273.15;

/// Debug function 2's sample temperatures, °C.
constexpr float kSampleCelsius[] = {51.0f, 15.0f, 40.0f, 50.0f};
/// Function 2's third form: b in hundredths of a degree, offset by this.
constexpr int64_t kCentidegreeOffset = 10000;
constexpr double kCoefficientScale = 1e8;

}  // namespace

float CZelkor::TemperatureCal(int ohms) {
  if (serial_[0] == '\0') GetOTPMap(false);
  if (ntcA_ == ntcB_ && ntcB_ == ntcC_) return kNoCalibration;
  const float l = static_cast<float>(std::log(static_cast<double>(ohms)));
  const float inverse = 1.0f / (ntcA_ + ntcB_ * l + ntcC_ * l * l * l);
  return static_cast<float>(static_cast<double>(inverse) - kKelvinOffset);
}

float CZelkor::TemperatureCal(float celsius) {
  const double ohms =
      kNominalOhms * std::exp(kBeta * (1.0 / (static_cast<double>(celsius) + kKelvinOffset) -
                                       kInverseNominalKelvin));
  return TemperatureCal(base::SaturateCast<int>(ohms));
}

uint64_t CZelkor::SpecialFn(uint64_t fn, uint64_t a, uint64_t b, uint64_t c) {
  switch (fn) {
    case 0:
      (void)Reset();
      InfoPrint("Zelkor Capacitance: %d\n", static_cast<int>(Capacitance(eMeasureQPCapFull)));
      break;
    case 1:
      GetOTPMap(false);
      break;
    case 2:
      if (a == 0) {
        for (float celsius : kSampleCelsius) {
          InfoPrint("Example ntc temp cal: %f\n", static_cast<double>(TemperatureCal(celsius)));
        }
      } else if (a == 1) {
        InfoPrint("Example ntc R temp cal: %f\n",
                  static_cast<double>(TemperatureCal(static_cast<int>(b))));
      } else {
        const float celsius =
            static_cast<float>(static_cast<int64_t>(b) - kCentidegreeOffset) / 100.0f;
        InfoPrint("Example ntc temp cal: %f\n", static_cast<double>(TemperatureCal(celsius)));
      }
      break;
    case 3:
      ntcA_ = static_cast<float>(static_cast<int32_t>(a) / kCoefficientScale);
      ntcB_ = static_cast<float>(static_cast<int32_t>(b) / kCoefficientScale);
      ntcC_ = static_cast<float>(static_cast<int32_t>(c) / kCoefficientScale);
      InfoPrint("[BRINDO] - NTC Calibration:  a %f, b %f, c %f\n", double{ntcA_}, double{ntcB_},
                double{ntcC_});
      break;
    case 4: {
      uint8_t bytes[16];
      for (int n = 0; n < 8; ++n) {
        bytes[n] = static_cast<uint8_t>(a >> (56 - 8 * n));
        bytes[8 + n] = static_cast<uint8_t>(b >> (56 - 8 * n));
      }
      char text[kSerialBytes] = {};
      if (!Base34SNString(bytes, text, sizeof text)) {
        VRN_WARNING("base34 input incorrect! %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n",
                    bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7],
                    bytes[8], bytes[9], bytes[10]);
      }
      InfoPrint("base34 SN: %s\n", text);
      break;
    }
    default:
      break;
  }
  return 0;
}
