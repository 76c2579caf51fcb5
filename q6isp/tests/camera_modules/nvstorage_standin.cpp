// Until the module-storage sections join the image, the getters that the image-sensor base's
// NVStorageInit names answer as sections without data. Weak, so that the sections' own
// definitions take their place once they are linked.
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"

#define STANDIN __attribute__((weak))

STANDIN int CNVStorageSerialNumber::GetModuleID() { return -1; }
STANDIN const char* CNVStorageSerialNumber::GetSerialNumString() { return nullptr; }
STANDIN int CNVStorageSerialNumber::GetDate(stDate*) { return 0; }
STANDIN int CNVStorageSerialNumber::GetModuleConfig(stModuleConfig*) { return 0; }
STANDIN int CNVStorageSerialNumber::GetNVMRevision() { return -1; }
STANDIN int CNVStorageColorCal::GetMode() { return -1; }
STANDIN int CNVStorageColorCal::GetScaleFactor() { return 0; }
STANDIN int CNVStorageColorCal::GetRgA() { return -1; }
STANDIN int CNVStorageColorCal::GetBgA() { return -1; }
STANDIN int CNVStorageColorCal::GetRgD50() { return -1; }
STANDIN int CNVStorageColorCal::GetBgD50() { return -1; }
