// The IMX514's NVM map from its module header.
#include "q6isp/drivers/SENSOR/IMX514/imx514_nvm_map.h"

#include "q6isp/drivers/SENSOR/IMX514/wire/imx514.h"

namespace imx514 {
namespace {

/// Header bytes from imx514::nvm::kHeader.
namespace header {
constexpr unsigned kEcc = 0, kType = 1, kRevision = 2, kCrc = 3, kGlobal = 4;
constexpr unsigned kBaseB = 6, kBaseC = 8, kBaseD = 10, kBaseE = 12;
}  // namespace header

uint16_t Little16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | bytes[1] << 8); }

/// An entry's offset from a section base.
struct Placement {
  uint8_t entry;
  uint8_t base;  ///< Header offset of the base word.
  uint8_t plus;
};

constexpr Placement kPlacements[] = {
    {1, header::kBaseB, 2},   {2, header::kBaseB, 5},   {3, header::kBaseB, 4},
    {4, header::kBaseB, 6},   {5, header::kBaseB, 7},   {6, header::kBaseB, 25},
    {7, header::kBaseB, 21},  {8, header::kBaseB, 23},  {9, header::kBaseB, 19},
    {11, header::kBaseB, 27}, {12, header::kBaseB, 29}, {14, header::kBaseB, 8},
    {15, header::kBaseB, 60}, {16, header::kBaseB, 44}, {17, header::kBaseB, 1},
    {18, header::kBaseC, 2},  {19, header::kBaseD, 0},  {20, header::kBaseD, 2},
    {21, header::kBaseE, 0},  {22, header::kBaseE, 1}};

}  // namespace

NvmMap::Header NvmMap::Set(const uint8_t* nvm) {
  const uint8_t* h = nvm + nvm::kHeader;
  const Header fields{.ecc = h[header::kEcc],
                      .type = h[header::kType],
                      .revision = h[header::kRevision],
                      .crc = h[header::kCrc],
                      .global = Little16(h + header::kGlobal)};
  if (fields.revision != 0) return fields;
  offsets_[kRevision] = nvm::kHeader + header::kRevision;
  for (const Placement& p : kPlacements) {
    offsets_[p.entry] = static_cast<uint16_t>(Little16(h + p.base) + p.plus);
  }
  return fields;
}

uint16_t NvmMap::PositionBlock(const uint8_t* nvm) const {
  return (nvm[offsets_[kPositionSelector]] & 0x0F) == 0 ? offsets_[kFirstPositions]
                                                        : offsets_[kSecondPositions];
}

}  // namespace imx514
