// Colour-and-focus, colour-override and colour re-calibration blocks: absolute colour ratios,
// focus limits and peaks, four stabiliser plant parameters and the infinity focus value.
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

using nvm_block::F16At;
using nvm_block::RatioAt;
using nvm_block::U16At;

namespace {
/// Where a colour-and-focus layout keeps its fields.
struct ColorAFCalLayout {
  // Two 16-bit words, the second one two bytes after the first.
  size_t limits;    ///< The two focus limits.
  // Revision 1 reads two words from here and revision 2 reads three.
  size_t peaks;     ///< The peak limits.
  // Four 16-bit values in that storage order, which is not the index order.
  size_t plant;     ///< Plant parameters 4, 6, 5, 7.
  size_t infinity;  ///< The infinity focus value.
};
// The plant parameters fill bytes 52 to 59, so the infinity value follows them directly at 60.
constexpr ColorAFCalLayout kHeaderRevision1{10, 16, 52, 60};
// Each offset is four higher than in revision 1. The colour ratios do not move, which is why
// Ratios needs no layout.
constexpr ColorAFCalLayout kHeaderRevision2{14, 20, 56, 64};

/// The focus limits are 1024 codes above the stored words.
uint16_t Raised(uint16_t word) { return static_cast<uint16_t>(word + 1024); }

// A linear search over a short list; an empty list gives false.
bool InSet(uint32_t project, std::initializer_list<uint32_t> set) {
  for (uint32_t member : set) {
    if (member == project) return true;
  }
  return false;
}

// Project 26 is deliberately absent here, as the revision 1 code treats it separately.
bool Revision1OffsetProject(uint32_t project) { return InSet(project, {23, 24, 25, 35, 36, 44}); }
// Project 44 is in both lists, while 23, 24, 25, 35 and 36 count only under revision 1 and 54 only
// under revision 2.
bool Revision2OffsetProject(uint32_t project) { return InSet(project, {44, 54}); }

/// The two focus-limit words at `offset`, raised by 1024 for the projects that store them so.
uint32_t Limits(const uint8_t* block, size_t offset, bool raised, uint16_t* first,
                uint16_t* second) {
  // A stored word of 100 becomes 1124 when raised and stays 100 otherwise. The sum is cut to 16
  // bits, so a word above 64511 wraps round: 65000 gives 488.
  const uint16_t a = U16At(block, offset);
  const uint16_t b = U16At(block, offset + 2);
  *first = raised ? Raised(a) : a;
  *second = raised ? Raised(b) : b;
  return 0;
}

/// The peak limits into the focus record, with the parser's result.
template <typename Parser>
uint32_t PeaksInto(Parser& parser, q6isp::sApsCalData* data) {
  // The locals start at zero and receive the parser's answer before it goes into the record.
  uint16_t low = 0, high = 0, aux = 0;
  // The three values are stored whatever the result is. For a project without peak limits the
  // parser answers zeros and 1, so the record then holds zeros and the caller sees the 1.
  const uint32_t result = parser.GetAFPeakLimits(&low, &high, &aux);
  data->afPeakLimitLow = low;
  data->afPeakLimitHigh = high;
  data->afPeakLimitAux = aux;
  return result;
}

/// The four colour ratios at 4, 8, 2 and 6, each x8.
void Ratios(const uint8_t* block, uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50) {
  *bgA = RatioAt(block, 4);
  *bgD50 = RatioAt(block, 8);
  *rgA = RatioAt(block, 2);
  *rgD50 = RatioAt(block, 6);
}

// Gives a colour override precedence over the block's own ratios. The result is 0 on both paths,
// so the caller cannot tell which source was used.
uint32_t ColorFromBlock(CNVMParserBase* directory, const uint8_t* block, uint16_t* bgA,
                        uint16_t* bgD50, uint16_t* rgA, uint16_t* rgD50) {
  // Bit 0 set means the override has already written the four outputs, so reading the block now
  // would overwrite them.
  if ((directory->GetColorCalOverride(bgA, bgD50, rgA, rgD50) & 1) != 0) return 0;
  Ratios(block, bgA, bgD50, rgA, rgD50);
  return 0;
}

void PlantParameters(const uint8_t* block, const ColorAFCalLayout& layout,
                     q6isp::sOisCalData* data) {
  // With the plant offset at 52, the values at 52, 54, 56 and 58 go to entries 4, 6, 5 and 7.
  // Entries 0 to 3 are not touched.
  data->plantParam[4] = F16At(block, layout.plant);
  data->plantParam[6] = F16At(block, layout.plant + 2);
  data->plantParam[5] = F16At(block, layout.plant + 4);
  data->plantParam[7] = F16At(block, layout.plant + 6);
}

/// The intercept of the straight line through the chart entries 0, 1, 2 and 4.
float ChartIntercept(const q6isp::sApsCalData& data, float dacShift) {
  // Sums for a least-squares line of focus over DAC code. Entry 3 takes no part, so the number of
  // points is 4, and the formula below has that 4 built in.
  float sx = 0, sy = 0, sxx = 0, sxy = 0;
  for (int i : {0, 1, 2, 4}) {
    // Subtracting the shift moves the origin, so the intercept becomes the line's focus value at
    // DAC code dacShift instead of at 0.
    const float x = static_cast<float>(data.chartDac[i].get()) - dacShift;
    const float y = data.chartFocus[i].get();
    sx += x;
    sy += y;
    sxx += x * x;
    sxy += x * y;
  }
  // For x = 0, 1, 2, 3 and y = 5, 7, 9, 11 the sums are 6, 32, 14 and 58, and (14 * 32 - 58 * 6) /
  // (4 * 14 - 36) = 100 / 20 = 5. The four x values must not all be equal, or the divisor is zero.
  return (sxx * sy - sxy * sx) / (4 * sxx - sx * sx);
}

template <typename Parser>
CObject* CreateColorAFCal(const char* className, const char* name, CObject* parent,
                          const void* block) {
  // Logged before the parser is built, from byte 0 of a block that must not be null. Only the base
  // version of each revision is created through here; the later versions log from their
  // constructors.
  CLogger::Print("%s pColorAFCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return new Parser(name, parent, block);
}

// The two numbers are the block's version and the older version whose reading applies to it.
constexpr char kOnlyNameChange[] =
    "%s pColorAFCal = %p version = 0x%x, NOTE only name change to version 0x%x\n";
constexpr char kBasedOn[] = "%s pColorAFCal = %p version = 0x%x, NOTE based on version 0x%x\n";

void LogNote(const char* format, const char* className, const void* block, unsigned version,
             unsigned older) {
  CLogger::Print(format, className, block, version, older);
}
}  // namespace

// Header revision 1.
CNVMParserColorAFCalV3::CNVMParserColorAFCalV3(const char* name, CObject* parent, const void* block)
    : CNVMParserColorAFCalBase(name, parent, block), version_(pNVM[0]) {}

CObject* CNVMParserColorAFCalV3::Create(const char* name, CObject* parent, const void* block) {
  return CreateColorAFCal<CNVMParserColorAFCalV3>("CNVMParserColorAFCalV3", name, parent, block);
}

CNVMParserColorAFCalV4::CNVMParserColorAFCalV4(const char* name, CObject* parent, const void* block)
    : CNVMParserColorAFCalV3(name, parent, block), versionV4_(pNVM[0]) {
  // The build information comes from the directory, so the parent passed in must already be able
  // to answer for it while this constructor runs. All five values are fetched for each block,
  // though only the correction below uses them.
  CNVMParserBase* directory = Directory();
  const uint32_t project = directory->GetBuildInfoCameraProject();
  const uint32_t projectVersion = directory->GetBuildInfoProjectVersion();
  const uint32_t build = directory->GetBuildInfoCameraBuild();
  const uint32_t config = directory->GetBuildInfoConfigNumber();
  const uint32_t plant = directory->GetBuildInfoIntegratorPlantCode();
  // The correction needs both bytes to match; any other block keeps the version from its byte 0.
  if (versionV4_ == 1 && pNVM[1] == 0x23) {
    // One module batch wrote its layout version as 1.
    if (config == 82 && build == 80 && projectVersion == 27 && project == 35 && plant == 2) {
      CLogger::Print(
          "%s Sharp LI-R C5052 revision is written incorrectly as 0x%x, changing to 0x4\n",
          "CNVMParserColorAFCalV4", 1);
    } else {
      // A block that matches the two bytes but not the build information is reported and still
      // treated as version 4 below.
      CLogger::Print("Unexpected build info for ColorAFCal\n");
    }
    // Only the member changes. The block keeps its 1, so code that reads pNVM[0] still sees the
    // old value.
    versionV4_ = 4;
  }
  // Version 4 is read exactly like version 3, and Info prints this member, so it shows 3 for a
  // version 4 block.
  version_ = 3;
  LogNote(kOnlyNameChange, "CNVMParserColorAFCalV4", block, versionV4_, 3);
}

CObject* CNVMParserColorAFCalV4::Create(const char* name, CObject* parent, const void* block) {
  // Prints nothing itself because the constructor already logs; going through CreateColorAFCal
  // would log the block twice.
  return new CNVMParserColorAFCalV4(name, parent, block);
}

CNVMParserColorAFCalV5::CNVMParserColorAFCalV5(const char* name, CObject* parent, const void* block)
    : CNVMParserColorAFCalV4(name, parent, block), versionV5_(pNVM[0]) {
  // The V4 constructor has run and logged by now, with byte 0 as its version. This then sets the
  // inherited member to 4, so a version 5 block produces two log lines, one from each constructor.
  versionV4_ = 4;
  LogNote(kOnlyNameChange, "CNVMParserColorAFCalV5", block, versionV5_, 4);
}

CObject* CNVMParserColorAFCalV5::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserColorAFCalV5(name, parent, block);
}

