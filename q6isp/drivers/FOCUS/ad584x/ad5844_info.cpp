// The AD584x dump for the debug agent: focus limits, stabiliser calibration and inner loop, the
// focus calibration and model, the interaction coefficients, the optics, the offset estimates and
// the end-stop clamp. One kernel tick before every line keeps the log ring from flooding; the
// dump runs on the debug agent's stack, so each group is a function of its own with a small frame.
//
// Formats: 16-fraction-bit fields × 2^-16 with "%8.8f", Q8 fields × 2^-8, `neutralHallPosition`
// divided toward zero, booleans as "Yes" / "No", register words as "%08X", DAC-code differences
// also in µm (difference × VCM sensitivity / 6.8233333), the end-stop flags inverted.
#include "q6isp/drivers/FOCUS/ad584x/CAutoFocusAD5844.h"
#include "q6isp/drivers/FOCUS/focus_bus.h"

namespace {

// DAC codes per milliampere. Dividing a code difference by this gives mA, and multiplying by a
// sensitivity in um/mA gives um: 68 codes at 1.0 um/mA are 68 / 6.8233333, about 9.97 um.
// InfoApsCalibration prints the reciprocal as a literal of its own, so the two numbers have to
// change together.
constexpr double kCountsPerMa = 6.8233333;
// Passed to Line as the format string itself, not as a "%s" argument, so it must stay free of
// percent signs.
constexpr char kStars[] = "*****************************************\n";  // 41

// Widens to the double that "%f" reads. It does no scaling, so a raw fixed-point field passed here
// would print 256 or 65536 times too large.
double F(float value) { return value; }
// The divisor is a double, so sign and fraction survive: 320 gives 1.25 and -384 gives -1.5. The
// parameter is an int32_t, so a float argument would lose its fraction before the division.
double Q8(int32_t value) { return value / 256.0; }
// 98304 gives 1.5. The result is exact, because a double holds any int32_t and dividing by a power
// of two only changes the exponent.
double Q16(int32_t value) { return value / 65536.0; }
const char* YesNo(bool value) { return value ? "Yes" : "No"; }

}  // namespace

void CAutoFocusAD5844::InfoTick() { q6isp::focus::WaitTicks(1); }

// Runs the groups in a fixed order and returns the sum of what they return, starting from the base
// class's own dump. It is const and works from the driver's stored state: the values are the
// copies held in memory, not registers read back from the chip.
int CAutoFocusAD5844::Info() const {
  int n = CAutoFocusDevice::Info();
  n += InfoFocusLimits();
  n += InfoOisCalibration();
  // The same row_ flag makes InitInnerLoop return early, so this block is printed just for rows
  // whose inner-loop registers get programmed. Inner-loop gain, scale and gain register are still
  // printed for other rows, at the end of InfoDistortion.
  if (row_.innerLoop) n += InfoOisInnerLoop();
  n += InfoApsCalibration();
  n += InfoDeltaCalibration();
  // Both calls print the same labels, so the header line is the only thing in the log that tells
  // the wide coefficients from the tele ones.
  n += InfoOisInteraction("***** OIS interaction: Wide\n", aps_.oisInterWide);
  n += InfoOisInteraction("***** OIS interaction: Tele\n", aps_.oisInterTele);
  n += InfoAfInteraction();
  n += InfoDistortion();
  n += InfoEndstopClamp();
  // Holds the return back for 50 ticks after the last group, so a caller that logs straight
  // afterwards starts behind this pause.
  q6isp::focus::WaitTicks(50);
  return n;
}

