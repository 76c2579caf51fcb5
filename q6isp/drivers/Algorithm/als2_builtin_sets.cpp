// The second adaptive stage's two built-in profile sets: the header values the engine fixes and
// the board's synthetic illuminant data (q6isp/wire/board174_synthetic_data.h).
#include <cstdint>

#include "q6isp/drivers/Algorithm/CAdaptiveLS2.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace {

using q6isp::wire::sALS2ProfileSet;
using q6isp::wire::sALSDecomp;
namespace data = q6isp::board174::als2_profiles;

// The pointers carry no lengths. MakeDecomp reads kProfiles entries from base and from each coef
// table, kMapCells from each map and two from scales, so a shorter table would be read past its
// end.
struct DecompData {
  const uint16_t* base;
  int16_t offset;
  const uint16_t* scales;  ///< s, then q.
  const uint16_t* map0;
  const uint16_t* map1;
  const int16_t* coef0;
  const int16_t* coef1;
};

struct SetData {
  const uint16_t* mapX;
  const uint16_t* mapY;
  DecompData red;
  DecompData blue;
  const uint32_t* refX;
  const uint32_t* refY;
};

constexpr sALSDecomp MakeDecomp(const DecompData& d) {
  sALSDecomp out{};
  for (size_t p = 0; p < sALSDecomp::kProfiles; ++p) {
    out.base[p] = d.base[p];
    out.coef[0][p] = d.coef0[p];
    out.coef[1][p] = d.coef1[p];
  }
  out.offset = d.offset;
  out.scale = d.scales[0];
  out.coefScale = d.scales[1];
  for (size_t j = 0; j < sALSDecomp::kMapCells; ++j) {
    out.map[0][j] = d.map0[j];
    out.map[1][j] = d.map1[j];
  }
  return out;
}

/// T1 10000, T2 6000, L 1024; all 63 profiles by default; list 1 (1, 2); list 2 all profiles.
constexpr sALS2ProfileSet MakeSet(const SetData& d) {
  sALS2ProfileSet set{};
  // While the measured value lies from 6000 to 9999 and the gain is at most 1024, UpdateSearchMode
  // keeps the current mode, so holdThreshold has to stay below fullSearchThreshold for that band
  // to exist.
  set.fullSearchThreshold = 10000;
  set.holdThreshold = 6000;
  set.gainThreshold = 1024;
  set.defaultCount = 63;
  // Search mode 1 scores list 1, here just profiles 1 and 2; mode 2 scores list 2; other modes
  // take the first defaultCount profiles without a list.
  set.list1Count = 2;
  set.list1[0] = 1;
  set.list1[1] = 2;
  set.list2Count = 63;
  for (size_t p = 0; p < sALS2ProfileSet::kProfiles; ++p) {
    set.list2[p] = static_cast<uint16_t>(p);
    set.refX[p] = d.refX[p];
    set.refY[p] = d.refY[p];
  }
  set.red = MakeDecomp(d.red);
  set.blue = MakeDecomp(d.blue);
  for (size_t c = 0; c < sALS2ProfileSet::kMapCols; ++c) set.mapX[c] = d.mapX[c];
  for (size_t r = 0; r < sALS2ProfileSet::kMapRows; ++r) set.mapY[r] = d.mapY[r];
  set.mapCols = sALS2ProfileSet::kMapCols;
  set.mapRows = sALS2ProfileSet::kMapRows;
  set.profileCount = sALS2ProfileSet::kProfiles;
  return set;
}

// The names are pasted together, so Set0 with Red gives data::kSet0RedBase and so on. The
// initialisers are positional: keep them in the field order of DecompData, since swapping two
// tables of the same type, such as Map0 and Map1, still compiles.
#define ALS2_DECOMP(set, channel)                                                                 \
  DecompData {                                                                                    \
    data::k##set##channel##Base, data::k##set##channel##Offset[0], data::k##set##channel##Scales, \
        data::k##set##channel##Map0, data::k##set##channel##Map1, data::k##set##channel##Coef0,   \
        data::k##set##channel##Coef1                                                              \
  }
#define ALS2_SET(set)                                                                      \
  SetData {                                                                                \
    data::k##set##MapX, data::k##set##MapY, ALS2_DECOMP(set, Red), ALS2_DECOMP(set, Blue), \
        data::k##set##RefX, data::k##set##RefY                                             \
  }

}  // namespace

// constinit forces both sets to be built during compilation, so they are ready before any dynamic
// initialiser runs, and a read past the end of a table stops the build.
constinit const sALS2ProfileSet kALS2BuiltInSets[2] = {MakeSet(ALS2_SET(Set0)),
                                                       MakeSet(ALS2_SET(Set1))};