// Answers the override's ratios if the directory has one, otherwise the four ratios of this block.
uint32_t CNVMParserColorAFCalV3::GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                                uint16_t* rgD50) {
  return ColorFromBlock(Directory(), pNVM, bgA, bgD50, rgA, rgD50);
}

uint32_t CNVMParserColorAFCalV3::GetAFLimits(uint16_t* first, uint16_t* second) {
  // The project is asked for on each call and not kept, so the answer follows whatever the
  // directory reports at that time.
  const bool raised = Revision1OffsetProject(Directory()->GetBuildInfoCameraProject());
  return Limits(pNVM, kHeaderRevision1.limits, raised, first, second);
}

// Knows three cases: listed projects get raised limits, project 26 gets the stored words, and
// others get zeros with result 1. The third output is 0 in each case, as revision 1 reads only two
// words.
uint32_t CNVMParserColorAFCalV3::GetAFPeakLimits(uint16_t* first, uint16_t* second,
                                                 uint16_t* third) {
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  const uint16_t a = U16At(pNVM, kHeaderRevision1.peaks);
  const uint16_t b = U16At(pNVM, kHeaderRevision1.peaks + 2);
  *third = 0;
  if (Revision1OffsetProject(project)) {
    *first = Raised(a);
    *second = Raised(b);
    return 0;
  }
  // Project 26 takes the words unchanged, so a stored 1500 is answered as 1500 and not as 2524.
  if (project == 26) {
    *first = a;
    *second = b;
    return 0;
  }
  *first = 0;
  *second = 0;
  // The 1 marks the zeros as no limits available; PeaksInto passes it on to its caller.
  return 1;
}

