// The AD5842's dump: its focus limits with the stop codes, its stabiliser calibration with the
// tilvar gel and boost, the older two-channel record (each channel's coefficients, the tilvar
// interaction sets at the neutral and the macro height, the end-stop values and the
// temperature-corrected offsets), then the delta calibration and the end-stop clamp.
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"

namespace {
// Widens a float exactly, so the value handed to a %f conversion is plainly a double and keeps its
// digits.
double F(float value) { return value; }
}  // namespace

// Adds up what the base class, the section methods and the Line calls return; their order here is
// the order of the dump. The wait comes after the last line and is not part of the sum.
int CAutoFocusAD5842::Info() const {
  int n = CAutoFocusDevice::Info();
  n += InfoFocusLimits();
  n += Line("topEndStopZDAC: %d\n", int{aps_.topEndStopZDAC});
  n += Line("bottomEndStopZDAC: %d\n", int{aps_.bottomEndStopZDAC});
  n += InfoOisCalibration();
  n += Line("tilvarDampingGel: %s\n", ois_.tilvarDampingGel != 0 ? "    PRESENT" : "NOT PRESENT");
  n += Line("Boost Scaling: %s\n", tilvarBoost ? "Yes" : "No");
  n += InfoTableModel();
  n += InfoDeltaCalibration();
  n += InfoEndstopClamp();
  q6isp::focus::WaitTicks(50);
  return n;
}

// Reads the record through RecordChannel, the same accessor that feeds table_.Build, so the
// coefficients appear in the form the table model takes them.
int CAutoFocusAD5842::InfoTableModel() const {
  int n = Line("CAutoFocusAD5842::APS Calibration Data: \n");
  // Index 0 is west and 1 is east, matching the W / E order of the end-stop readings and channel
  // offsets below.
  const char* const sides[] = {"west", "east"};
  for (size_t c = 0; c < 2; ++c) {
    const ad584x::sAD5842TableChannel k = RecordChannel(c);
    n += Line("pAPSCalData->%s c0..c5: %d %d %d %d %d %d\n", sides[c], int{k.c[0]}, int{k.c[1]},
              int{k.c[2]}, int{k.c[3]}, int{k.c[4]}, int{k.c[5]});
    n += Line("pAPSCalData->%s g1..g5: %d %d %d %d %d\n", sides[c], int{k.g[0]}, int{k.g[1]},
              int{k.g[2]}, int{k.g[3]}, int{k.g[4]});
    // The reference temperature is held in 1/256 degree: 6400 prints as 25.0.
    n += Line("pAPSCalData->%s offset / fixed / reference temp: %d %d %f\n", sides[c],
              int{k.offsetConstant}, int{k.fixedTerm}, k.referenceTemp / 256.0);
    n += Line("pAPSCalData->%s linear / quadratic / gain / temperature gain: %d %d %d %d\n",
              sides[c], int{k.linear}, int{k.quadratic}, int{k.gain}, int{k.temperatureGain});
    n += Line("pAPSCalData->%s self-coupling p / n: %d %d\n", sides[c], int{k.selfCouplingP},
              int{k.selfCouplingN});
  }
  // The names must follow RecordTilvar's index order, or a set is printed under the wrong side or
  // height.
  const char* const heights[] = {"west neutral", "west macro", "east neutral", "east macro"};
  for (size_t i = 0; i < 4; ++i) {
    const sApsTilvarCalData t = RecordTilvar(i);
    n += Line("tilvar interaction %s: %d %d %d %d %d drive %d %d\n", heights[i], int{t.position[0]},
              int{t.position[1]}, int{t.position[2]}, int{t.position[3]}, int{t.position[4]},
              int{t.drive[0]}, int{t.drive[1]});
  }
  n += Line("NVM end-stop values W / E / temp: %d %d %f\n", int{aps_.tableEndStopRaw[0]},
            int{aps_.tableEndStopRaw[1]}, F(aps_.tableEndStopTemp));
  n += Line("sysconfig->offset_W / offset_E / sensor_temp: %d %d %f\n", int{focus_.sysOffsetW},
            int{focus_.sysOffsetE}, F(focus_.sysSensorTemp));
  n += Line("sysconfig corrected offsets W / E: %f %f\n", F(table_.channelOffset(0)),
            F(table_.channelOffset(1)));
  n += Line("beta recalibrated: %s\n", table_.betaRecalibrated() ? "Yes" : "No");
  // Both are Q16 millimetres, so 262144 prints as 4.0. On the chart path APSGetFocusOffset
  // overwrites them, and the dump then shows the derived lengths.
  n += Line("table / delta focal length: %f %f\n", aps_.tableFocalLength / 65536.0,
            aps_.EFL / 65536.0);
  // Q8 micrometres: 2560 prints as 10.0.
  n += Line("table / delta focus offset: %f %f (%s in use)\n", modelOffset_[0] / 256.0,
            modelOffset_[1] / 256.0, deltaOptics_ ? "delta" : "table");
  n += Line("endstop offset: %f\n", F(estimate_.endstopOffset()));
  return n;
}
