// The IMX303's reserved debug levels: the calibration printers and the sync-mode switch.
#include <cstdio>
#include <cstring>

#include "q6isp/drivers/SENSOR/IMX303/CImageSensorIMX303.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint8_t kProjectQM = 13;
constexpr uint8_t kProjectJD = 14;
// None of these may be 0, because the dump functions take a distance of 0 to mean the base block.
constexpr int kChartDistances[5] = {400, 700, 1000, 1500, 2000};
constexpr const char* kHeads[8] = {"error_reprojection_mean",
                                   "error_reprojection_max",
                                   "efl",
                                   "radius",
                                   "oc_x",
                                   "oc_y",
                                   "dis_oc_x",
                                   "dis_oc_y"};
constexpr const char* kC4Sets[4] = {"base_inverse_order_", "dynamic_inverse_order_", "base_order_",
                                    "dynamic_order_"};
constexpr const char* kC3ApproxSets[4] = {"base_approx_inverse_coef_order_",
                                          "dynamic_approx_inverse_coef_order_",
                                          "base_approx_coef_order_", "dynamic_approx_coef_order_"};
constexpr const char* kTilvar[4] = {"tilvar_h1", "tilvar_h2", "tilvar_b1", "tilvar_b2"};

/// Prints the record's values in order, one line a field.
class FieldPrinter {
 public:
  // `wide` selects 8-byte doubles over 4-byte floats. The block and prefix pointers are kept, not
  // copied, so both must outlive the printer.
  FieldPrinter(const uint8_t* block, bool wide, const char* prefix)
      : block_(block), wide_(wide), prefix_(prefix) {}
  // The position comes purely from the number of earlier calls, as no name is tied to an offset. A
  // missing or extra call prints later values under the wrong names. The copy through memcpy
  // allows for doubles that start at offset 4 of the record.
  void Line(const char* name) {
    double value = 0.0;
    if (wide_) {
      std::memcpy(&value, block_ + offset_, sizeof value);
      CLogger::Print("         %s%s= %.16f\n", prefix_, name, value);
      offset_ += 8;
    } else {
      float single = 0.0F;
      std::memcpy(&single, block_ + offset_, sizeof single);
      CLogger::Print("         %s%s = %f\n", prefix_, name, static_cast<double>(single));
      offset_ += 4;
    }
  }
  // Both ends are inclusive, so 0 to 14 in steps of 2 prints eight lines. `step` must be positive
  // for the loop to end.
  void Numbered(const char* stem, int first, int last, int step, const char* tail = "") {
    char name[64];
    for (int n = first; n <= last; n += step) {
      std::snprintf(name, sizeof name, "%s%d%s", stem, n, tail);
      Line(name);
    }
  }

 private:
  const uint8_t* block_;
  bool wide_;
  const char* prefix_;
  size_t offset_ = 0;
};

// The call order has to mirror the rows of C3Chart and C4Chart. The older layout comes to 22 lines
// and the newer to 47, each with four more for QM, matching the optional rows at the end of those
// tables.
void ChartFields(FieldPrinter& p, bool c3, bool qm) {
  p.Line("mag_oc_x");
  p.Line("mag_oc_y");
  p.Numbered("focus", 1, 5, 1, "_pfl");
  p.Numbered("focus", 1, 5, 1, "_dac");
  p.Numbered("focus", 1, 5, 1, "_aps_e");
  if (c3) {
    p.Numbered("focus", 1, 5, 1, "_sensor_temp");
  } else {
    p.Numbered("focus", 1, 5, 1, "_aps_w");
    char name[32];
    // The two temperatures alternate in the record, focus by focus, so two separate Numbered runs
    // would mislabel them.
    for (int n = 1; n <= 5; ++n) {
      std::snprintf(name, sizeof name, "focus%d_sensor_temp", n);
      p.Line(name);
      std::snprintf(name, sizeof name, "focus%d_driver_temp", n);
      p.Line(name);
    }
    p.Numbered("focus", 1, 5, 1, "_coil_resistance_e");
    p.Numbered("focus", 1, 5, 1, "_coil_resistance_w");
    p.Numbered("focus", 1, 5, 1, "_coil_temp");
  }
  if (qm) {
    for (const char* name : kTilvar) p.Line(name);
  }
}

}  // namespace

// Levels handled here return the current level and do not reach the base class, so they act as
// one-off commands and leave the debug level as it is.
int CImageSensorIMX303::DbgLevelSet(int level) {
  switch (level) {
    case 100:
      // The printer reads straight from the buffer, so the null check has to happen here.
      if (distortion != nullptr) ShowDistortionData();
      return DbgLevelGet();
    case 101:
      ShowExtBaseData();
      return DbgLevelGet();
    // Accepted with no action, which keeps these two levels from reaching the base class.
    case 102:
    case 103:
      return DbgLevelGet();
    case 104:
      PrintFocusSummary();
      return DbgLevelGet();
    case 190:
    case 191:
      syncMode = level == 190 ? kSyncMaster : kSyncFreeRunning;
      CLogger::Print("%s: SyncMode %d\n", "DbgLevelSet", level == 190 ? 1 : 0);
      return DbgLevelGet();
    default:
      return CImageSensor::DbgLevelSet(level);
  }
}