// Compares the calibrated peaks and gravity limits with the hardware range. Differences are taken
// in codes first and converted by the um lambda afterwards, so a pair of code and um figures on
// one line comes from the same subtraction.
int CAutoFocusAD5844::InfoFocusLimits() const {
  // The um figures use the sensitivity held in focus_. The ois_ and aps_ structures have their own
  // vcmSensitivity, printed in later groups; when those differ from this one, recomputing a figure
  // from them will not match the log.
  const double s = focus_.vcmSensitivity;
  const auto um = [s](int codes) { return codes * s / kCountsPerMa; };
  const int inf = aps_.infdPeak, mac = aps_.mcupPeak;
  // The MAX pair measures the room between the hardware ends and dacLower / dacUpper. With
  // minHWPos 100 and dacLower 180 it is 80 codes, which at 1.0 um/mA prints as about 11.72 um.
  const int deltaInfMax = focus_.dacLower - focus_.minHWPos;
  const int deltaMacMax = focus_.maxHWPos - focus_.dacUpper;
  // The actual pair uses the gravity limits instead. The macro side also counts from
  // maxHWPosLimited rather than maxHWPos, so it can differ from its MAX partner even when
  // gravityMac equals dacUpper. Being signed, a gravity limit outside the range shows up as a
  // negative number.
  const int deltaInf = focus_.gravityInf - focus_.minHWPos;
  const int deltaMac = focus_.maxHWPosLimited - focus_.gravityMac;
  int n = Line("infdPeak / mcupPeak (11 bit DAC): %u %u\n", unsigned(inf), unsigned(mac));
  n += Line("minHWPos / maxHWPos / maxHWPosLimited (11 bit DAC): %u %u %u\n",
            unsigned{focus_.minHWPos}, unsigned{focus_.maxHWPos}, unsigned{focus_.maxHWPosLimited});
  // A positive margin means the peak lies inside the range. The third figure repeats the second
  // against maxHWPosLimited, so the two differ by exactly the distance between the two upper
  // limits.
  n += Line("margin infd / mcup / mcupLimited (um): %f %f %f\n", um(inf - focus_.minHWPos),
            um(focus_.maxHWPos - mac), um(focus_.maxHWPosLimited - mac));
  n += Line("deltaInf/deltaMac MAX (11 bit DAC): %d %d (um): %f %f\n", deltaInfMax, deltaMacMax,
            um(deltaInfMax), um(deltaMacMax));
  n += Line("deltaInf/deltaMac actual (11 bit DAC): %d %d (um): %f %f\n", deltaInf, deltaMac,
            um(deltaInf), um(deltaMac));
  n += Line("gravity limits inf/mac (11 bit DAC): %u %u\n", unsigned{focus_.gravityInf},
            unsigned{focus_.gravityMac});
  n += Line("Current GravityZ: %f\n", F(focus_.currentGravityZ));
  // The value is printed even when the override is off, so read it together with the Yes / No
  // before it.
  n += Line("GravityZ Override/Value: %s %f\n", YesNo(gravityOverride != 0),
            F(gravityOverrideValue));
  // These step values come from aps_. InfoOisCalibration prints a start step under the same label
  // from ois_, so the group a line stands in decides which calibration it belongs to.
  n += Line("vcmStartStepDAC/valid: %u %u\n", unsigned{aps_.vcmStartStepDAC},
            unsigned{aps_.vcmStartStepValid});
  n += Line("vcmEndStepDAC/valid: %u %u\n", unsigned{aps_.vcmEndStepDAC},
            unsigned{aps_.vcmEndStepValid});
  n += Line("vcmEndStepFlag: %u\n", unsigned{aps_.vcmEndStepFlag});
  n += Line("bEnableFocusDACLimiting: %s\n", YesNo(focus_.bEnableFocusDACLimiting));
  n += Line("macroLimitingMode: %u\n", unsigned{focus_.macroLimitingMode});
  return n;
}

