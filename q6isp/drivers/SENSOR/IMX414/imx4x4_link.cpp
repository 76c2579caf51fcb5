// The LPDP link operations both IMX414-family drivers share: the AUX read, the output level,
// rate selection and reporting, and the tables the training sends.
#include "q6isp/drivers/SENSOR/IMX414/imx4x4_link.h"

#include <algorithm>

#include "q6isp/drivers/SENSOR/IMX414/wire/imx414.h"
#include "vrn/core/CLogger.h"

namespace imx4x4 {
namespace {

namespace link = imx414::link;

constexpr char kLogSource[] = "q6isp/drivers/SENSOR/IMX414/imx4x4_link";

constexpr uint32_t _IMX414_LPDP_Freq_10[] = {27000, 26930, 25800, 26450, 25730};
constexpr uint32_t kImx514Rates[] = {33000, 32650, 32250, 31850, 31650, 32800};
constexpr ChargePumpEntry _IMX414_ChargePump_Freq[] = {
    {7, 29'314'285}, {8, 25'650'000}, {9, 22'800'000}};
constexpr ChargePumpEntry kImx514ChargePumps[] = {{8, 31'875'000}};

constexpr uint32_t kAuxFailed = 0xFFFFFFFF;
/// Reads of the AUX-ready byte before a transaction counts as stuck.
constexpr int kAuxReadyPolls = 1002;
/// Selections up to this are table indices (valid or not); above it, raw rate codes.
constexpr uint64_t kLargestIndex = 4096;
constexpr uint64_t kClearOverride = 0xFFFF;

}  // namespace

const LinkVariant kImx414Link{.chipNumber = 0x414,
                              .chip = "IMX414",
                              .rates = _IMX414_LPDP_Freq_10,
                              .chargePumps = _IMX414_ChargePump_Freq,
                              .flagOnSelect = 0,
                              .unsetFlagAs = 0,
                              .laneMask = 0x0F,
                              .laneDone = 0x07,
                              .invalidWritesFlag = true};
const LinkVariant kImx514Link{.chipNumber = 0x514,
                              .chip = "IMX514",
                              .rates = kImx514Rates,
                              .chargePumps = kImx514ChargePumps,
                              .flagOnSelect = 1,
                              .unsetFlagAs = 1,
                              .laneMask = 0xFF,
                              .laneDone = 0x77,
                              .invalidWritesFlag = false};

namespace tables {
const unsigned short _IMX414_Link_Training_3[10 * 2] = {
    0x052C, 0x01, 0x0511, 0x82, 0x052A, 0x00, 0x0518, 0x0C, 0x0519, 0x0C,
    0x051D, 0x00, 0x0512, 0x00, 0x051C, 0x00, 0x0524, 0x01, 0x0525, 0x01};
const unsigned short _IMX414_ZJ_RGB_54G_LPDP_HVS_INI_0[2 * 2] = {0x0500, 0x01, 0x0510, 0x01};
const unsigned short kImx514Training[27 * 2] = {
    0x0534, 0x00,   0x0659, 0x00,   0x0658, 0x03,   0x0511, 0x82,   0x0528, 0x80,   0x0529,
    0xE8,   0x052A, 0x00,   0x0517, 0x18,   0x0518, 0x0C,   0x0519, 0x0C,   0x051D, 0x00,
    0x0512, 0x00,   0x051C, 0x00,   0x0550, 0x01,   0x0551, 0x02,   0x0567, 0x02,   0x0564,
    0x3E,   0x0554, 0x03,   0x0555, 0xE8,   0x0556, 0x03,   0x0557, 0xE8,   0x0552, 0x02,
    0x0560, 0x03,   0x0561, 0xE8,   0x0562, 0x03,   0x0563, 0xE8,   0x052D, 0x00};
const unsigned short kImx514Second[2 * 2] = {0x052C, 0x01, 0x0524, 0x01};
const unsigned short kImx514Enable[2 * 2] = {0x0500, 0x01, 0x0510, 0x01};
}  // namespace tables

void Link::TablesSet(std::span<const sSensorBootSection> tables) {
  tableCount_ = static_cast<unsigned>(std::min<size_t>(tables.size(), kMaxTables));
  std::copy_n(tables.begin(), tableCount_, tables_);
}

uint32_t Link::AuxRead(uint32_t address, unsigned length, uint8_t* data) const {
  // A read the data window cannot hold would answer success without data.
  if (!AuxReadLengthValid(length)) return kAuxFailed;
  uint8_t ready = 0;
  (void)port_.Read(link::kAuxReady, &ready, 1);
  if (ready == 0) {
    VRN_LOG_AT(owner_->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "LPDP:AUX channel is not ready for aux read! \n");
    return kAuxFailed;
  }
  (void)port_.Write(link::kAuxAddressHigh, (address >> 16) & 0x0F);
  (void)port_.Write(link::kAuxAddressMiddle, (address >> 8) & 0xFF);
  (void)port_.Write(link::kAuxAddressLow, address & 0xFF);
  (void)port_.Write(link::kAuxCommand,
                    link::kAuxRead | static_cast<uint32_t>(link::kAuxLength.of(length - 1)));
  ready = 0;
  int polls = 0;
  while (ready == 0 && polls < kAuxReadyPolls) {
    (void)port_.Read(link::kAuxReady, &ready, 1);
    ++polls;
  }
  if (ready == 0) {
    VRN_LOG_AT(owner_->DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError,
               "LPDP:AUX ready status stuck! \n");
  }
  uint8_t status[3] = {};
  (void)port_.Read(link::kAuxStatus, status, sizeof(status));
  if (status[0] != 1) {
    CLogger::Print(
        "::LPDPAuxRead2: 0x%05x failed,  status (0x6184-0x6186) --- 0x%02x, 0x%02x, 0x%02x.\n",
        address, status[0], status[1], status[2]);
    return kAuxFailed;
  }
  (void)port_.Read(link::kAuxData, data, length);
  return 0;
}

bool Link::HsOutputSet(unsigned mV) const {
  const std::optional<uint8_t> code = HsOutputCode(mV);
  if (!code) {
    CLogger::Print("HsOutputVoltage Illegal voltage IMX%x:sensorHsOutputVoltage: %d mV\n",
                   variant_->chipNumber, mV);
    return false;
  }
  (void)port_.Write(link::kOutputLevelA, *code);
  (void)port_.Write(link::kOutputLevelB, *code);
  CLogger::Print("HsOutputVoltage (indv) IMX%x: %d mV: reg: 0x%02x%02x\n", variant_->chipNumber, mV,
                 *code, *code);
  return true;
}

uint32_t Link::RateSelect(uint64_t selection, bool streaming) {
  const uint64_t count = variant_->rates.size();
  if (selection < count) {
    flag_ = variant_->flagOnSelect;
    if (streaming && selection != rate_) {
      (void)port_.Queue(link::kRateCode, variant_->rates[selection] & 0xFFFF, 2);
      (void)port_.Queue(link::kRateApply, 0x0101, 2);
    }
    rate_ = static_cast<uint8_t>(selection);
    override_ = 0;
  } else if ((selection & 0xFFFF) == kClearOverride) {
    override_ = 0;
    flag_ = 0;
  } else if (selection <= kLargestIndex) {
    if (!streaming || !variant_->invalidWritesFlag) return 1;
    (void)port_.Queue(link::kPowerManagement, flag_);
    return port_.Trigger(false, kI2CUpdateNoCheck);
  } else {
    CLogger::Print("%s: DEBUG Override: frequency (Hz): %lld\n", "MipiFreqConfigSet",
                   static_cast<long long>(selection * kRateUnitHz));
    flag_ = variant_->flagOnSelect;
    if (streaming) {
      (void)port_.Queue(link::kRateCode, selection & 0xFFFF, 2);
      (void)port_.Queue(link::kRateApply, 0x0101, 2);
    }
    override_ = static_cast<uint16_t>(selection);
  }
  if (!streaming) return 0;
  (void)port_.Queue(link::kPowerManagement, flag_);
  return port_.Trigger(false, kI2CUpdateNoCheck);
}

uint64_t Link::LpdpFreqGet(uint64_t entry) const {
  if (rate_ >= variant_->rates.size()) return override_ * kRateUnitHz;
  if (entry < variant_->rates.size()) return (variant_->rates[entry] & 0xFFFF) * kRateUnitHz;
  CLogger::Print("%s: Invalid out of bound index %zi\n", "LpdpFreqGet", static_cast<size_t>(entry));
  return override_ * kRateUnitHz;
}

uint32_t Link::MipiFreqGet(uint64_t entry, uint32_t pixelFormat) const {
  if (pixelFormat != 1 || entry >= variant_->rates.size()) {
    return static_cast<uint32_t>(override_ * kHalfRateUnitHz);
  }
  return static_cast<uint32_t>((variant_->rates[entry] & 0xFFFF) * kHalfRateUnitHz);
}

uint32_t Link::InitialisationWrite() const {
  const uint8_t flag = flag_ == kFlagUnset ? variant_->unsetFlagAs : flag_;
  uint32_t result = port_.Write(link::kPowerManagement, flag);
  if (flag != 0) {
    const uint32_t code = override_ != 0 ? override_ : variant_->rates[rate_] & 0xFFFF;
    result = port_.Write(link::kRateCode, code, 2);
  }
  return result;
}

}  // namespace imx4x4