uint32_t CNVMParserColorAFCalV3::GetOISCalFromColorAFCal(q6isp::sOisCalData* data) {
  PlantParameters(pNVM, kHeaderRevision1, data);
  return 0;
}

// The record is input as well as output: the chart entries, infinityOffset and overrideFlags must
// be filled in before this call, because the fit is computed from them.
uint32_t CNVMParserColorAFCalV3::GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) {
  const bool project26 = Directory()->GetBuildInfoCameraProject() == 26;
  // For project 26 the intercept is taken at DAC code 1024, for the others at code 0.
  const float intercept = ChartIntercept(*data, project26 ? 1024.0f : 0.0f);
  // Twice the distance from the offset to the intercept: an intercept of 5 and an offset of 3.5
  // give 3.
  const float fit = 2 * (intercept - data->infinityOffset.get());
  // The computed fit is stored here for each project, even where infinityFit takes the block's
  // value.
  data->infinityFitAux = fit;
  // Bit 2 of the flags makes project 26 use the block's stored value too; for other projects it
  // changes nothing.
  const bool keepBlockValue = (data->overrideFlags & 0x04) != 0;
  // Only project 26 with bit 2 clear takes the computed fit. The other combinations read the word
  // at offset 60.
  data->infinityFit = project26 && !keepBlockValue ? fit : F16At(pNVM, kHeaderRevision1.infinity);
  // The result concerns the peak limits alone. A 1 does not mean that the infinity values above
  // were left unset.
  return PeaksInto(*this, data);
}