// Mixes the calibration as stored in ois_ with values the driver keeps beside it:
// micronsToBScaled_, the travel limits, the gravity limits and the drive limit. A wrong figure of
// the second kind points at the code that derives it, not at the stored calibration.
int CAutoFocusAD5844::InfoOisCalibration() const {
  const auto& o = ois_;
  int n = Line(kStars);
  n += Line("CAutoFocus%s::Ois Calibration Data: \n", row_.name);
  n += Line("Controller Version: %08X\n", unsigned{o.controllerVersion});
  n += Line("Controller Version IL: %08X\n", unsigned{o.controllerVersionIL});
  n += Line("hToMicrons: %8.8f %8.8f\n", Q16(o.hToMicrons[0]), Q16(o.hToMicrons[1]));
  n += Line("emCoupling: %8.8f %8.8f\n", Q16(o.emCoupling[0]), Q16(o.emCoupling[1]));
  // Integer division drops the fraction toward zero: -300 prints as -1, where a right shift would
  // give -2 and Q8 -1.171875. Hall positions closer to zero than 256 raw units therefore print as
  // 0.
  n += Line("neutralHallPosition: %d %d\n", int{o.neutralHallPosition[0] / 256},
            int{o.neutralHallPosition[1] / 256});
  n += Line("micronsToB: %f %f\n", Q8(o.micronsToB[0]), Q8(o.micronsToB[1]));
  // The scaled pair is what OisCalibrationInnerLoopDataSet multiplies into the f matrix, while the
  // unscaled pair above supplies its Y to X ratio. Both are needed to retrace that computation
  // from a log.
  n += Line("micronsToBScaled: %f %f\n", Q8(micronsToBScaled_[0]), Q8(micronsToBScaled_[1]));
  n += Line("radiansFromXtoH: %f %f\n", F(o.radiansFromXtoH[0]), F(o.radiansFromXtoH[1]));
  n += Line("radiansFromXtoB: %f %f\n", F(o.radiansFromXtoB[0]), F(o.radiansFromXtoB[1]));
  n += Line("hallOffsetTrim: %08X %08X\n", unsigned{o.hallOffsetTrim[0]},
            unsigned{o.hallOffsetTrim[1]});
  // The leading blanks pad both texts to eleven characters, which keeps the column aligned.
  n +=
      Line("autofocusDampingGel: %s\n", o.autofocusDampingGel != 0 ? "    PRESENT" : "NOT PRESENT");
  n += Line("vcmSensitivity: %f\n", F(o.vcmSensitivity));
  n += Line("vcmStartStepDAC/valid: %u %u\n", unsigned{o.vcmStartStepDAC},
            unsigned{o.vcmStartStepValid});
  n +=
      Line("gravity DAC limits inf/mac: %6d %6d\n", int{focus_.gravityInf}, int{focus_.gravityMac});
  n += Line("tilvar drive limit in DAC counts: 0x%x\n", unsigned(tilvarDriveLimit));
  // The four-element limit arrays in this group share one order: +X, -X, +Y, -Y. Here P and N
  // stand for the positive and negative side, so index 1 is -X and index 2 is +Y.
  n += Line("hardStopPX/NX: %f %f\n", Q8(o.hardStop[0]), Q8(o.hardStop[1]));
  n += Line("hardStopPY/NY: %f %f\n", Q8(o.hardStop[2]), Q8(o.hardStop[3]));
  n += Line("contactHardStopPX/NX: %f %f\n", Q8(o.contactHardStop[0]), Q8(o.contactHardStop[1]));
  n += Line("contactHardStopPY/NY: %f %f\n", Q8(o.contactHardStop[2]), Q8(o.contactHardStop[3]));
  n += Line("contact margin (um): %u\n", unsigned{o.contactMargin});
  // The raw and inner limits use the same order and scale as the hard stops above, so the lines
  // can be compared column by column.
  n += Line("travel limits raw +X -X +Y -Y: %f %f %f %f\n", Q8(rawLimits_[0]), Q8(rawLimits_[1]),
            Q8(rawLimits_[2]), Q8(rawLimits_[3]));
  n += Line("travel limits inner +X -X +Y -Y: %f %f %f %f\n", Q8(innerLimits_[0]),
            Q8(innerLimits_[1]), Q8(innerLimits_[2]), Q8(innerLimits_[3]));
  n += Line("tlr_BzH_emCoupling_p: %f %f\n", F(o.tlr_BzH_emCoupling_p[0]),
            F(o.tlr_BzH_emCoupling_p[1]));
  n += Line("tlr_BzH_emCoupling_n: %f %f\n", F(o.tlr_BzH_emCoupling_n[0]),
            F(o.tlr_BzH_emCoupling_n[1]));
  // Each row points at the first of two consecutive floats, and the loop reads elements 0 and 1. A
  // row added here must therefore name an array of at least two; a single float's address would
  // make the second read run past it.
  const std::pair<const char*, const float*> quadratic[] = {
      {"tlr_H[0]_quad_y", o.tlr_H0_quad_y}, {"tlr_H[1]_quad_x", o.tlr_H1_quad_x},
      {"tlr_B1_quad_y", o.tlr_B1_quad_y},   {"tlr_B2_quad_x", o.tlr_B2_quad_x},
      {"tlr_H[1]_quad_y", o.tlr_H1_quad_y}, {"tlr_H[0]_quad_x", o.tlr_H0_quad_x}};
  for (const auto& [label, pair] : quadratic) {
    n += Line("%s: %f %f\n", label, F(pair[0]), F(pair[1]));
  }
  n += Line("Cal fudge factor: %f\n", F(o.calFudgeFactor));
  // One bit is tested with a mask, so other bits set in flags do not affect the answer.
  n += Line("Using new calculation: %s\n",
            YesNo((o.flags & ad584x::ois_flags::kNewCalculation) != 0));
  n += Line("Focus Actuator ID: %02X\n", unsigned{o.focusActuatorId});
  return n;
}

