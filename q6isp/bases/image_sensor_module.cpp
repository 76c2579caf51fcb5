// The sensor's module data: its NVM buffer, the identity and colour calibration taken over from
// the module's storage sections, and the calibration records that a sensor without them refuses.
#include <algorithm>
#include <cstring>

#include "base/arithmetic.h"
#include "q6isp/bases/CImageSensor.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"

namespace {

constexpr uint32_t kNotDone = 1;
// One less than the 18 bytes of the record's serialNumber, which leaves room for the terminator.
constexpr size_t kSerialCharacters = 17;

// Sections are optional: the null test comes first, and a section that fails its own validation is
// treated like an absent one.
template <typename Section>
bool Usable(Section* section) {
  return section != nullptr && section->Validate() != 0;
}

/// A section's value, stored only when it reports 1 or more.
template <typename Field>
void StoreIfSet(Field& field, int value) {
  // For zero or a negative value the field keeps what it had.
  if (value >= 1) field = static_cast<Field>(value);
}

}  // namespace

// Returns how many bytes `offset` and `length` cover, which can be fewer than asked: with 100
// bytes of NVM, offset 90 and length 20 give 10. 0 means an offset at or past the end, or no NVM
// buffer. A null `buffer` skips only the copy; the load still takes place.
uint32_t CImageSensor::NVMDataGet(unsigned int offset, unsigned char* buffer, unsigned int length,
                                  bool forceLoad) {
  if (offset >= nvmDataSize || nvmDataBuffer == nullptr) return 0;
  // The offset test above keeps this subtraction from wrapping.
  const unsigned int n = std::min(length, nvmDataSize - offset);
  if (nvmLoaded == 0 || forceLoad) NVMDataLoadFromSensor(offset, n);
  if (buffer != nullptr) std::memcpy(buffer, nvmDataBuffer + offset, n);
  return n;
}

uint32_t CImageSensor::IsExternalNVMDataLoaded(unsigned int, unsigned int) const {
  return moduleDeviceData != nullptr ? 1 : 0;
}

// Each section is taken on its own, so an absent or invalid one leaves its part of the record as
// it was. Identity and colour values are copied, but the shading section is kept by pointer and
// must stay alive while lscSection is in use.
void CImageSensor::NVStorageInit(CNVStorageSerialNumber* serial, CNVStorageColorCal* color,
                                 CNVStorageLscCal* lsc, CNVStorageDpc* dpc) {
  if (Usable(serial)) TakeIdentity(*serial);
  if (Usable(color)) TakeColorCalibration(*color);
  if (Usable(lsc)) lscSection = lsc;
  // The defect section is validated only: the drivers read their defects themselves.
  (void)Usable(dpc);
}

void CImageSensor::TakeIdentity(CNVStorageSerialNumber& serial) {
  sCImageSensorModuleInfo& record = *moduleRecord;
  StoreIfSet(record.moduleId, serial.GetModuleID());
  if (const char* text = serial.GetSerialNumString(); text != nullptr) {
    // strncpy adds no terminator when the text fills all 17 characters, hence the explicit one
    // below.
    std::strncpy(record.serialNumber, text, kSerialCharacters);
    record.serialNumber[kSerialCharacters] = '\0';
  }
  CNVStorageSerialNumber::stDate date{};
  if (serial.GetDate(&date) != 0) {
    record.year = date.year;
    // The section dates by week: the week is what the record's month field carries.
    record.month = date.week;
    record.day = date.day;
  }
  CNVStorageSerialNumber::stModuleConfig config{};
  if (serial.GetModuleConfig(&config) != 0) {
    record.config1 = config.bytes[1];
    record.lens.id = config.bytes[2];
    record.irFilter.id = config.bytes[4];
    record.config6 = config.bytes[6];
    record.config0 = config.bytes[0];
    // Info skips parts whose present field is 0, so this lets the lens line appear.
    record.lens.present = 1;
  }
  StoreIfSet(record.nvmRevision, serial.GetNVMRevision());
}

void CImageSensor::TakeColorCalibration(CNVStorageColorCal& color) {
  const int mode = color.GetMode();
  const int scale = color.GetScaleFactor();
  // The mode indexes the two entries of `color`; with another value nothing in the record changes.
  if (mode != 0 && mode != 1) return;
  moduleRecord->colorMode = static_cast<uint8_t>(mode);
  sCImageSensorModuleInfo::ColorRatios& ratios = moduleRecord->color[mode];
  // A ratio below 1 keeps the field's earlier value; a shifted ratio is cut to its low 16 bits.
  const auto scaled = [scale](uint16_t& field, int ratio) {
    if (ratio >= 1) {
      field = static_cast<uint16_t>(
          base::ShiftLeft(static_cast<uint32_t>(ratio), static_cast<unsigned>(scale)));
    }
  };
  scaled(ratios.rgA, color.GetRgA());
  scaled(ratios.bgA, color.GetBgA());
  scaled(ratios.rgD50, color.GetRgD50());
  scaled(ratios.bgD50, color.GetBgD50());
}

uint32_t CImageSensor::ModuleRecordWordGet() {
  return moduleRecord != nullptr ? moduleRecord->recordWord : 0;
}

void CImageSensor::CalTripletGet(unsigned int* a, unsigned int* b, unsigned int* c) {
  if (a != nullptr) *a = calibrationValues[0];
  if (b != nullptr) *b = calibrationValues[1];
  if (c != nullptr) *c = calibrationValues[2];
}

uint32_t CImageSensor::getSensorSerialNumString() { return kNotDone; }
uint32_t CImageSensor::OisCalDataGet(q6isp::sOisCalData*) { return kNotDone; }
uint32_t CImageSensor::ApsCalDataGet(q6isp::sApsCalData*) { return kNotDone; }
uint32_t CImageSensor::UpdateApsCalData(eLensApsCalibrationSource) { return kNotDone; }
uint32_t CImageSensor::DistCalDataGet(q6isp::sDistortionCalData*) { return kNotDone; }
uint32_t CImageSensor::ExtBaseCalDataGet(q6isp::sExtBaseCalData*) { return kNotDone; }
uint32_t CImageSensor::DacFromPFL() { return kNotDone; }
uint32_t CImageSensor::ExtBaseCalDataSet(q6isp::sExtBaseCalData*) { return kNotDone; }
// Answers 0 rather than kNotDone, so a caller sees no error here.
uint32_t CImageSensor::OisCalFudgeFactorSet(float) { return 0; }
