// The IMX343 family's mode records, read-out windows, link frequencies, patch lists, link list
// and register-snapshot search list. Tables A and B serve generation 2 and later (pixel-frequency
// index 1 and any other), table C the earlier chips; the sizes are the same in all three.
#include <array>
#include <cstdint>
#include <iterator>
#include <utility>

#include "q6isp/drivers/SENSOR/IMX343/imx343_mode_records.h"
#include "q6isp/drivers/SENSOR/IMX343/imx343_tables.h"

namespace imx343 {
namespace {

constexpr uint16_t kPatchKAPairs[] = {
    0x4905, 0x3D,   0x448A, 0x0E,   0x48CB, 0x1D,   0x448E, 0x0B,   0x4915, 0x3C,   0x44A2,
    0x0C,   0x48DB, 0x1F,   0x44A6, 0x0D,   0x4925, 0x47,   0x492D, 0x47,   0x44BA, 0x0B,
    0x44C6, 0x09,   0x48EB, 0x1B,   0x44BE, 0x08,   0x44CA, 0x08,   0xD945, 0x40,
};
constexpr uint16_t kPatchHZEPairs[] = {
    0x4905, 0x3B, 0x448A, 0x0D, 0x48CB, 0x1C, 0x448E, 0x0F, 0x4915, 0x39,
    0x44A2, 0x0C, 0x48DB, 0x1E, 0x44A6, 0x10, 0x4925, 0x46, 0x492D, 0x46,
    0x44BA, 0x0B, 0x44C6, 0x0B, 0x48EB, 0x1D, 0x44BE, 0x13, 0x44CA, 0x13,
};
constexpr uint16_t kPatchHZFPairs[] = {
    0x4905, 0x3C, 0x448A, 0x0F, 0x48CB, 0x1D, 0x448E, 0x0A, 0x4915, 0x3A,
    0x44A2, 0x0E, 0x48DB, 0x1E, 0x44A6, 0x0D, 0x4925, 0x4A, 0x492D, 0x4A,
    0x44BA, 0x0E, 0x44C6, 0x0E, 0x48EB, 0x1D, 0x44BE, 0x0F, 0x44CA, 0x0F,
};
static_assert(std::size(kPatchKAPairs) == 32 && std::size(kPatchHZEPairs) == 30 &&
              std::size(kPatchHZFPairs) == 30);

}  // namespace

const sCImageSensorConfig kConfigA[kModes] = {
    records::kTableA[0], records::kTableA[1], records::kTableA[2],
    records::kTableA[3], records::kTableA[4], records::kTableA[5],
    records::kTableA[6], records::kTableA[7], records::kTableA[8]};
const sCImageSensorConfig kConfigB[kModes] = {
    records::kTableB[0], records::kTableB[1], records::kTableB[2],
    records::kTableB[3], records::kTableB[4], records::kTableB[5],
    records::kTableB[6], records::kTableB[7], records::kTableB[8]};
const sCImageSensorConfig kConfigC[kModes] = {
    records::kTableC[0], records::kTableC[1], records::kTableC[2],
    records::kTableC[3], records::kTableC[4], records::kTableC[5],
    records::kTableC[6], records::kTableC[7], records::kTableC[8]};
const sCImageSensorConfig kConfigA_343A[kModes] = {
    records::kTableA343A[0], records::kTableA343A[1], records::kTableA343A[2],
    records::kTableA343A[3], records::kTableA343A[4], records::kTableA343A[5],
    records::kTableA343A[6], records::kTableA343A[7], records::kTableA343A[8]};
const sCImageSensorConfig kConfigB_343A[kModes] = {
    records::kTableB343A[0], records::kTableB343A[1], records::kTableB343A[2],
    records::kTableB343A[3], records::kTableB343A[4], records::kTableB343A[5],
    records::kTableB343A[6], records::kTableB343A[7], records::kTableB343A[8]};
const sCImageSensorConfig kConfigC_343A[kModes] = {
    records::kTableC343A[0], records::kTableC343A[1], records::kTableC343A[2],
    records::kTableC343A[3], records::kTableC343A[4], records::kTableC343A[5],
    records::kTableC343A[6], records::kTableC343A[7], records::kTableC343A[8]};

const ReadoutWindow kReadoutWindows[kModes] = {
    records::kWindows[0], records::kWindows[1], records::kWindows[2],
    records::kWindows[3], records::kWindows[4], records::kWindows[5],
    records::kWindows[6], records::kWindows[7], records::kWindows[8]};
const ReadoutWindow kReadoutWindows_343A[kModes] = {
    records::kWindows343A[0], records::kWindows343A[1], records::kWindows343A[2],
    records::kWindows343A[3], records::kWindows343A[4], records::kWindows343A[5],
    records::kWindows343A[6], records::kWindows343A[7], records::kWindows343A[8]};

const uint16_t IMX343_ALPDP_Freq[kLinkFrequencies] = {31080, 30500, 30020, 29950};

const RegPair kLpdpLinkList[kLpdpLinkPairs] = {
    {0x051D, 0x00}, {0x052C, 0x11}, {0x0524, 0x01}, {0x0500, 0x01}, {0x0510, 0x01},
};

const sRegSearchEntry kRegSearchList[kSearchEntries] = {
    {0x0174, 0, 0x00},  {0x0175, 1, 0x00},  {0x0176, 2, 0x00},  {0x0177, 3, 0x00},
    {0x015C, 4, 0x00},  {0x015D, 5, 0x00},  {0x015E, 6, 0x0F},  {0x015F, 7, 0xFF},
    {0x0160, 8, 0x00},  {0x0161, 9, 0x00},  {0x0162, 10, 0x0B}, {0x0163, 11, 0xFF},
    {0x0178, 12, 0x10}, {0x0179, 13, 0x00}, {0x017A, 14, 0x0C}, {0x017B, 15, 0x00},
    {0x0164, 16, 0x00}, {0x0165, 17, 0x00}, {0x0166, 18, 0x0B}, {0x0167, 19, 0xFF},
};

const sSensorRegCfgSet kPatchKA = {kPatchKAPairs, std::size(kPatchKAPairs) / 2};
const sSensorRegCfgSet kPatchHZE = {kPatchHZEPairs, std::size(kPatchHZEPairs) / 2};
const sSensorRegCfgSet kPatchHZF = {kPatchHZFPairs, std::size(kPatchHZFPairs) / 2};

}  // namespace imx343