// Prints the member and not byte 0, so blocks of version 4 and 5 appear as 3 here; their own
// versions are in the log lines of the constructors.
int CNVMParserColorAFCalV3::Info() const {
  return InfoPrint("\n") + InfoPrint("  pColorAFCal         %p / %3d\n",
                                     static_cast<const void*>(pNVM), int{version_});
}

// Header revision 2.
CNVMParserColorAFCal_H2V1::CNVMParserColorAFCal_H2V1(const char* name, CObject* parent,
                                                     const void* block)
    : CNVMParserColorAFCalBase(name, parent, block), version_(pNVM[0]) {}

CObject* CNVMParserColorAFCal_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateColorAFCal<CNVMParserColorAFCal_H2V1>("CNVMParserColorAFCal_H2V1", name, parent,
                                                     block);
}

CNVMParserColorAFCal_H2V2::CNVMParserColorAFCal_H2V2(const char* name, CObject* parent,
                                                     const void* block)
    : CNVMParserColorAFCal_H2V1(name, parent, block), versionV2_(pNVM[0]) {
  // Set after the base constructor has stored byte 0, so Info shows version 1 for this block,
  // whose reading is based on that version.
  version_ = 1;
  LogNote(kBasedOn, "CNVMParserColorAFCal_H2V2", block, versionV2_, 1);
}

CObject* CNVMParserColorAFCal_H2V2::Create(const char* name, CObject* parent, const void* block) {
  return new CNVMParserColorAFCal_H2V2(name, parent, block);
}

uint32_t CNVMParserColorAFCal_H2V1::GetABSColorCal(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                                   uint16_t* rgD50) {
  return ColorFromBlock(Directory(), pNVM, bgA, bgD50, rgA, rgD50);
}

uint32_t CNVMParserColorAFCal_H2V1::GetAFLimits(uint16_t* first, uint16_t* second) {
  const bool raised = Revision2OffsetProject(Directory()->GetBuildInfoCameraProject());
  return Limits(pNVM, kHeaderRevision2.limits, raised, first, second);
}

// Answers zeros with result 0 and does not read the block, so a caller cannot take 0 as proof of
// usable limits. The other readings are inherited from version 1.
uint32_t CNVMParserColorAFCal_H2V2::GetAFLimits(uint16_t* first, uint16_t* second) {
  *first = 0;
  *second = 0;
  return 0;
}

