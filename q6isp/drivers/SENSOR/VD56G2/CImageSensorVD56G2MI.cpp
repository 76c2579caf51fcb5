// The VD56G2 of the MI modules: its initialisation settings, given whole, and its built-in boot
// sections.
#include "q6isp/drivers/SENSOR/VD56G2/CImageSensorVD56G2.h"
#include "q6isp/drivers/SENSOR/VD56G2/vd56g2_boot_sections.h"
#include "vrn/core/CLogger.h"

namespace {

/// Frame length 2280, 451 lines of exposure, 1104 x 1312 output.
constexpr unsigned short kSettings[40 * 2] = {
    0x0300, 0x04, 0x0301, 0xCC, 0x0302, 0x00, 0x0303, 0x00, 0x0304, 0x0E, 0x0305, 0x00,
    0x0306, 0x71, 0x0307, 0x2A, 0x0308, 0x00, 0x0309, 0x82, 0x030A, 0x00, 0x030B, 0xE3,
    0x0320, 0x40, 0x0337, 0x00, 0x0338, 0x00, 0x033B, 0x00, 0x033C, 0x00, 0x0350, 0x00,
    0x0351, 0x07, 0x03C0, 0x08, 0x03C1, 0xE8, 0x03C2, 0x01, 0x03C3, 0xC3, 0x03C4, 0x00,
    0x03C6, 0x00, 0x03C9, 0x00, 0x03CA, 0x00, 0x03CB, 0x04, 0x03CC, 0x50, 0x03CD, 0x00,
    0x03CE, 0x00, 0x03CF, 0x05, 0x03D0, 0x20, 0x0244, 0x92, 0x0245, 0x00, 0x0246, 0x00,
    0x3CF4, 0x33, 0x3CF8, 0x00, 0x3CFC, 0x09, 0x3D00, 0x39};
constexpr uint16_t kSettingsAdjust = 0x0307;
constexpr uint8_t kSettingsAdjustValue = 0x0A;

}  // namespace

CImageSensorVD56G2MI::CImageSensorVD56G2MI(const char* name, CObject* parent, CSMBusController* bus,
                                           const sSensorModuleDeviceData* module,
                                           uint16_t revision_)
    : CImageSensorVD56G2(name, parent, bus, module) {
  revision = revision_;
  CLogger::Print("Quentra %04x\n", revision_);
}

uint32_t CImageSensorVD56G2MI::InitSettingsSet(unsigned int settings) {
  SensorConfigUpdate(kSettings, 40);
  if (settings != 2) (void)port.Write(kSettingsAdjust, kSettingsAdjustValue);
  return 0;
}

void CImageSensorVD56G2MI::BootSeqLoad() {
  if (sections[secure_boot::kCertificate].count != 0) return;
  namespace built_in = vd56g2_sections;
  sections.Set(secure_boot::kClock, built_in::kClock, built_in::kClockPairs);
  sections.Set(secure_boot::kCertificate, built_in::kCertificate, built_in::kCertificatePairs);
  sections.Set(secure_boot::kPatch, built_in::kPatch, built_in::kPatchPairs);
  sections.Set(secure_boot::kVtPatch, built_in::kSecondPatch, built_in::kSecondPatchPairs);
}