// Prints the inputs from which OisCalibrationInnerLoopDataSet builds the first matrix words,
// before any fixed-point conversion. An hToBScaling of 1.5 shown here becomes 3072 in the register
// word.
int CAutoFocusAD5844::InfoOisInnerLoop() const {
  const auto& o = ois_;
  int n = Line("CAutoFocus%s::Ois Inner Loop Data: \n", row_.name);
  n += Line("H to B X scaling: %f\n", F(o.hToBScaling[0]));
  n += Line("H to B Y scaling: %f\n", F(o.hToBScaling[1]));
  n += Line("Em X correction: %f\n", F(o.emCorrection[0]));
  n += Line("EM Y correction: %f\n", F(o.emCorrection[1]));
  n += Line("APS X res freq: %f\n", F(o.apsXResFreq));
  n += Line("APS X res Q factor: %f\n", F(o.apsXResQ));
  n += Line("tlr_Hall_Spin_Mode: %02X\n", unsigned{o.tlr_Hall_Spin_Mode});
  // Calls the same test that picks the order of the rotation terms in
  // OisCalibrationInnerLoopDataSet, so the log shows the branch that computation takes for the
  // current state.
  n += Line("Hall Swap: %s\n", YesNo(HallSwapped()));
  // A value of -1 turns that Hall axis by half a circle in the rotation matrix. Other values leave
  // the angle as calibrated.
  n += Line("signHx[0] signHx[1]: %d %d\n", int{o.signHx[0]}, int{o.signHx[1]});
  // X is the first seven, Y the next: tau1, tau2, rho1, rho2, resFreqHz, resFreqQ, Temp.
  const char* const labels[] = {
      "ViscoElastic tau1",      "ViscoElastic tau2",     "ViscoElastic rho1", "ViscoElastic rho2",
      "ViscoElastic resFreqHz", "ViscoElastic resFreqQ", "ViscoElastic Temp"};
  // Reads X at i and Y at 7 + i: "resFreqHz" is index 4 for X and 11 for Y. The last read is index
  // 13, so the array needs fourteen elements and the labels have to keep the stored order.
  for (size_t i = 0; i < 7; ++i) {
    n += Line("%s X/Y: %f %f\n", labels[i], F(o.viscoElastic[i]), F(o.viscoElastic[7 + i]));
  }
  return n;
}

// Beside the aps_ calibration this group shows the register words in words_ and the offsets in
// focus_ and estimate_. Labels starting with "driver>" mark the words held by the driver.
int CAutoFocusAD5844::InfoApsCalibration() const {
  const auto& a = aps_;
  int n = Line("CAutoFocus%s::APS Calibration Data: \n", row_.name);
  n += Line("Camera Module: %02X\n", unsigned{a.cameraModule});
  n += Line("Camera Build: %02X\n", unsigned{a.cameraBuild});
  n += Line("Camera Config: %02X\n", unsigned{a.cameraConfig});
  n += Line("Camera Ver: %02X\n", unsigned{a.cameraVer});
  // The fields are signed, and the cast to unsigned keeps the bit pattern that "%08X" expects: -1
  // prints as FFFFFFFF.
  n += Line("Controller Version: %08X\n", static_cast<unsigned>(int32_t{a.controller}));
  n += Line("Controller Version IL: %08X\n", static_cast<unsigned>(int32_t{a.controllerSecondary}));
  n += Line("Controller Version IDOL: %08X\n", static_cast<unsigned>(int32_t{a.controllerModel}));
  n += Line("driver> apsCurrentBiasReg: %08X\n", unsigned{words_.apsCurrentBias});
  n += Line("driver> afeOffsetReg: %08X\n", unsigned{words_.afeOffset});
  n += Line("driver> afeGainReg: %08X\n", unsigned{words_.afeGain});
  n += Line("driver> oisBiasReg: %08X\n", unsigned{words_.oisBias});
  // This flag and the raw-offset flag below tell which source the focus offset came from. Read
  // them before comparing z_offset, the endstop offset and the sysCfg offset, which are printed
  // whichever source is in use.
  n += Line("Using new focus offset value?: %s\n", YesNo(focus_.usingNewFocusOffset));
  // zOffset is a Q8 integer, while the endstop and sysCfg offsets below are already floats.
  // Swapping the helpers would put the line out by a factor of 256 or drop a fraction.
  n += Line("z_offset: %f\n", Q8(focus_.zOffset));
  n += Line("PFL_Correction from sys: %d\n", int{focus_.pflCorrection});
  n += Line("Using APS RAW offset value: %s\n", YesNo(focus_.usingRawOffset));
  n += Line("endstop offset: %f\n", F(estimate_.endstopOffset()));
  n += Line("sysCfg offset: %f\n", F(focus_.sysCfgOffset));
  n += Line("EFL Temperature Coefficient: %f\n", F(focus_.eflTemperatureCoefficient));
  n += Line("sysconfig->offset_W: %d\n", int{focus_.sysOffsetW});
  n += Line("sysconfig->offset_E: %d\n", int{focus_.sysOffsetE});
  n += Line("sysconfig->sensor_temp: %f\n", F(focus_.sysSensorTemp));
  n += Line("DAC_PER_mA: %f\n", kCountsPerMa);
  // The reciprocal of kCountsPerMa, 1 / 6.8233333, written out as a literal. It does not follow
  // when the constant is edited.
  n += Line("mA_PER_DAC: %f\n", 0.14655593);
  // Sensitivity is stored in both directions, um/mA here and mA/um two lines down. They are
  // separate fields and neither is computed from the other in this dump, so a product far from 1
  // shows that they disagree.
  n += Line("VCM sensitivity(um/mA): %f\n", F(a.vcmSensitivity));
  n += Line("VCM higher precision: %f\n", F(a.vcmHigherPrecision));
  n += Line("VCM sensitivity(mA/um): %f\n", F(a.vcmSensitivityMaPerUm));
  n += Line("EFL_Model_Temp_COE: %f\n", F(a.EFL_Model_Temp_COE));
  n += Line("PFL zEstimate: %f\n", F(a.PFL_zEstimate));
  n += Line("AF res frequency: %f\n", F(a.afResFrequency));
  n += Line("AF res frequency Q: %f\n", F(a.afResFrequencyQ));
  n += Line("AF res frequency HTemp: %f\n", F(a.afResFrequencyHTemp));
  n += Line("AF res frequency Q HTemp: %f\n", F(a.afResFrequencyQHTemp));
  n += Line("AF res frequency Q saddle: %f\n", F(a.afResFrequencyQSaddle));
  n += Line("AF res frequency Q saddle HTemp: %f\n", F(a.afResFrequencyQSaddleHTemp));
  n += Line("AF res frequency Phase saddle: %f\n", F(a.afResFrequencyPhaseSaddle));
  n += Line("ringing control value / period / mode: %08X %u %u\n", unsigned{focus_.ringValue},
            unsigned{focus_.ringPeriod}, unsigned{focus_.ringMode});
  // The order here is rho1, tau1, rho2, tau2, low temperature in elements 0-3 and high temperature
  // in 4-7. The stabiliser's array of the same name is laid out differently, tau1, tau2, rho1,
  // rho2, so the indices cannot be carried over from InfoOisInnerLoop.
  n += Line("ViscoElastic LTemp rho1 tau1 rho2 tau2: %f %f %f %f\n", F(a.viscoElastic[0]),
            F(a.viscoElastic[1]), F(a.viscoElastic[2]), F(a.viscoElastic[3]));
  n += Line("ViscoElastic HTemp rho1 tau1 rho2 tau2: %f %f %f %f\n", F(a.viscoElastic[4]),
            F(a.viscoElastic[5]), F(a.viscoElastic[6]), F(a.viscoElastic[7]));
  return n;
}