uint32_t CNVMParserColorAFCal_H2V1::GetAFPeakLimits(uint16_t* first, uint16_t* second,
                                                    uint16_t* third) {
  const bool raised = Revision2OffsetProject(Directory()->GetBuildInfoCameraProject());
  uint16_t* outputs[] = {first, second, third};
  // Reads three words in a row, at 20, 22 and 24. For a project outside the list the block is not
  // read and all three outputs become 0.
  for (size_t i = 0; i < 3; ++i) {
    *outputs[i] = raised ? Raised(U16At(pNVM, kHeaderRevision2.peaks + 2 * i)) : 0;
  }
  // Unlike revision 1 there is no project whose words are passed on unraised, so the result
  // depends on the list alone.
  return raised ? 0 : 1;
}

uint32_t CNVMParserColorAFCal_H2V1::GetOISCalFromColorAFCal(q6isp::sOisCalData* data) {
  PlantParameters(pNVM, kHeaderRevision2, data);
  return 0;
}

uint32_t CNVMParserColorAFCal_H2V1::GetAPSCalFromColorAFCal(q6isp::sApsCalData* data) {
  // No project gets a shift here, so the intercept is always the one at DAC code 0.
  const float intercept = ChartIntercept(*data, 0.0f);
  data->infinityFitAux = 2 * (intercept - data->infinityOffset.get());
  // The stored value is used for each project; overrideFlags is not consulted, and the computed
  // fit goes only into infinityFitAux.
  data->infinityFit = F16At(pNVM, kHeaderRevision2.infinity);
  return PeaksInto(*this, data);
}

int CNVMParserColorAFCal_H2V1::Info() const {
  return InfoPrint("\n") + InfoPrint("  pColorAFCal         %p / %3d\n",
                                     static_cast<const void*>(pNVM), int{version_});
}

// Colour override: bit 0 of the first byte set means the block overrides nothing.
namespace {
// Returns 1 only when it has written all four outputs, which is the bit ColorFromBlock tests. On 0
// the outputs are untouched and the caller must fill them itself.
uint32_t Override(const uint8_t* block, uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                  uint16_t* rgD50) {
  // The null test comes first because the second test reads the block.
  if (block == nullptr || (block[0] & 1) != 0) return 0;
  Ratios(block, bgA, bgD50, rgA, rgD50);
  CLogger::Print("%s line %d Overriding color cal\n", "GetColorCalOverride", 59);
  return 1;
}

template <typename Parser>
CObject* CreateOverride(const char* className, const char* name, CObject* parent,
                        const void* block) {
  // The flag sits in bit 0, so the version is taken from bits 2 to 7: a first byte of 0x08 logs
  // version 2.
  CLogger::Print("%s pOverrideCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0] >> 2);
  return new Parser(name, parent, block);
}
}  // namespace

CObject* CNVMParserOverrideCalV2::Create(const char* name, CObject* parent, const void* block) {
  return CreateOverride<CNVMParserOverrideCalV2>("CNVMParserOverrideCalV2", name, parent, block);
}
CObject* CNVMParserOverrideCal_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateOverride<CNVMParserOverrideCal_H2V1>("CNVMParserOverrideCal_H2V1", name, parent,
                                                    block);
}

uint32_t CNVMParserOverrideCalV2::GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50, uint16_t* rgA,
                                                      uint16_t* rgD50) {
  return Override(pNVM, bgA, bgD50, rgA, rgD50);
}
uint32_t CNVMParserOverrideCal_H2V1::GetColorCalOverride(uint16_t* bgA, uint16_t* bgD50,
                                                         uint16_t* rgA, uint16_t* rgD50) {
  return Override(pNVM, bgA, bgD50, rgA, rgD50);
}

