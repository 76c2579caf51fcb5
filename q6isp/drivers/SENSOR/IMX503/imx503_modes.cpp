// The IMX503's mode records, read-out windows, fine integration times and agile link frequencies,
// and its split phase-detection enable and disable lists (the chip's own, a list a mode).
#include <cstdint>

#include "q6isp/drivers/SENSOR/IMX503/imx503_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX503/imx503_tables.h"

namespace imx503 {

using records::Record;
const sCImageSensorConfig IMX503_Configs[kModes] = {
    Record(0),  Record(1),  Record(2),  Record(3),  Record(4),  Record(5),  Record(6),
    Record(7),  Record(8),  Record(9),  Record(10), Record(11), Record(12), Record(13),
    Record(14), Record(15), Record(16), Record(17), Record(18), Record(19), Record(20)};

const imx343::ReadoutWindow kReadoutWindows[kModes] = {
    records::kWindows[0],  records::kWindows[1],  records::kWindows[2],  records::kWindows[3],
    records::kWindows[4],  records::kWindows[5],  records::kWindows[6],  records::kWindows[7],
    records::kWindows[8],  records::kWindows[9],  records::kWindows[10], records::kWindows[11],
    records::kWindows[12], records::kWindows[13], records::kWindows[14], records::kWindows[15],
    records::kWindows[16], records::kWindows[17], records::kWindows[18], records::kWindows[19],
    records::kWindows[20]};

const uint32_t kFineIntegration[kModes] = {10288, 10288, 10288, 10288, 10288, 10288, 10288,
                                           6184,  8608,  10288, 11176, 5776,  10288, 10288,
                                           10288, 10288, 11176, 9704,  10928, 14480, 10288};

const uint16_t IMX503_ALPDP_Freq[kArrayCodes] = {43000, 43250, 43600, 44000, 44800, 43030};
const uint16_t IMX503_ALPDP_Freq2[kArrayCodes] = {20750, 21650, 20900, 21500, 21750, 21100};

namespace {

// Split phase detection. The line-length pair 0x015A/0x015B is in half pixel clocks.
constexpr uint16_t kEnableWide[] = {0x015A, 0x1A, 0x015B, 0x00, 0x0169, 0x01, 0x0579, 0x19,
                                    0x4961, 0x01, 0x4971, 0x01, 0x49C0, 0x01, 0x49CD, 0x01};
constexpr uint16_t kDisableWide[] = {0x015A, 0x11, 0x015B, 0x30, 0x0169, 0x00, 0x0579, 0x00,
                                     0x4961, 0x00, 0x4971, 0x00, 0x49C0, 0x00, 0x49CD, 0x00};
constexpr uint16_t kEnableSifr[] = {0x015A, 0x1A,   0x015B, 0x00,   0x0169, 0x01,   0x4961,
                                    0x01,   0x4971, 0x01,   0x49C0, 0x01,   0x49CD, 0x01};
constexpr uint16_t kDisableSifr[] = {0x015A, 0x11,   0x015B, 0x30,   0x0169, 0x00,   0x4961,
                                     0x00,   0x4971, 0x00,   0x49C0, 0x00,   0x49CD, 0x00};
constexpr uint16_t kEnable2[] = {0x015A, 0x1A, 0x015B, 0x00, 0x0169, 0x01, 0x0579, 0x00,
                                 0x4961, 0x01, 0x4971, 0x01, 0x49C0, 0x01, 0x49CD, 0x01};
constexpr uint16_t kDisable2[] = {0x015A, 0x11, 0x015B, 0x30, 0x0169, 0x00, 0x0579, 0x86,
                                  0x4961, 0x00, 0x4971, 0x00, 0x49C0, 0x00, 0x49CD, 0x00};
constexpr uint16_t kEnableBinned[] = {0x015A, 0x1C, 0x015B, 0x40, 0x0169, 0x01,
                                      0x0579, 0x00, 0x49C0, 0x01, 0x49CD, 0x01};
constexpr uint16_t kDisableBinned[] = {0x015A, 0x12, 0x015B, 0x80, 0x0169, 0x00,
                                       0x0579, 0x10, 0x49C0, 0x00, 0x49CD, 0x00};
constexpr uint16_t kEnable8[] = {0x015A, 0x1C,   0x015B, 0x40,   0x0169, 0x01,   0x0188,
                                 0x00,   0x49C0, 0x01,   0x49C6, 0x7C,   0x49C7, 0x0B,
                                 0x49C9, 0x04,   0x49CB, 0x0B,   0x49CD, 0x01};
constexpr uint16_t kDisable8[] = {0x015A, 0x11,   0x015B, 0x30,   0x0169, 0x00,   0x0188,
                                  0x01,   0x49C0, 0x00,   0x49C6, 0xF0,   0x49C7, 0x00,
                                  0x49C9, 0xF0,   0x49CB, 0xF0,   0x49CD, 0x00};
constexpr uint16_t kEnable9[] = {0x015A, 0x1A,   0x015B, 0x00,   0x0168, 0x00,   0x0169,
                                 0x01,   0x01F0, 0x82,   0x0579, 0x19,   0x4961, 0x01,
                                 0x4971, 0x01,   0x49C0, 0x01,   0x49CD, 0x01};
constexpr uint16_t kDisable9[] = {0x015A, 0x1F,   0x015B, 0x10,   0x0168, 0x02,   0x0169,
                                  0x00,   0x01F0, 0xA2,   0x0579, 0x05,   0x4961, 0x00,
                                  0x4971, 0x00,   0x49C0, 0x00,   0x49CD, 0x00};
constexpr uint16_t kEnable17[] = {0x018A, 0x00, 0x018E, 0x0D, 0x018F, 0x00, 0x03BA, 0x00,
                                  0x03BB, 0x04, 0x03BE, 0x00, 0x03BF, 0x04, 0x03CA, 0x00,
                                  0x03CB, 0x04, 0x03CE, 0x00, 0x03CF, 0x04};
constexpr uint16_t kDisable17[] = {0x018A, 0x04, 0x018E, 0x09, 0x018F, 0xE0, 0x03BA, 0x09,
                                   0x03BB, 0xE4, 0x03BE, 0x0A, 0x03BF, 0xB4, 0x03CA, 0x09,
                                   0x03CB, 0xE4, 0x03CE, 0x14, 0x03CF, 0x28};
constexpr uint16_t kEnable18[] = {0x0177, 0x00, 0x017B, 0x68, 0x018A, 0x00,
                                  0x03BA, 0x00, 0x03BE, 0x00, 0x03BF, 0x04,
                                  0x03CA, 0x00, 0x03CE, 0x00, 0x03CF, 0x04};
constexpr uint16_t kDisable18[] = {0x0177, 0x02, 0x017B, 0x64, 0x018A, 0x04,
                                   0x03BA, 0x0D, 0x03BE, 0x0D, 0x03BF, 0xD4,
                                   0x03CA, 0x0D, 0x03CE, 0x1A, 0x03CF, 0x68};

constexpr sSensorRegCfgSet kNone = {nullptr, 0};
constexpr sSensorRegCfgSet kWideOn = RegCfgSetOf(kEnableWide);
constexpr sSensorRegCfgSet kWideOff = RegCfgSetOf(kDisableWide);
constexpr sSensorRegCfgSet kSifrOn = RegCfgSetOf(kEnableSifr);
constexpr sSensorRegCfgSet kSifrOff = RegCfgSetOf(kDisableSifr);
constexpr sSensorRegCfgSet kBinnedOn = RegCfgSetOf(kEnableBinned);
constexpr sSensorRegCfgSet kBinnedOff = RegCfgSetOf(kDisableBinned);

}  // namespace
}  // namespace imx503

