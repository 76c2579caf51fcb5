// Steps over the module EEPROM as the capture filters use it: the probe on a channel's bus, the
// header read and format, the four storage sections filled bank by bank until each validates,
// and the sections' answers.
#include <cstdint>
#include <cstring>

#include "q6isp/common/misc/CSystemConfigurator.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/NVMParser/CNVStorageON24LS128_256.h"
#include "q6isp/drivers/NVMParser/CNVStorageSection.h"
#include "q6isp/tests/drivers/DrvHarness.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr uint32_t kBankBytes = kNVStorageBankBytes, kBanks = kNVStorageBanks, kHeaderBytes = 64;

/// A record's place in a bank of layout revision `format`.
struct Record {
  const char* suffix;
  int offset;
  uint32_t length;
};
Record Of(const sNVStorageRecordPlace& place, uint32_t format) {
  return format == 4
             ? Record{place.suffix, static_cast<int>(place.offsetRevision4), place.lengthRevision4}
             : Record{place.suffix, static_cast<int>(place.offset), place.length};
}

CNVStorageON24LS128_256* eeprom = nullptr;
CNVStorageSerialNumber* serial = nullptr;
CNVStorageColorCal* color = nullptr;
CNVStorageLscCal* lsc = nullptr;
CNVStorageDpc* dpc = nullptr;

/// a: bus. The module-storage probe table's walk; the capacity of the EEPROM found, 0 without.
uint64_t ProbeStep(uint64_t bus, uint64_t, uint64_t) {
  delete eeprom;  // Its sections go with it.
  eeprom = nullptr;
  serial = nullptr;
  CSMBusController* controller =
      CSystemConfigurator::instance->SMBInstanceGet(static_cast<uint32_t>(bus));
  for (const NVStorageProbe* probe = _nvStorageArray; *probe != nullptr && eeprom == nullptr;
       ++probe) {
    eeprom =
        static_cast<CNVStorageON24LS128_256*>((*probe)(controller, "EEPROM", CRoot::Instance()));
  }
  return eeprom != nullptr ? eeprom->CapacityGet() : 0;
}

template <typename Section>
Section* Made(const Record& record) {
  auto* section = new Section(eeprom->NameAppend(record.suffix), eeprom, nullptr, 0, kBanks);
  section->Init(record.length);
  return section;
}

/// Writes the record from `bank` into a section that is not yet valid; answers its validity.
int Take(CNVStorageSection& section, const uint8_t* bank, const Record& record, uint32_t index,
         int valid) {
  if (valid != 0) return valid;
  section.SetBank(index);
  section.Write(0, bank + record.offset, record.length);
  return section.Validate();
}

/// The header read, the format, then the sections filled from banks 0 to 3 until all validate.
/// The format | each section's bank << (8 + 4 k) | the valid sections << 24; 0xFF without a
/// known format.
uint64_t FillStep(uint64_t, uint64_t, uint64_t) {
  static uint8_t header[kHeaderBytes];
  if (eeprom == nullptr || eeprom->Read(0, header, kHeaderBytes) == 0) return 0xFF;
  const uint32_t format = DetermineNVMFormat(header, kHeaderBytes);
  if (format < 1 || format > 4) return format;
  const Record records[] = {Of(kNVStorageSerialNumber, format), Of(kNVStorageColorCal, format),
                            Of(kNVStorageLscCal, format), Of(kNVStorageDpc, format)};
  serial = Made<CNVStorageSerialNumber>(records[0]);
  color = Made<CNVStorageColorCal>(records[1]);
  lsc = Made<CNVStorageLscCal>(records[2]);
  dpc = Made<CNVStorageDpc>(records[3]);
  int valid[4] = {};
  static uint8_t bank[kBankBytes];
  for (uint32_t index = 0; index < kBanks; ++index) {
    if (valid[0] != 0 && valid[1] != 0 && valid[2] != 0 && valid[3] != 0) break;
    if (eeprom->Read(static_cast<int>(index * kBankBytes), bank, kBankBytes) == 0) break;
    valid[0] = Take(*serial, bank, records[0], index, valid[0]);
    valid[1] = Take(*color, bank, records[1], index, valid[1]);
    valid[2] = Take(*lsc, bank, records[2], index, valid[2]);
    valid[3] = Take(*dpc, bank, records[3], index, valid[3]);
  }
  uint64_t result = format;
  CNVStorageSection* sections[] = {serial, color, lsc, dpc};
  for (unsigned k = 0; k < 4; ++k) {
    result |= uint64_t{sections[k]->GetCurrentBank()} << (8 + 4 * k);
    result |= uint64_t{valid[k] != 0 ? 1u : 0u} << (24 + k);
  }
  return result;
}

/// Prints every getter of the filled sections.
uint64_t InfoStep(uint64_t, uint64_t, uint64_t) {
  if (serial == nullptr) return 1;
  CNVStorageSerialNumber::stDate date{};
  serial->GetDate(&date);
  CNVStorageSerialNumber::stModuleConfig config{};
  serial->GetModuleConfig(&config);
  const uint8_t* c = config.bytes;
  const char* text = serial->GetSerialNumString();
  CLogger::Print("EEPROM rev %d serial %s id %d date %u %u %u\n", serial->GetNVMRevision(),
                 text != nullptr ? text : "-", serial->GetModuleID(), date.year, date.week,
                 date.day);
  CLogger::Print("EEPROM config %02x %02x %02x %02x %02x %02x %02x %02x %02x\n", c[0], c[1], c[2],
                 c[3], c[4], c[5], c[6], c[7], c[8]);
  CLogger::Print("EEPROM colour %d %d %d %d %d %d led %u defects %d\n", color->GetMode(),
                 color->GetScaleFactor(), color->GetRgA(), color->GetBgA(), color->GetRgD50(),
                 color->GetBgD50(), color->GetIndicatorLEDCorrectionFactor(), dpc->GetCount());
  return 0;
}

/// a: offset in the shading record. Its byte.
uint64_t ShadingStep(uint64_t offset, uint64_t, uint64_t) {
  uint8_t byte = 0;
  return lsc != nullptr && lsc->Read(static_cast<int>(offset), &byte, 1) != 0 ? byte : 0x100;
}

/// a: offset, b: length. The EEPROM's Read.
uint64_t ReadStep(uint64_t offset, uint64_t length, uint64_t) {
  static uint8_t buffer[kBankBytes];
  if (eeprom == nullptr || length > sizeof buffer) return 0x100;
  return eeprom->Read(static_cast<int>(offset), buffer, static_cast<uint32_t>(length));
}

constexpr DrvStep kSteps[] = {
    {"eeprobe", ProbeStep}, {"eefill", FillStep}, {"eeinfo", InfoStep},
    {"eelsc", ShadingStep}, {"eeread", ReadStep},
};

}  // namespace

DRV_STEPS(eeprom, kSteps);
