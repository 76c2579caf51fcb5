// The AD584x dump for the debug agent: focus limits, stabiliser calibration and inner loop, the
// focus calibration and model, the end-stop clamp. One kernel tick before every line keeps the log
// ring from flooding.
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"

namespace {
constexpr float kCountsPerMa = 6.8233333f;
}

int CAutoFocusAD5844::Info() const {
  int n = CAutoFocusDevice::Info();
  const auto line = [this](const char* format, auto... arguments) {
    q6isp::focus::WaitTicks(1);
    return InfoPrint(format, arguments...);
  };
  const double sensitivity = focus_.vcmSensitivity;
  const auto um = [&](int codes) { return codes * sensitivity / kCountsPerMa; };
  n += line("infdPeak / mcupPeak (11 bit DAC): %u %u\n", unsigned{aps_.infdPeak},
            unsigned{aps_.mcupPeak});
  n += line("minHWPos / maxHWPos / maxHWPosLimited (11 bit DAC): %u %u %u\n",
            unsigned{focus_.minHWPos}, unsigned{focus_.maxHWPos}, unsigned{focus_.maxHWPosLimited});
  n +=
      line("margin infd / mcup / mcupLimited (um): %f %f %f\n", um(aps_.infdPeak - focus_.minHWPos),
           um(focus_.maxHWPos - aps_.mcupPeak), um(focus_.maxHWPosLimited - aps_.mcupPeak));
  n += line("gravity limits inf/mac (11 bit DAC): %u %u\n", unsigned{focus_.gravityInf},
            unsigned{focus_.gravityMac});
  n += line("Current GravityZ: %f\n", static_cast<double>(focus_.currentGravityZ));
  n += line("bEnableFocusDACLimiting: %s\n", focus_.bEnableFocusDACLimiting ? "Yes" : "No");
  n += line("macroLimitingMode: %u\n", unsigned{focus_.macroLimitingMode});
  n += line("*****************************************\n");
  n += line("CAutoFocus%s::Ois Calibration Data: \n", row_.name);
  n +=
      line("hToMicrons: %8.8f %8.8f\n", ois_.hToMicrons[0] / 65536.0, ois_.hToMicrons[1] / 65536.0);
  n +=
      line("emCoupling: %8.8f %8.8f\n", ois_.emCoupling[0] / 65536.0, ois_.emCoupling[1] / 65536.0);
  n += line("neutralHallPosition: %d %d\n", int{ois_.neutralHallPosition[0] / 256},
            int{ois_.neutralHallPosition[1] / 256});
  n += line("micronsToB: %f %f\n", ois_.micronsToB[0] / 256.0, ois_.micronsToB[1] / 256.0);
  n +=
      line("micronsToBScaled: %f %f\n", micronsToBScaled_[0] / 256.0, micronsToBScaled_[1] / 256.0);
  n += line("radiansFromXtoH: %f %f\n", double{ois_.radiansFromXtoH[0]},
            double{ois_.radiansFromXtoH[1]});
  n += line("radiansFromXtoB: %f %f\n", double{ois_.radiansFromXtoB[0]},
            double{ois_.radiansFromXtoB[1]});
  n += line("autofocusDampingGel: %s\n",
            ois_.autofocusDampingGel != 0 ? "    PRESENT" : "NOT PRESENT");
  n += line("tilvar drive limit in DAC counts: 0x%x\n", unsigned(tilvarDriveLimit));
  n += line("Cal fudge factor: %f\n", double{ois_.calFudgeFactor});
  if (row_.innerLoop) {
    n += line("CAutoFocusAD5844::Ois Inner Loop Data: \n");
    n += line("H to B X scaling: %f\n", double{ois_.hToBScaling[0]});
    n += line("H to B Y scaling: %f\n", double{ois_.hToBScaling[1]});
    n += line("Em X correction: %f\n", double{ois_.emCorrection[0]});
    n += line("EM Y correction: %f\n", double{ois_.emCorrection[1]});
    n += line("Hall Swap: %s\n", HallSwapped() ? "Yes" : "No");
  }
  n += line("CAutoFocus%s::APS Calibration Data: \n", row_.name);
  n += line("Camera Module: %u\n", unsigned{aps_.cameraModule});
  n += line("DAC_PER_mA: %f\n", double{kCountsPerMa});
  n += line("mA_PER_DAC: %f\n", double{focus_.maPerCount});
  n += line("************ Delta Calibration ************\n");
  n += line("APS_Delta_C0 C1 C2: %f %f %f\n", double{aps_.APS_Delta_C0}, double{aps_.APS_Delta_C1},
            double{aps_.APS_Delta_C2});
  n += line("APS_Lin_C0 C1: %f %f\n", double{aps_.APS_Lin_C0}, double{aps_.APS_Lin_C1});
  n += line("beta_Delta: %f\n", double{aps_.beta_Delta});
  n += line("rho_Delta: %f\n", double{aps_.rho_Delta});
  n += line("***** AF interaction\n");
  n += line("neutral pos: %f\n", focus_.neutral / 256.0);
  n += line("gravity sag: %f\n", focus_.gravitySag / 256.0);
  n += line("***** Distortion\n");
  n += line("focusOffset: %f\n", focus_.focusOffset / 256.0);
  n += line("Offset estimate from OE: %f\n", double{focus_.offsetEstimate});
  n += line("Offset estimate from BESC: %f\n", double{estimate_.bottomStopOffset()});
  n += line("************ Endstop Clamp ************\n");
  n += line("Bottom End-Stop: %f\n", clamp_.bottomEndStop() / 256.0);
  n += line("Bottom End-Stop Flag: %s\n", clamp_.bottomArmed() ? "No" : "Yes");
  n += line("Top End-Stop: %f\n", clamp_.topEndStop() / 256.0);
  n += line("Top End-Stop Flag: %s\n", clamp_.topArmed() ? "No" : "Yes");
  q6isp::focus::WaitTicks(50);
  return n;
}