// Works from a table so that the terms share one format and one loop. The floats are copied into
// the table on the stack when the function is entered, and the labels are the field names, which
// makes a log line searchable in the sources.
int CAutoFocusAD5844::InfoDeltaCalibration() const {
  const auto& a = aps_;
  int n = Line("************ Delta Calibration ************\n");
  const std::pair<const char*, float> terms[] = {
      {"APS_Delta_C0", a.APS_Delta_C0},
      {"APS_Delta_C1", a.APS_Delta_C1},
      {"APS_Delta_C2", a.APS_Delta_C2},
      {"APS_Delta_C3", a.APS_Delta_C3},
      {"APS_Delta_C4", a.APS_Delta_C4},
      {"APS_Delta_C5", a.APS_Delta_C5},
      {"APS_Delta_A1", a.APS_Delta_A1},
      {"APS_Delta_A2", a.APS_Delta_A2},
      {"APS_Delta_A3", a.APS_Delta_A3},
      {"APS_Delta_A4", a.APS_Delta_A4},
      {"APS_Delta_A5", a.APS_Delta_A5},
      {"alpha_Delta", a.alpha_Delta},
      {"beta_Delta", a.beta_Delta},
      {"beta2_Delta", a.beta2_Delta},
      {"rho_Delta", a.rho_Delta},
      {"ApsInitialTemp_Delta", a.ApsInitialTemp_Delta},
      {"coilInitialRes_Delta", a.coilInitialRes_Delta},
      {"coil_init_temp", a.coil_init_temp},
      {"APS_Lin_C0", a.APS_Lin_C0},
      {"APS_Lin_C1", a.APS_Lin_C1},
  };
  // "%f" shows six decimals, so a coefficient such as 0.0000004 appears as 0.000000. A zero in the
  // log does not prove that the stored coefficient is zero.
  for (const auto& [label, value] : terms) n += Line("%s: %f\n", label, F(value));
  return n;
}

