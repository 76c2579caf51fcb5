// Stands in for the module-EEPROM sections while the tree has no implementation of them, for the
// sensor base that reads them: this image creates no section, so no getter is reached, and each
// answers "no data" (0xFFFFFFFF, null) if one were.
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"

namespace {
constexpr int kNoData = -1;
}  // namespace

CNVStorageSerialNumber::~CNVStorageSerialNumber() = default;
int CNVStorageSerialNumber::Validate() { return 0; }
int CNVStorageSerialNumber::GetModuleID() { return kNoData; }
const char* CNVStorageSerialNumber::GetSerialNumString() { return nullptr; }
int CNVStorageSerialNumber::GetDate(stDate*) { return 0; }
int CNVStorageSerialNumber::GetModuleConfig(stModuleConfig*) { return 0; }
int CNVStorageSerialNumber::GetNVMRevision() { return kNoData; }
CNVStorageColorCal::~CNVStorageColorCal() = default;
int CNVStorageColorCal::Validate() { return 0; }
int CNVStorageColorCal::GetMode() { return kNoData; }
int CNVStorageColorCal::GetScaleFactor() { return kNoData; }
int CNVStorageColorCal::GetRgA() { return kNoData; }
int CNVStorageColorCal::GetBgA() { return kNoData; }
int CNVStorageColorCal::GetRgD50() { return kNoData; }
int CNVStorageColorCal::GetBgD50() { return kNoData; }
CNVStorageLscCal::~CNVStorageLscCal() = default;
int CNVStorageLscCal::Validate() { return 0; }
CNVStorageDpc::~CNVStorageDpc() = default;
int CNVStorageDpc::Validate() { return 0; }
int CNVStorageDpc::GetCount() { return 0; }
const uint8_t* CNVStorageDpc::GetPixelArray() { return nullptr; }
