// The white-balance engine's built-in tables. Values marked SYNTHETIC stand where no maker's
// tuning exists: they are smooth, plausible stand-ins, and replacing them changes no code.
#include "q6isp/drivers/Algorithm/3A/Q8/awb_tables.h"

#include <array>
#include <cmath>

#include "q6isp/drivers/Algorithm/3A/Q8/CAWBAFEPhotometerAssist.h"
#include "q6isp/drivers/Algorithm/3A/Q8/CDualLEDsWhitePointProjector.h"

namespace q6isp {
// round(32 log2 i), at most 255; entry 1 is 16 and entry 0 is 0.
const uint16_t _log2Lut[256] = {
    0,   16,  32,  51,  64,  74,  83,  90,  96,  101, 106, 111, 115, 118, 122, 125, 128, 131, 133,
    136, 138, 141, 143, 145, 147, 149, 150, 152, 154, 155, 157, 159, 160, 161, 163, 164, 165, 167,
    168, 169, 170, 171, 173, 174, 175, 176, 177, 178, 179, 180, 181, 182, 182, 183, 184, 185, 186,
    187, 187, 188, 189, 190, 191, 191, 192, 193, 193, 194, 195, 195, 196, 197, 197, 198, 199, 199,
    200, 201, 201, 202, 202, 203, 203, 204, 205, 205, 206, 206, 207, 207, 208, 208, 209, 209, 210,
    210, 211, 211, 212, 212, 213, 213, 214, 214, 214, 215, 215, 216, 216, 217, 217, 217, 218, 218,
    219, 219, 219, 220, 220, 221, 221, 221, 222, 222, 223, 223, 223, 224, 224, 224, 225, 225, 225,
    226, 226, 226, 227, 227, 227, 228, 228, 228, 229, 229, 229, 230, 230, 230, 231, 231, 231, 232,
    232, 232, 233, 233, 233, 233, 234, 234, 234, 235, 235, 235, 235, 236, 236, 236, 237, 237, 237,
    237, 238, 238, 238, 238, 239, 239, 239, 239, 240, 240, 240, 241, 241, 241, 241, 242, 242, 242,
    242, 242, 243, 243, 243, 243, 244, 244, 244, 244, 245, 245, 245, 245, 246, 246, 246, 246, 246,
    247, 247, 247, 247, 248, 248, 248, 248, 248, 249, 249, 249, 249, 249, 250, 250, 250, 250, 250,
    251, 251, 251, 251, 251, 252, 252, 252, 252, 252, 253, 253, 253, 253, 253, 254, 254, 254, 254,
    254, 255, 255, 255, 255, 255, 255, 255, 255,
};

// Ascending, one value for each of the six nodes. The polygon tables below hold five points a node
// in the same order, hence their 30 points.
const int16_t luxNodesDefault[6] = {1, 60, 400, 1500, 6400, 20000};

// Nodes 2 to 5 copy node 1. SYNTHETIC: the maker gives nodes 1 and 6 only.
#define AWB_NODE1 {1977, 5828}, {5481, 5828}, {5773, 3223}, {3711, 2364}, {1977, 2535}
// Row n belongs to lux node n. The last row is a much smaller region than the shared one, so the
// brightest node admits a far narrower range of white points.
const sAWBProjectionPoint projPosDefault[30] = {
    AWB_NODE1,    AWB_NODE1,    AWB_NODE1,    AWB_NODE1,    AWB_NODE1,
    {3080, 4802}, {3260, 4802}, {3260, 4476}, {3170, 4476}, {3080, 4476},
};
#undef AWB_NODE1

// Nodes 2 to 6 copy node 1. SYNTHETIC: the maker gives node 1 only.
#define AWB_DAY1 {1974, 6288}, {5304, 6288}, {5304, 2605}, {3745, 2093}, {1974, 2978}
// Has to keep as many points as projPosDefault, since the engine holds one point count for both
// polygons.
const sAWBProjectionPoint dayProjPosDefault[30] = {
    AWB_DAY1, AWB_DAY1, AWB_DAY1, AWB_DAY1, AWB_DAY1, AWB_DAY1,
};
#undef AWB_DAY1

// One x for each lux node, never falling from one node to the next. It has the layout that
// SetSnowSceneProjectionPoint fills.
const uint16_t snowSceneProjPosXDefault[6] = {1920, 2230, 2230, 2230, 2477, 2930};

// Each entry is x, y and colour temperature. x falls steadily while the temperature climbs from
// 2500 to 6500, and y hardly moves, so x alone tells the entries apart. Keep that order when
// replacing values.
const sAWBX2CCTEntry x2CCTLutDefault[8] = {
    {5809, 4795, 2500}, {5386, 4795, 2762}, {4808, 4803, 3192}, {4255, 4808, 3721},
    {3768, 4808, 4327}, {3364, 4803, 4997}, {3028, 4800, 5724}, {2757, 4797, 6500},
};

// C1 to C4 are sets 1 to 4 of the built-in slave colour configuration. SYNTHETIC: the maker
// gives C0 and C5 only, and with C1-C4 at 0 the rows would sum to almost nothing.
const int16_t ccm2DCoefficientDefault[6][9] = {
    {1348, 749, 278, 95, 713, -47, -622, -641, 590},
    {-2048, -827, -151, 510, -501, 500, 1538, 1328, -350},
    {209, -111, -54, -146, 340, 189, -64, -229, -135},
    {952, 315, 53, -316, 223, -417, -635, -539, 364},
    {-64, 14, 7, 16, -98, -58, 48, 84, 51},
    {586, -147, -49, -427, 401, -392, -160, -254, 441},
};

// The three positions are not sorted: the middle one is the largest. Each index has its own role,
// so do not reorder them.
const uint16_t mixLightingXLocDefault[3] = {3224, 4799, 4381};
// Row by row, with 1024 as 1.0. Each row sums to 1024, for example 1230 - 309 + 103, so equal
// inputs come out unchanged and greys stay grey. New values should keep these sums.
const int16_t mixLightingCCMDefault[9] = {1230, -309, 103, -206, 1385, -155, -111, 335, 800};
const uint16_t tileStatsYTHDefault[2] = {256, 56576};
const uint16_t ratioSpace2ndGainTHDefault[2] = {1, 2};
// The taps sum to 256: 98 + 49 + 49 + 24 + 24 + 12. The first seven, the centre among them, are
// zero, so the weight lies wholly on one side.
const uint16_t histTrimFilterVDefault[13] = {0, 0, 0, 0, 0, 0, 0, 98, 49, 49, 24, 24, 12};
// A symmetric kernel that also sums to 256, so smoothing with it keeps the total when the result
// is divided by 256.
const uint16_t histTrimFilterHDefault[3] = {64, 128, 64};
// Entries 0 to 11 are zero, 12 to 15 climb in steps of 64, and from 15 on the value stays at 256.
// The ramp avoids a hard edge between suppressed and fully kept entries.
const uint16_t histTrimScaleProfileDefault[32] = {
    0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   64,  128, 192, 256,
    256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256, 256,
};

namespace {
// SYNTHETIC: white along the neutral axis at y = 18.75, from x = 10 bins up in eighths; skin two
// bins to the right of its white and one bin below.
constexpr std::array<sAWBSkinToWhiteEntry, kSkinToWhiteEntries> MakeSkinToWhite() {
  std::array<sAWBSkinToWhiteEntry, kSkinToWhiteEntries> table{};
  // Coordinates are in 1/256 bin, so a step of 32 is an eighth of a bin. Entry 0 is white (2560,
  // 4800) with skin (3072, 4544). The last of the 106 has white x 5920 and skin x 6432, well
  // within 16 bits.
  for (size_t i = 0; i < table.size(); ++i) {
    const auto whiteX = static_cast<uint16_t>(2560 + 32 * i);
    table[i] = {whiteX, 4800, static_cast<uint16_t>(whiteX + 512), 4544};
  }
  return table;
}
// Built at compile time, so filling the table costs nothing at start-up.
constexpr auto kSkinToWhite = MakeSkinToWhite();
}  // namespace

// A built-in array cannot be initialised from a std::array, so the elements are written out by
// macro: ten groups of ten and six singles, indexes 0 to 105. The list must follow
// kSkinToWhiteEntries. If that grew, the added elements would silently be zero; if it shrank, the
// initialiser would no longer compile.
const sAWBSkinToWhiteEntry _skin2whiteLUTDefault[kSkinToWhiteEntries] = {
#define AWB_S2W(i) kSkinToWhite[i]
#define AWB_S2W10(i)                                                                          \
  AWB_S2W(i), AWB_S2W(i + 1), AWB_S2W(i + 2), AWB_S2W(i + 3), AWB_S2W(i + 4), AWB_S2W(i + 5), \
      AWB_S2W(i + 6), AWB_S2W(i + 7), AWB_S2W(i + 8), AWB_S2W(i + 9)
    AWB_S2W10(0),  AWB_S2W10(10), AWB_S2W10(20), AWB_S2W10(30), AWB_S2W10(40), AWB_S2W10(50),
    AWB_S2W10(60), AWB_S2W10(70), AWB_S2W10(80), AWB_S2W10(90), AWB_S2W(100),  AWB_S2W(101),
    AWB_S2W(102),  AWB_S2W(103),  AWB_S2W(104),  AWB_S2W(105),
#undef AWB_S2W10
#undef AWB_S2W
};

// y is 256, which calculateWeightFromTuningTable turns into 1.0, at all three points. The weight
// is therefore 1.0 for any input until the host sends a curve of its own.
const sTuningCurvePoint lowLightWPBlendingDefault = {3, {10, 20, 30}, {256, 256, 256}};
// With 256 as 1.0, the strength climbs from about 1.22 at x = 5 to about 1.78 at x = 100 and is
// held beyond both ends.
const sTuningCurvePoint _defaultCCMStrengthTuningTable = {
    4, {5, 10, 30, 100}, {313, 341, 392, 455}};

// The built-in colour configuration C0: luma weights (930, 2759, 407), rotation (2402, 3318)
// Q12, chroma offsets (117, 66), range word 256 and scales 16384 and 65536. SYNTHETIC as the
// engine's own default: the statistics set-up has none of its own.
const sFEStatCSCConfig cscConfigDefault = {
    .ccm = {4096, 0, 0, 930, 2759, 407, 0, 0, 4096},
    .csc = {0, 4096, 0, 2402, 915, -3318, 3318, -5720, 2402},
    .offset = {0, 117, 66},
};
// The same range of scales appears in the slave configuration below as colorHistScale; nothing
// links the two, so a change here has to be repeated there.
const sFEStatColorHistConfig colorHistConfigDefault = {
    .range = 256,
    .scaleA = 16384,
    .scaleB = 65536,
};

// Repeats much of the main defaults by value. Both matrices equal those of cscConfigDefault,
// cscOffset is its offset without the leading 0, and coefficient sets 1 to 4 equal those of
// ccm2DCoefficientDefault; sets 0 and 5, the x positions and the polygons are its own. The luma
// row sums to 4096, which is 1.0 here, and the chroma rows sum to -1 and 0, so a grey input yields
// next to no chroma before the offsets. A change to a shared part must be made in both places.
const sSlaveCameraColorConfig slaveCameraColorConfigDefault = {
    .cscMatrix1 = {4096, 0, 0, 930, 2759, 407, 0, 0, 4096},
    .cscMatrix2 = {0, 4096, 0, 2402, 915, -3318, 3318, -5720, 2402},
    .cscOffset = {117, 66},
    .colorHistScale = {16384, 65536},
    .ccmLuxClip = 100,
    .ccm2DCoefficient =
        {
            {1094, 640, 222, 90, 336, -94, -698, -491, 358},
            {-2048, -827, -151, 510, -501, 500, 1538, 1328, -350},
            {209, -111, -54, -146, 340, 189, -64, -229, -135},
            {952, 315, 53, -316, 223, -417, -635, -539, 364},
            {-64, 14, 7, 16, -98, -58, 48, 84, 51},
            {352, -84, -36, -247, 236, -232, -104, -152, 267},
        },
    .x2CCTLut = {{5724, 4833, 2500},
                 {5322, 4833, 2762},
                 {4772, 4841, 3192},
                 {4247, 4846, 3721},
                 {3786, 4846, 4327},
                 {3405, 4841, 4997},
                 {3090, 4838, 5724},
                 {2834, 4833, 6500}},
    .projPos = {{2104, 5817}, {5412, 5817}, {5630, 2971}, {3780, 2482}, {2104, 3320}, {2489, 5817},
                {5412, 5817}, {5630, 2971}, {3780, 2482}, {2489, 3127}, {2588, 5817}, {5412, 5817},
                {5630, 2971}, {3780, 2482}, {2588, 3376}, {2588, 5817}, {5412, 5817}, {5630, 2971},
                {3780, 2482}, {2588, 3376}, {2752, 5811}, {5002, 5811}, {5123, 2849}, {3780, 2482},
                {2752, 3253}, {3137, 4840}, {3307, 4840}, {3307, 4533}, {3222, 4533}, {3137, 4533}},
};

// The Planckian locus in CIE 1931 (x, y) for the 2° observer, by reciprocal temperature.
// SYNTHETIC in that no maker gives it: Planck's law (c2 = 1.4388e-2 m K; λ^-4 at 0 mired)
// integrated with the 5 nm colour-matching functions over 360-830 nm.
const sCCT2xyEntry _CCT2xyTable[31] = {
    {0.0f, 0.239876f, 0.234034f},   {10.0f, 0.242581f, 0.238024f},  {20.0f, 0.245585f, 0.242394f},
    {30.0f, 0.248897f, 0.247131f},  {40.0f, 0.252520f, 0.252218f},  {50.0f, 0.256457f, 0.257629f},
    {60.0f, 0.260704f, 0.263331f},  {70.0f, 0.265256f, 0.269290f},  {80.0f, 0.270104f, 0.275463f},
    {90.0f, 0.275235f, 0.281810f},  {100.0f, 0.280634f, 0.288287f}, {125.0f, 0.295187f, 0.304765f},
    {150.0f, 0.311003f, 0.321152f}, {175.0f, 0.327750f, 0.336907f}, {200.0f, 0.345103f, 0.351609f},
    {225.0f, 0.362757f, 0.364955f}, {250.0f, 0.380442f, 0.376748f}, {275.0f, 0.397925f, 0.386887f},
    {300.0f, 0.415014f, 0.395345f}, {325.0f, 0.431560f, 0.402157f}, {350.0f, 0.447451f, 0.407404f},
    {375.0f, 0.462612f, 0.411199f}, {400.0f, 0.476998f, 0.413676f}, {425.0f, 0.490589f, 0.414979f},
    {450.0f, 0.503386f, 0.415256f}, {475.0f, 0.515407f, 0.414650f}, {500.0f, 0.526681f, 0.413297f},
    {525.0f, 0.537244f, 0.411321f}, {550.0f, 0.547137f, 0.408835f}, {575.0f, 0.556403f, 0.405941f},
    {600.0f, 0.565088f, 0.402724f},
};

// The first column is reciprocal temperature in mired, so 200 means 5000 K. The steps are uneven,
// 50 at both ends and 25 between, so an entry cannot be found by dividing the mired value. x also
// turns back after 450, from 0.469847 to 0.459714, so a search must go by the first column and not
// by x.
const sCCT2xyEntry _CCT2xyDaylightTable[14] = {
    {100, 0.278789f, 0.291904f}, {150, 0.310159f, 0.326470f}, {175, 0.327615f, 0.343158f},
    {200, 0.345756f, 0.358571f}, {225, 0.364151f, 0.372190f}, {250, 0.382367f, 0.383683f},
    {275, 0.399973f, 0.392905f}, {300, 0.416536f, 0.399887f}, {325, 0.431624f, 0.404818f},
    {350, 0.444806f, 0.408011f}, {375, 0.455651f, 0.409858f}, {400, 0.463727f, 0.410775f},
    {450, 0.469847f, 0.411210f}, {500, 0.459714f, 0.410368f},
};

// Row by row, for linear light and the D65 white: _D65_White comes out close to (1, 1, 1).
// Gamma-encoded values have to be linearised first.
const float _XYZ_to_sRGB_Transform[9] = {3.24097f,  -1.537383f, -0.498611f, -0.969244f, 1.875968f,
                                         0.041555f, 0.05563f,   -0.203977f, 1.056972f};
// The inverse of the matrix above up to rounding, so the two must be changed together. Its row
// sums, about 0.9504, 0.9999 and 1.0891, are the XYZ of white and agree with _D65_White to about
// three decimals.
const float _sRGB_to_XYZ_Transform[9] = {0.41238f, 0.357573f, 0.180452f, 0.21262f, 0.715139f,
                                         0.07215f, 0.019343f, 0.119212f, 0.950507f};
// Linear BT.709 to Display P3 and to BT.2020, both with the D65 white.
const float _sRGB_to_P3D65_Transform[9] = {0.822462f, 0.177538f, 0.0f,      0.033194f, 0.966806f,
                                           0.0f,      0.017083f, 0.072397f, 0.910520f};
// Each row sums to 1 within rounding, so white and greys keep their values and only saturated
// colours move.
const float _sRGB_to_Rec2020_Transform[9] = {0.627404f, 0.329283f, 0.043313f, 0.069097f, 0.919540f,
                                             0.011362f, 0.016391f, 0.088013f, 0.895595f};
// Takes XYZ to the cone-like space in which chromatic adaptation scales each channel by the ratio
// of the two whites. The matrix below leads back to XYZ.
const float _Bradford_Transform[9] = {0.8951f, 0.2664f, -0.1614f, -0.7502f, 1.7135f,
                                      0.0367f, 0.0389f, -0.0685f, 1.0296f};
// Inverse of _Bradford_Transform. If one were changed alone, adapting between two equal whites
// would no longer return the input.
const float _Bradford_Inverse_Transform[9] = {0.9869929f,  -0.1470543f, 0.1599627f,
                                              0.4323053f,  0.5183603f,  0.0492912f,
                                              -0.0085287f, 0.0400428f,  0.9684867f};
// XYZ scaled to Y = 1. A white to be compared with it or divided by it needs the same scaling.
const float _D65_White[3] = {0.9505f, 1.0f, 1.0888f};

namespace {
// One fixed point of a table: index k holds exactly value. A list has to start at k = 0 and ascend
// strictly, because Interpolate takes the first anchor without a test and divides by the distance
// between neighbours.
struct Anchor {
  int k;
  int value;
};
// Linear between the anchors, rounded, non-decreasing. SYNTHETIC between the maker's values.
template <size_t N>
constexpr std::array<uint16_t, 256> Interpolate(const Anchor (&anchors)[N]) {
  std::array<uint16_t, 256> table{};
  for (int k = 0; k < 256; ++k) {
    // Ends on the last anchor at or before k.
    size_t i = 0;
    while (i + 1 < N && anchors[i + 1].k <= k) ++i;
    // No anchor follows, so the last value is held. Both lists end at k = 195 with 192, so entries
    // 195 to 255 are all 192.
    if (i + 1 == N) {
      table[k] = static_cast<uint16_t>(anchors[i].value);
      continue;
    }
    const Anchor a = anchors[i];
    const Anchor b = anchors[i + 1];
    const int span = b.k - a.k;
    // Adding half the span rounds to nearest, which holds for values that do not fall. For k = 48
    // between (31, 26) and (64, 40): 14 * 17 = 238, plus 16 is 254, divided by 33 is 7, so the
    // entry is 33. Falling anchors would round differently, as integer division cuts towards zero.
    table[k] = static_cast<uint16_t>(a.value + ((b.value - a.value) * (k - a.k) + span / 2) / span);
  }
  return table;
}
// Wherever this list and the next share an index, the value here is at least as high: 40 against 7
// at 64, and 152 against 126 at 128. They meet at 192 from index 195 on.
constexpr Anchor kLowLux[] = {{0, 19},    {1, 20},    {7, 20},    {8, 21},   {12, 22}, {16, 23},
                              {20, 24},   {24, 25},   {28, 26},   {31, 26},  {64, 40}, {96, 89},
                              {128, 152}, {160, 173}, {192, 191}, {195, 192}};
// Nearly flat up to 64, then steep: the value goes from 7 to 126 between indexes 64 and 128.
constexpr Anchor kHighLux[] = {{0, 3},   {12, 3},    {13, 4},    {37, 4},    {64, 7},
                               {96, 54}, {128, 126}, {160, 161}, {192, 190}, {195, 192}};
// constexpr, so an anchor list that led to a division by zero or an access out of bounds would
// stop the build instead of failing at run time.
constexpr auto kLowLuxTable = Interpolate(kLowLux);
constexpr auto kHighLuxTable = Interpolate(kHighLux);
}  // namespace

// Names eight successive elements. These macros are needed because the exported tables are
// built-in arrays, which a std::array cannot initialise.
#define AWB_T(t, i) t[i], t[i + 1], t[i + 2], t[i + 3], t[i + 4], t[i + 5], t[i + 6], t[i + 7]
#define AWB_T64(t, i)                                                                 \
  AWB_T(t, i), AWB_T(t, i + 8), AWB_T(t, i + 16), AWB_T(t, i + 24), AWB_T(t, i + 32), \
      AWB_T(t, i + 40), AWB_T(t, i + 48), AWB_T(t, i + 56)
// Four blocks of 64 cover the indexes 0 to 255 exactly. Edit the anchors, not this list, to change
// the curve.
const uint16_t _relativeEntropy2IIRFilterStrengthLowLux[256] = {
    AWB_T64(kLowLuxTable, 0), AWB_T64(kLowLuxTable, 64), AWB_T64(kLowLuxTable, 128),
    AWB_T64(kLowLuxTable, 192)};
const uint16_t _relativeEntropy2IIRFilterStrengthHighLux[256] = {
    AWB_T64(kHighLuxTable, 0), AWB_T64(kHighLuxTable, 64), AWB_T64(kHighLuxTable, 128),
    AWB_T64(kHighLuxTable, 192)};
#undef AWB_T64
#undef AWB_T

// SYNTHETIC: smooth bumps. The white shape falls with σ = 4 bins along y and 1.2 along x; the
// skin likelihood with σ = 2.5 along y and 1.5 along x.
const uint16_t fdWhiteChistDist[17][5] = {
    {34, 96, 135, 96, 34},     {54, 153, 216, 153, 54},   {81, 229, 325, 229, 81},
    {114, 324, 458, 324, 114}, {151, 429, 607, 429, 151}, {188, 533, 755, 533, 188},
    {220, 624, 882, 624, 220}, {242, 685, 969, 685, 242}, {249, 707, 1000, 707, 249},
    {242, 685, 969, 685, 242}, {220, 624, 882, 624, 220}, {188, 533, 755, 533, 188},
    {151, 429, 607, 429, 151}, {114, 324, 458, 324, 114}, {81, 229, 325, 229, 81},
    {54, 153, 216, 153, 54},   {34, 96, 135, 96, 34},
};
// The peak of 1000 is at row 5, column 3, and the table is symmetric about it in both directions.
// One row away gives 1000 * exp(-1 / (2 * 2.5 * 2.5)) = 923, and one column away 1000 * exp(-1 /
// (2 * 1.5 * 1.5)) = 801. Changing the size means moving the centre too.
const uint16_t fdSkinChistDist[11][7] = {
    {18, 56, 108, 135, 108, 56, 18},     {38, 114, 223, 278, 223, 114, 38},
    {66, 200, 390, 487, 390, 200, 66},   {98, 299, 581, 726, 581, 299, 98},
    {125, 380, 739, 923, 739, 380, 125}, {135, 411, 801, 1000, 801, 411, 135},
    {125, 380, 739, 923, 739, 380, 125}, {98, 299, 581, 726, 581, 299, 98},
    {66, 200, 390, 487, 390, 200, 66},   {38, 114, 223, 278, 223, 114, 38},
    {18, 56, 108, 135, 108, 56, 18},
};

// Two unused values, then six three-point curves (x, weight): skin-point, table-match, count,
// spread, match and overlap weights.
const float fdAssistedWPConfigDefault[38] = {
    -2.1274f, 0.0f,                              //
    1.5f,     1.0f,  3.0f, 0.5f,  6.0f,  0.01f,  //
    1.5f,     1.0f,  4.0f, 0.01f, 6.0f,  0.0f,   //
    3.0f,     0.25f, 8.0f, 0.7f,  16.0f, 1.0f,   //
    0.5f,     1.0f,  5.0f, 0.5f,  8.0f,  0.1f,   //
    0.5f,     1.0f,  1.0f, 0.85f, 5.0f,  0.1f,   //
    0.3f,     0.5f,  0.5f, 0.7f,  1.0f,  1.0f,   //
};

// The dual-LED flash models. The maker gives the classic model's camera-to-XYZ matrix and curves,
// the other models' flags and exponent curve, the W812 model's constant centre x and axis a, and
// the display model's wider distance curve. SYNTHETIC otherwise: N is the inverse of the classic
// M, the matrix terms are constants near a mild saturation, and the ellipse is a small one round
// the white of a 6,500 K flash.
namespace {
// Builds one flash model from what sets it apart: the centre (xL, yL), the axis a, the flag that
// turns on the newer behaviour, and the stretch of the distance curve. Whatever is set from
// literals inside is common to all five models, so editing it here changes each of them.
constexpr sDualLEDsWhitePointProjectionConfig MakeLedConfig(float xL, float yL, float a, bool flags,
                                                            float distanceScale) {
  // The empty braces zero the whole structure. The loops below set just one coefficient of each
  // term and rely on the others being zero.
  sDualLEDsWhitePointProjectionConfig c{};
  const float m[9] = {1.3478f,  0.1312f, 0.1687f,  0.4594f, 0.8287f,
                      -0.2721f, 0.1048f, -0.4411f, 2.019f};
  const float n[9] = {0.809327f, -0.176812f, -0.091453f, -0.498192f, 1.408801f,
                      0.231491f, -0.150852f, 0.316965f,  0.550617f};
  // m and n are each other's inverse, stored row by row. Replace both together, or a colour taken
  // to XYZ and back would not return to its start.
  for (int i = 0; i < 9; ++i) {
    c.cameraToXYZ[i] = m[i];
    c.xyzToCamera[i] = n[i];
  }
  const float terms[6] = {1.6f, -0.45f, -0.3f, -0.2f, -0.5f, 1.6f};
  // Only coefficient 0 of each matrix term is set.
  for (int i = 0; i < 6; ++i) c.ccmTerm[i][0] = terms[i];
  const float constants[6] = {xL, yL, a, 0.01f, 1.0f, 0.0f};
  // Here the value goes to coefficient 5, not 0 as in the matrix terms above. The first three are
  // the model's own centre and axis; the last three are the same for all models.
  for (int i = 0; i < 6; ++i) c.polynomial[i][5] = constants[i];
  c.ratioCurve = {{{0.2f, 1.0f}, {0.5f, 0.5f}, {1.0f, 0.25f}}};
  // The scale stretches the distances and leaves the weights alone: with 2.0, the weight 0.5 is
  // reached at 0.0036 instead of 0.0018, and 0.3 at 0.0072.
  c.distanceCurve = {
      {{0.0f, 1.0f}, {0.0018f * distanceScale, 0.5f}, {0.0036f * distanceScale, 0.3f}}};
  // Without the flag the exponent is 1.0 throughout and so has no effect. With it, the exponent
  // rises from 0.5 at 0.2 to 1.0 at 1.0.
  c.exponentCurve = flags ? sDualLEDsCurve{{{0.2f, 0.5f}, {0.5f, 0.75f}, {1.0f, 1.0f}}}
                          : sDualLEDsCurve{{{0.0f, 1.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}}};
  c.mixCurve = {{{0.0f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}}};
  // The same flag sets this limit, the blend and the exponent curve. A model that needs only one
  // of them requires a parameter of its own.
  c.ratioLimit = flags;
  c.ccmBlend = flags;
  return c;
}
}  // namespace

// The only model built with the flag off: flat exponent, no ratio limit and no matrix blend.
const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigClassic =
    MakeLedConfig(0.3135f, 0.3236f, 0.02f, false, 1.0f);
const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigDeepRed =
    MakeLedConfig(0.3300f, 0.3300f, 0.02f, true, 1.0f);
const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigG37DualFlash =
    MakeLedConfig(0.3200f, 0.3300f, 0.02f, true, 1.0f);
// Shares the centre and axis of the classic model. It differs in the flag and in a distance curve
// twice as wide.
const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigDisplay =
    MakeLedConfig(0.3135f, 0.3236f, 0.02f, true, 2.0f);
// Its axis a of 0.0046 is less than a quarter of the 0.02 used by the other four models.
const sDualLEDsWhitePointProjectionConfig _ledWhitePointProjectionConfigW812 =
    MakeLedConfig(0.3481f, 0.3400f, 0.0046f, true, 1.0f);

// The photometer's tuning, one block a board kind, and the chroma filter's four curves.
#define AWB_CURVE4(x0, x1, x2, x3, y0, y1, y2, y3) \
  {                                                \
    4, {x0, x1, x2, x3}, { y0, y1, y2, y3 }        \
  }
// The leading fields shared by all four blocks below, so a change here reaches every board kind.
// The first triple sums to 1.
#define AWB_PHOTOMETER_HEAD 3, {0.5f, 0.25f, 0.25f}, {0.05f, 0.05f, 0.5f}, 1.0f, 0.01f, 0.95f
// The curves are matched to their fields by position only, so all blocks must list the same eleven
// in the same order; a swapped pair would still compile. In AWB_CURVE4 the four x values come
// first and then the four y values. The fourth and fifth curves are 1 throughout here.
const sPhotometerTuningParams photometerTuningParamsDefault = {
    AWB_PHOTOMETER_HEAD,
    {
        AWB_CURVE4(0.2f, 0.35f, 0.7f, 0.8f, 0, 1, 1, 0.25f),
        AWB_CURVE4(12, 20, 32, 40, 1, 0.8f, 0.1f, 0),
        AWB_CURVE4(5, 15, 30, 80, 0, 0.05f, 0.8f, 1),
        AWB_CURVE4(50, 60, 65, 80, 1, 1, 1, 1),
        AWB_CURVE4(30, 40, 60, 65, 1, 1, 1, 1),
        AWB_CURVE4(0.05f, 0.2f, 0.3f, 0.35f, 1, 0.5f, 0.5f, 1),
        AWB_CURVE4(20, 30, 60, 100, 0, 0.2f, 0.5f, 1),
        AWB_CURVE4(0.01f, 0.1f, 0.15f, 0.2f, 1, 0.5f, 0.1f, 0),
        AWB_CURVE4(10, 16, 25, 32, 1, 0.6f, 0.2f, 0.1f),
        AWB_CURVE4(1, 2, 3, 4, 0, 0.2f, 0.8f, 1),
        AWB_CURVE4(1, 5, 10, 15, 0, 0.1f, 0.5f, 1),
    },
};
// The x values of the second and seventh curves are on another scale than in the default block:
// 26214, 39322, 45875, 52429 and 65536 are 0.4, 0.6, 0.7, 0.8 and 1.0 times 65536, where the
// default runs from 12 to 40 and from 20 to 100. Do not carry these two curves from one block to
// the other.
const sPhotometerTuningParams photometerTuningParamsQuillonOrangeMask = {
    AWB_PHOTOMETER_HEAD,
    {
        AWB_CURVE4(0.3f, 0.4f, 0.7f, 0.8f, 0, 1, 1, 1),
        AWB_CURVE4(26214, 39322, 52429, 65536, 1, 0.8f, 0.1f, 0),
        AWB_CURVE4(5, 15, 30, 80, 0, 0.05f, 0.8f, 1),
        AWB_CURVE4(30, 35, 50, 80, 0, 0.1f, 0.8f, 1),
        AWB_CURVE4(30, 40, 60, 65, 1, 0.5f, 0.1f, 0),
        AWB_CURVE4(0.05f, 0.2f, 0.3f, 0.4f, 1, 0.7f, 0.5f, 0.5f),
        AWB_CURVE4(26214, 39322, 45875, 52429, 0, 0.1f, 0.5f, 0.9f),
        AWB_CURVE4(0.01f, 0.1f, 0.15f, 0.2f, 1, 0.5f, 0.1f, 0),
        AWB_CURVE4(10, 16, 25, 32, 1, 0.6f, 0.2f, 0.1f),
        AWB_CURVE4(1, 2, 3, 4, 0, 0.2f, 0.8f, 1),
        AWB_CURVE4(1, 5, 10, 15, 0, 0.1f, 0.5f, 1),
    },
};
// Uses the 65536 scale for the second and seventh curves as well, but starts both at 16384, a
// quarter of it. The first curve already reaches 1 at 0.3 and stays there.
const sPhotometerTuningParams photometerTuningParamsQuillonY7x = {
    AWB_PHOTOMETER_HEAD,
    {
        AWB_CURVE4(0.2f, 0.25f, 0.3f, 0.5f, 0, 0.5f, 1, 1),
        AWB_CURVE4(16384, 26214, 39321, 65536, 1, 0.7f, 0.1f, 0),
        AWB_CURVE4(5, 15, 30, 80, 0, 0.05f, 0.8f, 1),
        AWB_CURVE4(30, 35, 60, 80, 0, 0.1f, 0.8f, 1),
        AWB_CURVE4(30, 60, 65, 70, 1, 0.5f, 0.1f, 0),
        AWB_CURVE4(0.05f, 0.2f, 0.3f, 0.4f, 1, 0.7f, 0.5f, 0.5f),
        AWB_CURVE4(16384, 19660, 26214, 52429, 0, 0.1f, 0.5f, 0.9f),
        AWB_CURVE4(0.01f, 0.1f, 0.15f, 0.2f, 1, 0.5f, 0.1f, 0),
        AWB_CURVE4(10, 16, 25, 32, 1, 0.6f, 0.2f, 0.1f),
        AWB_CURVE4(1, 2, 3, 4, 0, 0.2f, 0.8f, 1),
        AWB_CURVE4(1, 5, 10, 15, 0, 0.1f, 0.5f, 1),
    },
};
// Two curves here have just two points with equal y, which makes them constants, 0.9 and 1; the
// unused places are zero and the count of 2 keeps them out. The second and seventh curves use
// small x values, as in the default block, and not the 65536 scale.
const sPhotometerTuningParams photometerTuningParamsBrastel = {
    AWB_PHOTOMETER_HEAD,
    {
        {2, {0, 1}, {0.9f, 0.9f}},
        AWB_CURVE4(3, 6, 12, 15, 1, 0.8f, 0.1f, 0),
        AWB_CURVE4(5, 15, 30, 80, 0, 0.05f, 0.8f, 1),
        AWB_CURVE4(1, 20, 30, 80, 1, 0.8f, 0.6f, 0.6f),
        AWB_CURVE4(30, 40, 60, 65, 1, 1, 1, 1),
        {2, {0, 1}, {1, 1}},
        AWB_CURVE4(10, 30, 60, 100, 0, 0.2f, 0.5f, 1),
        AWB_CURVE4(0.01f, 0.1f, 0.15f, 0.2f, 1, 1, 1, 1),
        AWB_CURVE4(10, 16, 25, 32, 1, 0.6f, 0.2f, 0.1f),
        AWB_CURVE4(1, 2, 3, 4, 0, 0.2f, 0.8f, 1),
        // Not monotone in x (1, 15, 0, 0) and zero throughout: evaluated as given.
        AWB_CURVE4(1, 15, 0, 0, 0, 0, 0, 0),
    },
};
// Four separate curves, told apart by index only. The first two share their y values, falling from
// 1.05 to 0.9, but the second spreads them over twice the x range. The third rises from 0.8 to
// 1.1, and the fourth stays at 1 up to x = 0.5 and then falls to 0.5.
const sPhotometerTuningTable photometerChromaFilterTuning[4] = {
    AWB_CURVE4(1, 2, 3, 4, 1.05f, 1.0f, 0.95f, 0.9f),
    AWB_CURVE4(2, 4, 6, 8, 1.05f, 1.0f, 0.95f, 0.9f),
    AWB_CURVE4(0.25f, 0.6f, 0.8f, 1.0f, 0.8f, 0.9f, 1.0f, 1.1f),
    AWB_CURVE4(0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 0.75f, 0.5f),
};
#undef AWB_PHOTOMETER_HEAD
#undef AWB_CURVE4

}  // namespace q6isp