// Prints one set of stabiliser interaction coefficients; the caller chooses the set and supplies
// the matching header.
int CAutoFocusAD5844::InfoOisInteraction(const char* header,
                                         const q6isp::sApsOisInteraction& s) const {
  // The header serves as the format string, so it must bring its own line end and contain no
  // percent sign.
  int n = Line(header);
  // The terms suffixed _M repeat c0 to c5 but not b1 and b2, so the table has fourteen rows rather
  // than sixteen.
  const std::pair<const char*, float> terms[] = {
      {"ois_inter_c0", s.ois_inter_c0},     {"ois_inter_c1", s.ois_inter_c1},
      {"ois_inter_c2", s.ois_inter_c2},     {"ois_inter_c3", s.ois_inter_c3},
      {"ois_inter_c4", s.ois_inter_c4},     {"ois_inter_c5", s.ois_inter_c5},
      {"ois_inter_b1", s.ois_inter_b1},     {"ois_inter_b2", s.ois_inter_b2},
      {"ois_inter_c0_M", s.ois_inter_c0_M}, {"ois_inter_c1_M", s.ois_inter_c1_M},
      {"ois_inter_c2_M", s.ois_inter_c2_M}, {"ois_inter_c3_M", s.ois_inter_c3_M},
      {"ois_inter_c4_M", s.ois_inter_c4_M}, {"ois_inter_c5_M", s.ois_inter_c5_M},
  };
  for (const auto& [label, value] : terms) n += Line("%s: %f\n", label, F(value));
  return n;
}

// The table holds calibration from aps_; the lines after it show the limits, drives and switches
// the driver works with, mostly from focus_. Reading both parts together shows whether an
// interaction is calibrated and whether it is switched on.
int CAutoFocusAD5844::InfoAfInteraction() const {
  const auto& a = aps_;
  int n = Line("***** AF interaction\n");
  const std::pair<const char*, float> terms[] = {
      {"Bz_emCoupling_p_Delta", a.Bz_emCoupling_p_Delta},
      {"Bz_emCoupling_n_Delta", a.Bz_emCoupling_n_Delta},
      {"UT_AF_emCOupling_Delta", a.UT_AF_emCOupling_Delta},
      {"Cross_AF_emCoupling_C0", a.Cross_AF_emCoupling_C0},
      {"Cross_AF_emCoupling_C1", a.Cross_AF_emCoupling_C1},
      {"aps_vcm_c0_mAum", a.aps_vcm_c0_mAum},
      {"aps_vcm_c1_mAum", a.aps_vcm_c1_mAum},
      {"aps_vcm_c2_mAum", a.aps_vcm_c2_mAum},
      {"aps_vcm_c3_mAum", a.aps_vcm_c3_mAum},
      {"aps_vcm_c0_ummA", a.aps_vcm_c0_ummA},
      {"aps_vcm_c1_ummA", a.aps_vcm_c1_ummA},
      {"aps_vcm_c2_ummA", a.aps_vcm_c2_ummA},
      {"aps_vcm_c3_ummA", a.aps_vcm_c3_ummA},
      {"aps_vcm_d0_Delta", a.aps_vcm_d0_Delta},
      {"aps_vcm_d1_Delta", a.aps_vcm_d1_Delta},
      {"aps_vcm_d2_Delta", a.aps_vcm_d2_Delta},
      {"aps_vcm_d3_Delta", a.aps_vcm_d3_Delta},
  };
  for (const auto& [label, value] : terms) n += Line("%s: %f\n", label, F(value));
  // The two limit lines differ in source: selfLimits first, then effectiveLimits. Differing pairs
  // mean that the effective limits are not simply the stored ones.
  n += Line("self-coupling limits: %f %f\n", F(focus_.selfLimits[0]), F(focus_.selfLimits[1]));
  n += Line("effective self-coupling limits: %f %f\n", F(focus_.effectiveLimits[0]),
            F(focus_.effectiveLimits[1]));
  n += Line("use stop drives: %s\n", YesNo(focus_.useStopDrives));
  n += Line("linear drives bottom / top: %d %d\n", int{focus_.bottomLinearDrive},
            int{focus_.topLinearDrive});
  // Divided by 256.0f in floating point instead of going through Q8, whose int32_t parameter would
  // cut off any fraction in its argument.
  n += Line("linear drive positions bottom / top: %f %f\n", F(focus_.bottomLinearPosition / 256.0f),
            F(focus_.topLinearPosition / 256.0f));
  n += Line("linearBottom / linearTop: %f %f\n", Q8(focus_.linearBottom), Q8(focus_.linearTop));
  n += Line("linearGCOLBottom / linearGCOLTop: %f %f\n", Q8(focus_.linearGcolBottom),
            Q8(focus_.linearGcolTop));
  n += Line("neutral pos: %f\n", Q8(focus_.neutral));
  n += Line("neutral readings: %f %f\n", Q8(focus_.neutralReadings[0]),
            Q8(focus_.neutralReadings[1]));
  // The sag is a Q8 position, but the drive span on the next line is printed unscaled, so the two
  // numbers are not in the same unit.
  n += Line("gravity sag: %f\n", Q8(focus_.gravitySag));
  n += Line("gravity drive span: %f\n", F(focus_.gravityDriveSpan));
  n += Line("dual height N / M: %f %f\n", Q8(a.dualHeightN), Q8(a.dualHeightM));
  n += Line("dual height t: %f\n", F(interactionT_));
  n += Line("stabiliser position interaction: %f\n", Q8(stabiliserPositionInteraction_));
  // With a switch at No, the limits and coefficients above are still printed. Check these two
  // flags before blaming a coefficient for a focus error.
  n += Line("self-coupling / stabiliser interaction on: %s %s\n", YesNo(focus_.selfCouplingOn),
            YesNo(focus_.stabiliserInteractionOn));
  return n;
}

