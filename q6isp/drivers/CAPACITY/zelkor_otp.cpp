// The capacitance monitor's module record: reading it from the chip or taking it from the host,
// decoding the serial number and the NTC calibration, and the dump of either layout.
#include <algorithm>
#include <cstring>

#include "q6isp/common/misc/SysUtil.h"
#include "q6isp/drivers/CAPACITY/CZelkor.h"
#include "q6isp/drivers/I2C/CSMBusController.h"
#include "q6isp/drivers/SENSOR/IMX303/imx303_serial.h"
#include "vrn/core/CLogger.h"

namespace {

constexpr char kLogSource[] = "q6isp/drivers/CAPACITY/CZelkor";
constexpr unsigned int kLongestTimeout = 0x7FFFFFFF;
constexpr char kBase34[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
constexpr uint32_t kRadix = 34;

/// Where a layout keeps its fields; the optical records' names in order.
struct OtpLayout {
  uint8_t integrator;
  uint8_t parts[7];  ///< Tormel, Gresdun, Graddis, Substrate, Pendra, Flex, Vollet.
  uint8_t build;
  uint8_t configName2;
  int suffix;  ///< -1: none.
  uint8_t serial;
  uint8_t ntcWords;  ///< a; b and c follow, two bytes each.
  uint8_t exponentsAB;
  uint8_t exponentC;
  uint8_t deadSparse;
  uint8_t deadDense;
  uint8_t optics;
  const char* const* opticsNames;
  size_t opticsCount;
};

constexpr const char* kOpticsA[] = {"LHD", "LCD", "HHD", "HCD"};
constexpr const char* kOpticsB[] = {"LHD", "LHS", "LCD", "LCS", "MHD", "MHS",
                                    "MCD", "MCS", "HHD", "HHS", "HCD", "HCS"};
constexpr OtpLayout kLayoutA{0x02,     {0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09},
                             0x0B,     0x0C,
                             -1,       0x2E,
                             0x40,     0x46,
                             0x47,     0x48,
                             0x4B,     0x50,
                             kOpticsA, std::size(kOpticsA)};
constexpr OtpLayout kLayoutB{0x02,     {0x03, 0x08, 0x10, 0x18, 0x19, 0x1A, 0x1B},
                             0x1C,     0x1D,
                             0x25,     0x27,
                             0x34,     0x3A,
                             0x3B,     0xA0,
                             0xA3,     0x3C,
                             kOpticsB, std::size(kOpticsB)};
/// The dump's order of the part bytes, as indices of OtpLayout::parts, with their names.
struct PartLine {
  size_t part;
  const char* format;
};
constexpr PartLine kPartLines[] = {
    {0, "[BRINDO] - Tormel vendor %02x, Tormel version %02x, Tormel variant %02x\n"},
    {2, "[BRINDO] - Graddis vendor %02x, Graddis version %02x, Graddis variant %02x\n"},
    {1, "[BRINDO] - Gresdun vendor %02x, Gresdun version %02x, Gresdun variant %02x\n"},
    {3, "[BRINDO] - Substrate vendor %02x, Substrate version %02x, Substrate variant %02x\n"},
    {4, "[BRINDO] - Pendra vendor %02x, Pendra version %02x, Pendra variant %02x\n"},
    {5, "[BRINDO] - Flex vendor %02x, Flex version %02x, Flex variant %02x\n"},
    {6, "[BRINDO] - Vollet vendor %02x, Vollet version %02x, Vollet variant %02x\n"},
};
constexpr size_t kOpticsRecordBytes = 8;

/// Version-5 FOL number: the field positions and how many base-34 digits are shown.
constexpr uint8_t kFolStation = 0x3D;
constexpr uint8_t kFolBytes = 0x14;
constexpr size_t kFolDigitsV5 = 3;
/// Layout B's FOL number.
constexpr uint8_t kFolStationB = 0x07;
constexpr uint8_t kFolPrefixB = 0xA8;
constexpr uint8_t kFolValueB = 0xAA;
constexpr size_t kFolDigitsB = 4;

int Bcd(uint8_t byte) { return (byte >> 4) * 10 + (byte & 0x0F); }

/// The low `count` base-34 digits of `value`, most significant first, into `text`.
void Base34Digits(uint32_t value, size_t count, char* text) {
  for (size_t n = count; n > 0; --n) {
    text[n - 1] = kBase34[value % kRadix];
    value /= kRadix;
  }
  text[count] = '\0';
}

/// One coefficient: sign in bit 7 of the first byte (set: positive), a 14-bit mantissa scaled to
/// one integer digit, then `exponent` decimal places down. Single precision throughout.
float NtcCoefficient(const uint8_t* word, unsigned exponent) {
  const uint32_t mantissa = (uint32_t{word[0]} & 0x7F) * 128 + (word[1] >> 1);
  float value = static_cast<float>(mantissa);
  if (mantissa >= 10) {
    while (value >= 10.0f) value /= 10.0f;
  }
  for (unsigned n = 0; n < exponent; ++n) value /= 10.0f;
  return (word[0] & 0x80) != 0 ? value : -value;
}

}  // namespace

bool CZelkor::HoldsData() const {
  return std::any_of(otp_, otp_ + 8, [](uint8_t byte) { return byte != 0; });
}

void CZelkor::GetOTPMap(bool reload) {
  if (Unarmed()) PowerOn();
  const bool decoded = serial_[0] != '\0';
  if (HoldsData() && !reload) {
    InfoPrint("read from FDR Build: C%x, Version:%d\n", unsigned{GetBrindoBuild()}, int{otp_[0]});
    if (decoded) return;
  } else {
    InfoPrint("read from EEPROM\n");
    ReadOtpFromChip();
    if (decoded && !reload) return;
  }
  Decode();
}

void CZelkor::ReadOtpFromChip() {
  uint32_t total = zelkor::kOtpImageBytes;
  uint32_t done = 0;
  for (uint16_t block = 0; done < total; ++block) {
    const uint32_t bytes = std::min(zelkor::kOtpBlockBytes, zelkor::kOtpImageBytes - done);
    const uint16_t reg =
        static_cast<uint16_t>(zelkor::reg::kOtpBase + zelkor::reg::kOtpStride * block);
    const uint8_t address[2] = {static_cast<uint8_t>(reg >> 8), static_cast<uint8_t>(reg)};
    (void)bus_->Read(zelkor::kAddress, address, sizeof address, otp_ + done, bytes,
                     kLongestTimeout);
    done += bytes;
    if (block == 0) total = LayoutA() ? zelkor::kOtpLayoutABytes : zelkor::kOtpImageBytes;
  }
}

void CZelkor::Decode() {
  const OtpLayout& layout = LayoutA() ? kLayoutA : kLayoutB;
  (void)getSensorSerialNumStringQM(serial_, sizeof serial_, otp_ + layout.serial);
  InfoPrint("[BRINDO] - Serial Number: %s , Build: C%x\n", serial_, unsigned{GetBrindoBuild()});
  DecodeNtc();
}

void CZelkor::DecodeNtc() {
  const OtpLayout& layout = LayoutA() ? kLayoutA : kLayoutB;
  const uint8_t ab = otp_[layout.exponentsAB];
  const uint8_t c = otp_[layout.exponentC];
  ntcA_ = NtcCoefficient(otp_ + layout.ntcWords, ab >> 4);
  ntcB_ = NtcCoefficient(otp_ + layout.ntcWords + 2, ab & 0x0F);
  ntcC_ = NtcCoefficient(otp_ + layout.ntcWords + 4, c >> 4);
}

void CZelkor::SetBrindoParams(const uint8_t* bytes, uint32_t length) {
  if (bytes == nullptr) return;
  std::memcpy(otp_, bytes, std::min(length, zelkor::kOtpImageBytes));
  GetOTPMap(false);
}

const char* CZelkor::GetBrindoSN(uint32_t* length) {
  GetOTPMap(false);
  if (length != nullptr) *length = kSerialBytes;
  return serial_;
}

uint8_t CZelkor::GetBrindoBuild() { return otp_[LayoutA() ? kLayoutA.build : kLayoutB.build]; }

const uint8_t* CZelkor::OTPDataGet(uint32_t* length) {
  GetOTPMap(false);
  if (LayoutA()) return OTPDataGetV6(length);
  DumpRecord();
  if (length != nullptr) *length = zelkor::kOtpImageBytes;
  return otp_;
}

const uint8_t* CZelkor::OTPDataGetV6(uint32_t* length) {
  DumpRecord();
  if (length != nullptr) *length = zelkor::kOtpImageBytes;
  return otp_;
}

void CZelkor::DumpRecord() const {
  const OtpLayout& layout = LayoutA() ? kLayoutA : kLayoutB;
  const uint8_t platform = otp_[layout.integrator];
  InfoPrint("[BRINDO] - version %x, Integrator %02x, Plat %02x\n", unsigned{otp_[0]},
            platform >> 3u, platform & 0x07u);
  DumpParts();
  DumpFolNumber();
  InfoPrint("[BRINDO] - Serial Number: %s\n", serial_);
  const unsigned build = otp_[layout.build];
  const unsigned second = otp_[layout.configName2];
  if (layout.suffix < 0) {
    InfoPrint("[BRINDO] - Config Name: C%02x%02x\n", build, second);
  } else {
    const uint8_t code = otp_[layout.suffix];
    InfoPrint("[BRINDO] - Config Name: C%02x%02x%c\n", build, second,
              code == 0 ? ' ' : static_cast<char>(code + 0x40));
  }
  const uint8_t* sparse = otp_ + layout.deadSparse;
  const uint8_t* dense = otp_ + layout.deadDense;
  InfoPrint("[BRINDO] - Dead Emitter Sparse: %02x, %02x, %02x\n", unsigned{sparse[0]},
            unsigned{sparse[1]}, unsigned{sparse[2]});
  InfoPrint("[BRINDO] - Dead Emitter Dense:  %02x, %02x, %02x\n", unsigned{dense[0]},
            unsigned{dense[1]}, unsigned{dense[2]});
  InfoPrint("[BRINDO] - NTC Calibration:  a %.12f, b %.12f, c %.12f\n", double{ntcA_},
            double{ntcB_}, double{ntcC_});
  DumpOptics();
}

void CZelkor::DumpParts() const {
  const OtpLayout& layout = LayoutA() ? kLayoutA : kLayoutB;
  for (const PartLine& line : kPartLines) {
    const uint8_t part = otp_[layout.parts[line.part]];
    InfoPrint(line.format, part >> 5u, (part >> 2u) & 0x07u, part & 0x03u);
  }
}

void CZelkor::DumpFolNumber() const {
  if (!LayoutA()) {
    const uint32_t value = uint32_t{otp_[kFolValueB]} << 16 | uint32_t{otp_[kFolValueB + 1]} << 8 |
                           otp_[kFolValueB + 2];
    char digits[kFolDigitsB + 1];
    Base34Digits(value, kFolDigitsB, digits);
    InfoPrint("[BRINDO] - FOL Number: %03x%02x%02x%sABCDEF\n", unsigned{otp_[kFolStationB]},
              unsigned{otp_[kFolPrefixB]}, unsigned{otp_[kFolPrefixB + 1]}, digits);
    return;
  }
  const uint8_t* fol = otp_ + kFolBytes;
  if (otp_[0] == zelkor::kFirstLayoutAVersion) {
    // The 13-bit field of bytes 0x16-0x17 above the 16-bit field of bytes 0x18-0x19.
    const uint32_t high = (uint32_t{fol[2]} & 0x1F) << 8 | fol[3];
    const uint32_t low = uint32_t{fol[4]} << 8 | fol[5];
    char text[2 + kFolDigitsV5 + 1] = {'0', '0'};
    Base34Digits(high << 16 | low, kFolDigitsV5, text + 2);
    InfoPrint("[BRINDO] - FOL Number: %03x%02x%02x%sABCDE\n", unsigned{otp_[kFolStation]},
              unsigned{fol[0]}, unsigned{fol[1]}, text);
    return;
  }
  char text[kSerialBytes] = {};
  if (!Base34SNString(fol, text, sizeof text)) {
    VRN_WARNING("[BRINDO] folVal incorrect! %02x%02x%02x%02x%02x%02x%02x%02x%02x%02x%02x\n", fol[0],
                fol[1], fol[2], fol[3], fol[4], fol[5], fol[6], fol[7], fol[8], fol[9], fol[10]);
  }
  text[kSerialBytes - 1] = '\0';
  InfoPrint("[BRINDO] - FOL Number: %s\n", text);
  InfoPrint("[BRINDO] - Station ID: %03x\n", unsigned{otp_[kFolStation]});
}

void CZelkor::DumpOptics() const {
  const OtpLayout& layout = LayoutA() ? kLayoutA : kLayoutB;
  for (size_t n = 0; n < layout.opticsCount; ++n) {
    const uint8_t* r = otp_ + layout.optics + n * kOpticsRecordBytes;
    InfoPrint(
        "[BRINDO] - %s:  PTOT %04d mW, CWL 9%02d.%02d nm, TEMP %02d.%02d C, SPW %01d.%03d nm\n",
        layout.opticsNames[n], Bcd(r[6]) * 100 + Bcd(r[7]), Bcd(r[0]), Bcd(r[1]), Bcd(r[4]),
        Bcd(r[5]), r[2] >> 4, (r[2] & 0x0F) * 100 + Bcd(r[3]));
  }
}
