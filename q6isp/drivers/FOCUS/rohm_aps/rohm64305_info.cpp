// The ROHM64305's dump: the base lines, the limits and gravity, then the calibration record and
// what the driver derived from it, and the end-stop clamp. The dump is long: after each line the
// debug agent's task gives the log a tick to drain.
#include "q6isp/drivers/FOCUS/focus_dump.h"
#include "q6isp/drivers/FOCUS/rohm_aps/CAutoFocusROHM64305.h"

// Returns the number printed by the base dump plus that of the lines here. It does no new
// estimate: the figures are those left by the last calibration, recalibration or read.
int CAutoFocusROHM64305::Info() const {
  const int printed = CAutoFocusDevice::Info();
  q6isp::focus::FocusDump dump(InfoOutputterGet());
  const auto line = [&](const char* format, auto... values) { dump.Line(format, values...); };
  const auto real = [&](const char* label, double value) { dump.Real(label, value); };
  const auto whole = [&](const char* label, long value) { dump.Whole(label, value); };
  const auto micrometres = [&](const char* label, int32_t q8) { dump.Micrometres(label, q8); };
  // mA per code times µm per mA. With 280 mA over 2047 codes and a sensitivity of 2 µm/mA, 100
  // codes come to about 27.4 µm; this is the straight-line sensitivity, not the cubic model.
  const double umPerCode = double{maPerCode} * sensitivity;
  const auto codesAndUm = [&](const char* label, int first, int second) {
    line("  %s %d / %d (%f / %f um)\n", label, first, second, first * umPerCode,
         second * umPerCode);
  };
  const sApsCalData& c = calibration;

  // Brace conversions fix the type that the format expects, and they do not compile if a field
  // grows too wide for it.
  line("  infdPeak / mcupPeak (11 bit DAC) %u / %u\n", unsigned{peakInfDown},
       unsigned{peakMacroUp});
  line("  minHWPos / maxHWPos / maxHWPosLimited (11 bit DAC) %u / %u / %u\n", unsigned{minPosition},
       unsigned{maxPosition}, unsigned{limitedUpper});
  // Distances from the hardware limits to the delta limits. The subtraction is signed, so a limit
  // beyond its hardware bound shows as a negative margin.
  line("  margins inf/mac (11 bit DAC) %d / %d\n", int{infDeltaLimit} - minPosition,
       int{limitedUpper} - macDeltaLimit);
  codesAndUm("deltaInf/deltaMac MAX", int{infDeltaLimit} - minPosition,
             int{limitedUpper} - macDeltaLimit);
  // The same two distances as above, but measured from the gravity limits instead of the delta
  // limits.
  codesAndUm("deltaInf/deltaMac actual", int{gravityLower} - minPosition,
             int{limitedUpper} - gravityUpper);
  line("  gravity limits inf/mac (11 bit DAC): %u / %u\n", unsigned{gravityLower},
       unsigned{gravityUpper});
  line("  Current GravityZ %f\n", double{currentGravity});
  line("  GravityZ Override/Value %u / %f\n", unsigned{gravityOverride},
       double{gravityOverrideValue});
  line("  vcmStartStepDAC/valid: %u / %u\n", unsigned{c.vcmStartStepDAC},
       unsigned{c.vcmStartStepValid});
  line("  vcmEndStepDAC/valid: %u / %u\n", unsigned{c.vcmEndStepDAC}, unsigned{c.vcmEndStepValid});
  line("  vcmEndStepFlag: %u\n", unsigned{c.vcmEndStepFlag});
  line("  bEnableFocusDACLimiting: %u\n", unsigned{dacLimiting});
  line("  macroLimitingMode: %u\n", macroLimitingMode);
  line("  topEndStopZDAC: %d\n", int{c.topEndStopZDAC});
  line("  bottomEndStopZDAC: %d\n", int{c.bottomEndStopZDAC});

  line("CAutoFocusROHM64305::APS Calibration Data: \n");
  line("    Camera Buil = 0x%02x, Camera Ver = 0x%02x\n", unsigned{c.cameraBuild},
       unsigned{c.cameraVer});
  // These four words are the ones that TakeRecordSettings copies into the driver's register
  // values; they are printed from the record.
  line("    driver>apsCurrentBiasReg = 0x%04x\n", unsigned{c.moduleIdA});
  line("    driver>afeOffsetReg = 0x%04x\n", unsigned{c.moduleIdB});
  line("    driver>afeOffsetRegC = 0x%04x\n", unsigned{c.moduleIdC});
  line("    driver>afeGainReg = 0x%04x\n", unsigned{c.moduleIdD});
  line("    driver>oisBiasReg = 0x%04x\n", unsigned{c.tilvarModuleId});
  whole("microsToB(calculated)", c.microsToB);
  whole("apsCalibrationOption", c.apsCalibrationOption);
  real("VCM sensitivity(um/mA)", c.vcmSensitivity);
  real("VCM higher precision", c.vcmHigherPrecision);
  real("VCM sensitivity(mA/um)", c.vcmSensitivityMaPerUm);
  // Printed from the driver, because SetEFLTemperatureCoe can replace the value that came with the
  // record.
  real("EFL Temperature Coefficient", eflTemperatureCoefficient);
  real("AF res frequency", c.afResFrequency);
  // Raw, in 1/65536 mm, so 432537 reads as 6.6 mm; after UseNominalEFL this is the nominal value,
  // not the record's own.
  whole("EFL", c.EFL);
  real("EFL_Temp_Delta", c.EFL_Temp_Delta);
  real("PFL_Temp_Delta", c.PFL_Temp_Delta);
  real("PFL chart_distance", c.PFL_chart_distance);
  // After a recalibration this line may differ from the next two: a correction of 2560 leaves it
  // 10 µm above them.
  micrometres("PFL_Offset(sysconfg+NVM):", pflOffset);
  micrometres("focusOffset", focusOffset);
  micrometres("PFLOffsetNVM from NVM", pflOffsetNvm);
  micrometres("Infinity focus position", infinityFocusPosition);
  micrometres("z_offset", zOffsetSys);
  micrometres("PFL_Correction from sys", pflCorrection);
  whole("Using new focus offset value?", usingNewFocusOffset);
  // These are the readings last handed to SetRecalibratedApsRawOffsetValue, not the current frame.
  whole("sysconfig->offset_W", sysOffsetW);
  whole("sysconfig->offset_E", sysOffsetE);
  real("sysconfig->sensor_temp", sysSensorTemp);
  whole("Using APS RAW offset value:", usingApsRawOffset);

  line("  Delta Calibration\n");
  real("APS_Delta_C0", c.APS_Delta_C0);
  real("APS_Delta_C1", c.APS_Delta_C1);
  real("APS_Delta_C2", c.APS_Delta_C2);
  real("APS_Delta_C3", c.APS_Delta_C3);
  real("APS_Delta_C4", c.APS_Delta_C4);
  real("APS_Delta_C5", c.APS_Delta_C5);
  real("APS_Delta_A1", c.APS_Delta_A1);
  real("APS_Delta_A2", c.APS_Delta_A2);
  real("APS_Delta_A3", c.APS_Delta_A3);
  real("APS_Delta_A4", c.APS_Delta_A4);
  real("APS_Delta_A5", c.APS_Delta_A5);
  real("alpha_Delta", c.alpha_Delta);
  real("beta_Delta", c.beta_Delta);
  real("beta2_Delta", c.beta2_Delta);
  real("rho_Delta", c.rho_Delta);
  real("ApsInitialTemp_Delta", c.ApsInitialTemp_Delta);
  real("coilInitialRes_Delta", c.coilInitialRes_Delta);
  real("coil_init_temp", c.coil_init_temp);
  real("APS_Lin_C0", c.APS_Lin_C0);
  real("APS_Lin_C1", c.APS_Lin_C1);
  // In sensor units, unlike the offsets printed in µm above; multiply by APS_Lin_C1 to compare
  // them.
  real("enstop offset", endStopOffset);

  const auto interaction = [&](const char* title, const q6isp::sApsOisInteraction& s) {
    line("  %s\n", title);
    real("ois_inter_c0", s.ois_inter_c0);
    real("ois_inter_c1", s.ois_inter_c1);
    real("ois_inter_c2", s.ois_inter_c2);
    real("ois_inter_c3", s.ois_inter_c3);
    real("ois_inter_c4", s.ois_inter_c4);
    real("ois_inter_c5", s.ois_inter_c5);
    real("ois_inter_b1", s.ois_inter_b1);
    real("ois_inter_b2", s.ois_inter_b2);
    real("ois_inter_c0_M", s.ois_inter_c0_M);
    real("ois_inter_c1_M", s.ois_inter_c1_M);
    real("ois_inter_c2_M", s.ois_inter_c2_M);
    real("ois_inter_c3_M", s.ois_inter_c3_M);
    real("ois_inter_c4_M", s.ois_inter_c4_M);
    real("ois_inter_c5_M", s.ois_inter_c5_M);
  };
  interaction("OIS interaction: Wide", c.oisInterWide);
  interaction("OIS interaction: Tele", c.oisInterTele);

  line("  AF interaction\n");
  real("Bz_emCoupling_p_Delta", c.Bz_emCoupling_p_Delta);
  real("Bz_emCoupling_n_Delta", c.Bz_emCoupling_n_Delta);
  real("UT_AF_emCOupling_Delta", c.UT_AF_emCOupling_Delta);
  real("Cross_AF_emCoupling_C0", c.Cross_AF_emCoupling_C0);
  real("Cross_AF_emCoupling_C1", c.Cross_AF_emCoupling_C1);

  line("  VCM model\n");
  // If the record lacked the constant and linear terms of position over current,
  // ApsGetNeutralPosition has already filled them in this copy, so the model shown is the one in
  // use.
  dump.VcmModel(c);
  real("VCM sag in um", c.vcmSag);
  real("VCM sag in um (Stereo)", c.vcmSagStereo);
  // The sag has 7 fraction bits, so the micrometres helper, which takes 8, would print half of it:
  // 8960 is 70 µm. If the record's sag above is 0, this line shows that default.
  line("    gravity sag = %f um\n", static_cast<int32_t>(gravitySag) / 128.0);
  real("sag in codes", sagInCodes);
  micrometres("neutral pos", static_cast<int32_t>(apsNeutralPosition));
  micrometres("dual height N", dualHeightN);
  micrometres("dual height M", dualHeightM);

  line("  Linear range\n");
  whole("linear_Bottom_Delta_DAC", c.linear_Bottom_Delta_DAC);
  whole("linear_Top_Delta_DAC", c.linear_Top_Delta_DAC);
  // The labels say Bz, but the values are DAC codes. They equal the two record codes above when
  // both of those are non-zero, and otherwise come from the current cubic.
  whole("Top Linear Bz", linearTopCode);
  whole("bottom Linear Bz", linearBottomCode);
  micrometres("linear_zLaser_BottomLin", c.linear_zLaser_BottomLin);
  micrometres("linear_zLaser_TopLin", c.linear_zLaser_TopLin);
  // The zAPS pair comes from the cubic and the zLin pair from the straight line, for the same two
  // readings, so a gap between them shows how far the sensor bends at the ends of the range.
  micrometres("linear_zAPS_BottomLin", zApsBottomLin);
  micrometres("linear_zAPS_TopLin", zApsTopLin);
  // Already capped at 45 µm by LimitLinearRange, so a value of exactly 45 may hide a higher
  // estimate.
  micrometres("linear_zLin_BottomLin", zLinBottomLin);
  micrometres("linear_zLin_TopLin", zLinTopLin);
  micrometres("linearTop", linearTop);
  micrometres("linearBottom", linearBottom);
  micrometres("linearGCOLTop", linearGcolTop);
  micrometres("linearGCOLBottom", linearGcolBottom);

  line("  End stops\n");
  whole("Bottom_endStop_DAC", c.Bottom_endStop_DAC);
  whole("Top_endStop_DAC", c.Top_endStop_DAC);
  real("aps_bottomEndStop_zPos", c.aps_bottomEndStop_zPos);
  real("aps_topEndStop_zPos", c.aps_topEndStop_zPos);
  real("pAps_B_zPos", c.pAps_B_zPos);
  whole("endstop_MI_Delta", c.endstop_MI_Delta);
  real("endstop_APS_Delta temp", c.endstop_APS_Delta_temp);
  // The field is unsigned but holds a signed position; the cast brings a stop below zero back as a
  // negative number.
  micrometres("Bottom endstop", static_cast<int32_t>(bottomEndStop));

  line("  Endstop Clamp\n");
  whole("clamping mode", clamp.mode());
  micrometres("Top End-Stop", clamp.topEndStop());
  micrometres("Bottom End-Stop", clamp.bottomEndStop());
  // The flags are inverted: 0 means the clamp at that end is armed, 1 that it is not.
  whole("Top End-Stop Flag", clamp.topArmed() ? 0 : 1);
  whole("Bottom End-Stop Flag", clamp.bottomArmed() ? 0 : 1);
  whole("learned", clamp.learnedCount());
  return printed + dump.printed();
}