// The longest group: optics, focus points, end stops, linear region, offset estimates and finally
// the focus inner loop. Neighbouring fields use different scales, so the helper on each line has
// to match the field's storage and cannot be copied from the line above.
int CAutoFocusAD5844::InfoDistortion() const {
  const auto& a = aps_;
  // The same conversion as in InfoFocusLimits, again with the focus_ sensitivity. A single DAC
  // code passed in gives its distance from code 0, not a lens position.
  const auto um = [this](int codes) { return codes * focus_.vcmSensitivity / kCountsPerMa; };
  int n = Line("***** Distortion\n");
  n += Line("EFL: %f\n", Q16(a.EFL));
  n += Line("EFL_Temp_Delta: %f\n", F(a.EFL_Temp_Delta));
  n += Line("EFL_Temp_Delta_Offset: %f\n", F(a.EFL_Temp_Delta_Offset));
  n += Line("PFL_Temp -- single module: %f\n", F(a.PFL_Temp_Delta));
  n += Line("Single module PFL: %f\n", F(a.singleModulePFL));
  n += Line("PFL chart_distance: %f\n", F(a.PFL_chart_distance));
  n += Line("focusOffset: %f\n", Q8(focus_.focusOffset));
  n += Line("focus offset copy: %f\n", Q8(focus_.focusOffsetCopy));
  n += Line("chart image distance: %f\n", F(focus_.chartImageDistance));
  n += Line("focus offset override: %f\n", F(a.focusOffsetOverride));
  // Points are numbered from 1 in the log, so "focus point 1" is array element 0. Position and
  // distance carry different units, um and mm.
  for (size_t i = 0; i < 4; ++i) {
    n += Line("focus point %u: %f um %f mm\n", unsigned(i + 1), F(a.focusPointPosition[i]),
              F(a.focusPointDistance[i]));
  }
  n += Line("default focus distances: %f %f\n", F(focus_.defaultDistances[0]),
            F(focus_.defaultDistances[1]));
  n += Line("dynamicDistortionFactor_m: %f\n", F(a.dynamicDistortionFactor_m));
  n += Line("dynamicDistortionFactor_b: %f\n", F(a.dynamicDistortionFactor_b));
  n += Line("Infinity focus position: %f\n", Q8(focus_.infinityFocusPosition));
  n += Line("Bottom endstop: %f\n", Q8(focus_.bottomEndstop));
  n += Line("VCM sag in um: %f\n", F(a.vcmSag));
  n += Line("VCM sag in um (Stereo): %f\n", F(a.vcmSagStereo));
  n += Line("aps_bottomEndStop_zPos / aps_topEndStop_zPos: %f %f\n", F(a.aps_bottomEndStop_zPos),
            F(a.aps_topEndStop_zPos));
  // The um figures treat the two end-stop codes as distances from code 0. To get the travel
  // between the stops, subtract one um figure from the other.
  n += Line("Bottom_endStop_DAC / Top_endStop_DAC: %d %d (um): %f %f\n", int{a.Bottom_endStop_DAC},
            int{a.Top_endStop_DAC}, um(a.Bottom_endStop_DAC), um(a.Top_endStop_DAC));
  n += Line("linear_Bottom_Delta_DAC / linear_Top_Delta_DAC: %d %d (um): %f %f\n",
            int{a.linear_Bottom_Delta_DAC}, int{a.linear_Top_Delta_DAC},
            um(a.linear_Bottom_Delta_DAC), um(a.linear_Top_Delta_DAC));
  n += Line("linear_zLaser_BottomLin / TopLin: %f %f\n", Q8(a.linear_zLaser_BottomLin),
            Q8(a.linear_zLaser_TopLin));
  // Three views of the same point: the position scaled down by 256, then the sensor reading and
  // the drive code as plain integers.
  n += Line("aps_bottomFullLinearRegionZPos / ADC / DAC: %f %d %d\n",
            F(a.aps_bottomFullLinearRegionZPos / 256.0f), int{a.aps_bottomFullLinearRegionADC},
            int{a.aps_bottomFullLinearRegionDAC});
  n += Line("aps_topFullLinearRegionZPos / ADC / DAC: %f %d %d\n",
            F(a.aps_topFullLinearRegionZPos / 256.0f), int{a.aps_topFullLinearRegionADC},
            int{a.aps_topFullLinearRegionDAC});
  n += Line("linear-region readings bottom / top: %d %f %d %f\n", int{a.linearBottomReading},
            F(a.linearBottomTemp), int{a.linearTopReading}, F(a.linearTopTemp));
  n += Line("endstop_MI_Delta / endstop_APS_Delta temp: %d %f\n", int{a.endstop_MI_Delta},
            F(a.endstop_APS_Delta_temp));
  n += Line("top-stop reading / temp: %d %f\n", int{a.topStopReading}, F(a.topStopTemp));
  // stopPositions holds two pairs: elements 0 and 1 are the bottom and top stops, 2 and 3 the
  // bottom and top linear ends printed on the next line.
  n += Line("stop positions bottom / top: %f %f\n", Q8(focus_.stopPositions[0]),
            Q8(focus_.stopPositions[1]));
  n += Line("linear-end positions bottom / top: %f %f\n", Q8(focus_.stopPositions[2]),
            Q8(focus_.stopPositions[3]));
  n += Line("linear-end APS positions bottom / top: %f %f\n", Q8(focus_.linearEndAps[0]),
            Q8(focus_.linearEndAps[1]));
  n += Line("slope ratios bottom / top: %f %f\n", F(focus_.slopeRatio[0]), F(focus_.slopeRatio[1]));
  // Two estimates of the same offset, one kept in focus_ and one asked from estimate_. The Yes /
  // No line after them tells whether an estimate is used at all, not which of the two.
  n += Line("Offset estimate from OE: %f\n", F(focus_.offsetEstimate));
  n += Line("Offset estimate from BESC: %f\n", F(estimate_.bottomStopOffset()));
  n += Line("Offset estimate used: %s\n", YesNo(focus_.useOffsetEstimate));
  n += Line("m_bottomZLinFaceDown / m_bottomZLinFaceUp: %f %f\n", F(focus_.bottomZLinFaceDown),
            F(focus_.bottomZLinFaceUp));
  // These three are Q8 integers, unlike the m_bottomZLin pair just above, which is printed without
  // scaling.
  n += Line("m_zMacroUp / m_zInfDown / m_zInfUp: %f %f %f\n", Q8(focus_.zMacroUp),
            Q8(focus_.zInfDown), Q8(focus_.zInfUp));
  n += Line("use Hybrid Z feedback: %s\n", YesNo(focus_.useHybrid));
  n += Line("hybrid position: %f\n", Q8(estimate_.feedbackPosition()));
  n += Line("linear range known: %s\n", YesNo(focus_.linearRangeKnown));
  n += Line("linear-end counts bottom / top: %f %f\n", F(focus_.linearEndCounts[0]),
            F(focus_.linearEndCounts[1]));
  n += Line("IL Gain Change:C0: %f\n", F(focus_.ilGainC0));
  n += Line("IL Gain Change:C1: %f\n", F(focus_.ilGainC1));
  // Taken from loopFocus_, while the gain register on the next line is the copy in focus_.
  // ApsInnerLoopParamSet and ApsInnerLoopGainSet refresh that copy right after changing the loop,
  // so after either call the two lines describe the same gain.
  n += Line("Inner Loop Gain: %f\n", F(loopFocus_.innerLoopGain()));
  n += Line("inner loop scale / gain register: %08X %08X\n", unsigned{focus_.innerLoopScale},
            unsigned{focus_.gainRegister});
  return n;
}

// The positions are Q8. An armed stop prints "No" and an unarmed one "Yes", so "Yes" on a flag
// line means that the clamp is not armed at that end.
int CAutoFocusAD5844::InfoEndstopClamp() const {
  int n = Line("************ Endstop Clamp ************\n");
  n += Line("Bottom End-Stop: %f\n", Q8(clamp_.bottomEndStop()));
  n += Line("Bottom End-Stop Flag: %s\n", YesNo(!clamp_.bottomArmed()));
  n += Line("Top End-Stop: %f\n", Q8(clamp_.topEndStop()));
  n += Line("Top End-Stop Flag: %s\n", YesNo(!clamp_.topArmed()));
  return n;
}