// Prints the whole first byte, flag bit included, so the number differs from the shifted version
// that Create logs.
int CNVMParserOverrideCalV2::Info() const {
  return InfoPrint("\n") + InfoPrint("  pOverrideCal         %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}
int CNVMParserOverrideCal_H2V1::Info() const {
  return InfoPrint("\n") + InfoPrint("  pOverrideCal         %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? pNVM[0] : -1);
}

// Colour re-calibration: D50 ratios in 1/2048, answered in 1/16384.
namespace {
// Only D50 is stored in the block, so the second set of fields is zeroed and leaves no old values
// in the record. A block is required, since nothing here tests for null.
uint32_t ReCal(const uint8_t* block, size_t exposureRatio, sDualColorReCalData* data) {
  data->mode = 1;
  // RatioAt scales by 8, from 1/2048 to 1/16384: a stored 1024, or 0.5, is answered as 8192, which
  // is still 0.5.
  data->d50RG = RatioAt(block, 2);
  data->d50BG = RatioAt(block, 4);
  data->secondRG = 0;
  data->secondBG = 0;
  // The offset is a parameter because it is the one thing that differs between the two versions, 6
  // and 10.
  data->d50AERatio = F16At(block, exposureRatio);
  data->secondAERatio = 0;
  return 0;
}

// Takes the printing as a callable, because InfoPrint is called on the parser and this is a free
// function. Each call is its own statement, so the lines come out in order while their counts add
// up.
int ReCalInfo(const CObject& parser, const uint8_t* block, size_t exposureRatio, auto print) {
  int printed = print("\n");
  printed += print("  pDualColorReCal     %p / %3d\n", static_cast<const void*>(block),
                   block ? block[0] : -1);
  // The heading with version -1 is already out by now; the lines below would read the missing
  // block.
  if (block == nullptr) return printed;
  (void)parser;
  printed += print("    Dual Color ReCal Data\n");
  printed += print("        Revision      %d\n", block[0]);
  printed += print("        Mode          %d\n", 1);
  // Uses the raw word and not RatioAt, hence the divisor 2048: a stored 1024 prints as 0.500000.
  printed += print("        D50_R_G       %f\n", U16At(block, 2) / 2048.0);
  printed += print("        D50_B_G       %f\n", U16At(block, 4) / 2048.0);
  printed += print("        D50_AE_ratio  %f\n", static_cast<double>(F16At(block, exposureRatio)));
  return printed;
}

template <typename Parser>
CObject* CreateReCal(const char* className, const char* name, CObject* parent, const void* block) {
  CLogger::Print("%s pDualColorReCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return new Parser(name, parent, block);
}
}  // namespace

CObject* CNVMParserColorReCalV3::Create(const char* name, CObject* parent, const void* block) {
  return CreateReCal<CNVMParserColorReCalV3>("CNVMParserColorReCalV3", name, parent, block);
}
CObject* CNVMParserColorReCal_H2V1::Create(const char* name, CObject* parent, const void* block) {
  return CreateReCal<CNVMParserColorReCal_H2V1>("CNVMParserColorReCal_H2V1", name, parent, block);
}

uint32_t CNVMParserColorReCalV3::GetDualColorReCalData(sDualColorReCalData* data) {
  return ReCal(pNVM, 6, data);
}
uint32_t CNVMParserColorReCal_H2V1::GetDualColorReCalData(sDualColorReCalData* data) {
  return ReCal(pNVM, 10, data);
}

int CNVMParserColorReCalV3::Info() const {
  // The lambda forwards each format and its values to this parser's InfoPrint and returns its
  // count, which ReCalInfo sums.
  return ReCalInfo(*this, pNVM, 6, [this](const char* format, auto... values) {
    return InfoPrint(format, values...);
  });
}
int CNVMParserColorReCal_H2V1::Info() const {
  // The offset 10 must match the one in GetDualColorReCalData, or the printed exposure ratio would
  // not be the one handed out.
  return ReCalInfo(*this, pNVM, 10, [this](const char* format, auto... values) {
    return InfoPrint(format, values...);
  });
}