// The temperatures and distances are read straight from the module memory, so this works without
// an APS record. For other projects the prefix is empty.
void CImageSensorIMX303::PrintFocusSummary() const {
  const char* prefix = nvm[1] == kProjectQM ? "QM" : nvm[1] == kProjectJD ? "JD" : "";
  CLogger::Print("%s AF Infinity Down plus Offset (INFD+) 11 bit unsigned DAC: %8d\n", prefix,
                 int{focusEndPoints[0]});
  CLogger::Print("%s AF Macro Up plus Offset (MCUP+) 11 bit unsigned DAC:      %8d\n", prefix,
                 int{focusEndPoints[1]});
  CLogger::Print("%s AF Infinity Down peak (pINFD) 11 bit unsigned DAC:        %8d\n", prefix,
                 int{focusEndPoints[2]});
  CLogger::Print("%s AF Macro Up peak (pMCUP) 11 bit unsigned DAC:             %8d\n", prefix,
                 int{focusEndPoints[3]});
  // The second byte is shifted to the top of the 16-bit argument because ConvertWord takes its low
  // part from there. Bytes 0x01 and 0x90 give 400.
  const auto word = [this](size_t at) {
    return ConvertWord(nvm[at], 8, uint32_t{nvm[at + 1]} << 8, 8);
  };
  // A negative word becomes a large unsigned value here, but the 8.8 conversion masks it back to
  // 16 bits: 0xFF80 still prints as -0.5, and 0x1980 as 25.5.
  const auto temperature = [&](size_t at) {
    return static_cast<double>(ConvertQS(static_cast<uint32_t>(word(at)), 8, 8, 0));
  };
  CLogger::Print("%s APS_sensor_infinity_temp[0x4CE,0x4CF]:                    %8.8f\n", prefix,
                 temperature(0x4CE));
  CLogger::Print("%s APS_sensor_macro_temp[0x4DA,0x4DB]:                       %8.8f\n", prefix,
                 temperature(0x4DA));
  CLogger::Print("%s APS_macro_ChartDistance[0x54A,0x54B]:                     %8.8f\n", prefix,
                 static_cast<double>(word(0x54A)));
  CLogger::Print("%s APS_infinity_ChartDistance[0x54C,0x54D]:                  %8.8f\n", prefix,
                 static_cast<double>(word(0x54C)));
}

void CImageSensorIMX303::ShowDistortionData() const {
  const bool qm = nvm[1] == kProjectQM;
  if (qm) CLogger::Print("\nQM Distortion Data:\n");
  if (nvm[1] == kProjectJD) CLogger::Print("\nJD Distortion Data:\n");
  const bool c3 = LayoutByte() < 64;
  const size_t base = 4;
  // These starts and sizes repeat the destinations set in C3Chart and C4Chart, and have to change
  // together with them.
  const size_t chartStart = c3 ? 548 : 164;
  const size_t chartBytes = c3 ? 208 : 204;
  if (c3) {
    DumpDistortionC3(distortion + base, 0, qm);
  } else {
    DumpDistortionC4(distortion + base, 0, qm);
  }
  for (size_t k = 0; k < 5; ++k) {
    CLogger::Print("    Chart%d:\n", kChartDistances[k]);
    const uint8_t* block = distortion + chartStart + chartBytes * k;
    if (c3) {
      DumpDistortionC3(block, kChartDistances[k], qm);
    } else {
      DumpDistortionC4(block, kChartDistances[k], qm);
    }
  }
}

// A distance of 0 selects the base block: 8 head values and 4 sets of 8 make the 40 floats that
// C4Base writes. Any other distance goes into the prefix and prints a chart block; the longest,
// "chart2000_", fits the 16 characters.
void CImageSensorIMX303::DumpDistortionC4(const void* block, int chartDistance, bool qm) const {
  char prefix[16];
  if (chartDistance == 0) {
    std::snprintf(prefix, sizeof prefix, "%s", qm ? "qm_dis_" : "jd_dis_");
  } else {
    std::snprintf(prefix, sizeof prefix, "chart%d_", chartDistance);
  }
  FieldPrinter p(static_cast<const uint8_t*>(block), false, prefix);
  if (chartDistance != 0) {
    ChartFields(p, false, qm);
    return;
  }
  for (const char* name : kHeads) p.Line(name);
  for (const char* set : kC4Sets) p.Numbered(set, 0, 14, 2);
}

void CImageSensorIMX303::DumpDistortionC3(const void* block, int chartDistance, bool qm) const {
  char prefix[16];
  if (chartDistance == 0) {
    std::snprintf(prefix, sizeof prefix, "%s", qm ? "qm_dis_" : "jd_dis_");
  } else {
    std::snprintf(prefix, sizeof prefix, "chart%d_", chartDistance);
  }
  FieldPrinter p(static_cast<const uint8_t*>(block), true, prefix);
  if (chartDistance != 0) {
    ChartFields(p, true, qm);
    return;
  }
  for (const char* name : kHeads) p.Line(name);
  // Orders 2 to 14 give the 7 coefficients of a plain set and 2 to 16 the 8 of an approximation
  // set. With the heads that is 8 + 28 + 32 = 68 doubles, the row count of C3Base.
  for (const char* set : kC4Sets) p.Numbered(set, 2, 14, 2);
  for (const char* set : kC3ApproxSets) p.Numbered(set, 2, 16, 2);
}

void CImageSensorIMX303::ShowExtBaseData() const {
  // The driver creates no extrinsic-base record, so there is nothing to print.
}
