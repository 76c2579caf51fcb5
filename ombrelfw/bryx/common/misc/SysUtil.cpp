#include "ombrelfw/bryx/common/misc/SysUtil.h"

#include <cstddef>

#include "base/bits.h"
#include "ombrelfw/bryx/drivers/FE/CConfigDrv.h"
#include "ombrelfw/wire/command.h"
#include "ombrelfw/wire/engine_model.h"
#include "ombrelfw/wire/task_descriptor.h"
#include "vrn/os/mmu.h"

namespace {

constexpr char kLogSource[] = "./bryx/common/misc/SysUtil";

struct ChipRow {
  uint32_t code;
  eChipId chip;
  eChipRevision revision;
};
constexpr ChipRow kChips[] = {
    {0x08, kChip9, kChipRevision0},  {0x09, kChip11, kChipRevision0},
    {0x0B, kChip10, kChipRevision1}, {0x0C, kChip12, kChipRevision0},
    {0x11, kChip10, kChipRevision0},
};

struct VersionRow {
  uint32_t word;
  eOmbrelVersionID version;
};
constexpr VersionRow kVersions[] = {
    {0x00111001, kOmbrelVersion0}, {0x000B12EB, kOmbrelVersion1}, {0x000B2007, kOmbrelVersion2},
    {0x00094007, kOmbrelVersion3}, {0x00094209, kOmbrelVersion4}, {0x000C103D, kOmbrelVersion5},
};

uint32_t IdentityWord() {
  static hal::Window identity;
  if (!identity) {
    identity = hal::Window(CMMU::instance->MapDevice(hal::BusAddress(ombrel::wire::kEngineCoreBase),
                                                     CMMU::wiringPageSize));
  }
  return identity.read32(ombrel::wire::kIdentity);
}

const ChipRow& ChipRowGet() {
  const uint32_t code = IdentityWord() >> 16;
  for (const ChipRow& row : kChips) {
    if (row.code == code) return row;
  }
  VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, "ERR: ", "Pre-Faskel is not supported !!!");
  VRN_ASSERT(0);
  return kChips[0];
}

}  // namespace

uint64_t IspTimeCodeGet() {
  uint32_t low = 0, high = 0;
  CConfigDrv::Instance()->TimeCodeGet(low, high);
  return base::Join32(high, low);
}

uint32_t IspTimestampFrequency() { return CConfigDrv::Instance()->IspTimestampFrequency(); }

uint32_t ClockToMicroSecondConvert(uint32_t ticks) {
  return CConfigDrv::Instance()->ClockToMicroSecondConvert(ticks);
}

eChipId ChipIDGet() { return ChipRowGet().chip; }
eChipRevision ChipRevGet() { return ChipRowGet().revision; }

eOmbrelVersionID OmbrelVersionGet() {
  const uint32_t word = IdentityWord();
  for (const VersionRow& row : kVersions) {
    if (row.word == word) return row.version;
  }
  VRN_LOG_AT(vrn::kErrorLevel, vrn::kErrorLevel, "ERR: ", "Pre-Malvor is not supported !!!");
  VRN_ASSERT(0);
  return kOmbrelVersion0;
}