using namespace imx503;  // NOLINT: the tables below are the namespace's.

constinit const sSensorRegCfgSet _sSplitPDEnableCfgIMX503_Ptrs[imx503::kModes] = {
    kWideOn,
    kSifrOn,
    RegCfgSetOf(kEnable2),
    kNone,
    kNone,
    kSifrOn,
    kNone,
    kBinnedOn,
    RegCfgSetOf(kEnable8),
    RegCfgSetOf(kEnable9),
    kNone,
    kWideOn,
    kSifrOn,
    kSifrOn,
    kWideOn,
    kSifrOn,
    kBinnedOn,
    RegCfgSetOf(kEnable17),
    RegCfgSetOf(kEnable18),
    kNone,
    kWideOn};
constinit const sSensorRegCfgSet _sSplitPDDisableCfgIMX503_Ptrs[imx503::kModes] = {
    kWideOff,
    kSifrOff,
    RegCfgSetOf(kDisable2),
    kNone,
    kNone,
    kSifrOff,
    kNone,
    kBinnedOff,
    RegCfgSetOf(kDisable8),
    RegCfgSetOf(kDisable9),
    kNone,
    kWideOff,
    kSifrOff,
    kSifrOff,
    kWideOff,
    kSifrOff,
    kBinnedOff,
    RegCfgSetOf(kDisable17),
    RegCfgSetOf(kDisable18),
    kWideOff,
    kWideOff};
