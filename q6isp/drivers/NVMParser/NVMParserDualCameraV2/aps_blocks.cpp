// Common focus-actuator (APS) calibration blocks: identifier words, Hall gains, the position model,
// coefficient groups oriented by project, code limits, chart values and the IDOL controller model,
// into the focus-actuator record. Each layout is a table of field places over one reader.
#include <bit>

#include "base/arithmetic.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_fields.h"
#include "q6isp/drivers/NVMParser/NVMParserDualCameraV2/block_parsers.h"
#include "q6isp/drivers/NVMParser/ois_aps_calibration.h"

using nvm_block::F16At;
using nvm_block::F24At;
using nvm_block::S16At;
using nvm_block::U16At;
using nvm_block::U16BeAt;
using nvm_block::U32At;

/// Where a layout keeps its fields; 0 where it has none.
struct sApsLayout {
  // Byte offsets from the start of the block. The tables below fill them by position, so a member
  // added or moved here shifts the values of each table after it.
  uint16_t commonCode1, sideCode, controllerParam0, controllerParam1, positionPoly,
      positionPolyMean, positionPolyScale;
  uint16_t infinityOffset, paramB, paramA, poly2, paramC, fxValue0, fxValue1, limitCodeCopy,
      limitCode, limitCode2, limitFx, limitValue, limitValue2, strokeCode, codePair, strokeCodeAlt,
      strokeValue0, limitCodeQ8, strokeValue1, gainPair;
  uint16_t codePairC, coeffSetF, cubicPoly, apsCodes, apsParamPair;
  uint16_t idolParam0, idolParam2, idolCoeff, idolCoeffB, controllerParam2, idolParam1;
  // `group` holds up to four coefficient groups of 18 bytes. `Groups` numbers them from 1 and
  // takes 0 as "no group", so a rule must not name one whose place is 0 in its layout.
  uint16_t coeffPair, group[4], hallGain2, hallGain, idolParam3, idolParam4, wordC;
};

namespace {
constexpr char kLogSource[] = "CNVMParserAPSComCal";

// Header revision 1; the IDOL places are version 16's.
constexpr sApsLayout kRevision1{34,  40,  50,  52,  62,  71,  74,  103, 109, 112,
                                115, 121, 124, 126, 128, 134, 138, 144, 146, 150,
                                152, 154, 158, 160, 162, 166, 168, 174, 268, 283,
                                298, 306, 310, 312, 314, 332, 350, 354, 184, {196, 214, 232, 250},
                                280, 295, 330, 348, 0};
// Has two groups and no `fxValue1`. The rules used with it name only groups 1 and 2.
constexpr sApsLayout kRevision2V2{32,  38,  46,  48,  58,  67,  70,  91,  97,  100,
                                  103, 109, 112, 0,   114, 120, 124, 130, 132, 136,
                                  138, 140, 144, 146, 148, 152, 154, 160, 254, 269,
                                  284, 292, 296, 298, 300, 318, 336, 340, 170, {182, 200, 0, 0},
                                  266, 281, 316, 334, 342};
// Equal to `kRevision2V2` up to `positionPolyScale`. From `infinityOffset` on, the places that
// both have lie eight bytes later, for example 91 and 99, and groups 3 and 4 are added.
constexpr sApsLayout kRevision2V3{32,  38,  46,  48,  58,  67,  70,  99,  105, 108,
                                  111, 117, 120, 0,   122, 128, 132, 138, 140, 144,
                                  146, 148, 152, 154, 156, 160, 162, 168, 262, 277,
                                  292, 300, 304, 306, 308, 326, 344, 348, 178, {190, 208, 226, 244},
                                  274, 289, 324, 342, 350};
// `kRevision2V3` without groups 3 and 4: the fields behind them move down by their 36 bytes, so
// `coeffSetF` goes from 262 to 226. It has no `wordC`, and version 19 does not read one.
constexpr sApsLayout kRevision2V19{32,  38,  46,  48,  58,  67,  70,  99,  105, 108,
                                   111, 117, 120, 0,   122, 128, 132, 138, 140, 144,
                                   146, 148, 152, 154, 156, 160, 162, 168, 226, 241,
                                   256, 264, 268, 270, 272, 290, 308, 312, 178, {190, 208, 0, 0},
                                   238, 253, 288, 306, 0};

constexpr char kExtendsOn[] =
    "%s pAPSCommonCal = %p version = 0x%x, NOTE extends on version 0x%x\n";
constexpr char kOnlyNameChange[] =
    "%s pAPSCommonCal = %p version = 0x%x, NOTE only name change to version 0x%x\n";

/// Image places of the polynomial and Hall gain of the batches whose block holds none.
constexpr size_t kImageCubic = 1224, kImageHallGain = 1236;

// Cuts towards zero and saturates at the 32-bit limits.
int32_t Trunc(float value) { return base::SaturateCast<int32_t>(value); }
// Saturation happens at 32 bits, before the narrowing, so only values that fit 16 bits keep their
// number.
int16_t Trunc16(float value) { return static_cast<int16_t>(Trunc(value)); }

struct Build {
  uint32_t project, version, build, plant, config, actuator;
};
// Collected through the directory's getters, since project, version and build live in another
// block than this one.
Build BuildOf(CNVMParserBase* directory) {
  return {directory->GetBuildInfoCameraProject(), directory->GetBuildInfoProjectVersion(),
          directory->GetBuildInfoCameraBuild(),   directory->GetBuildInfoIntegratorPlantCode(),
          directory->GetBuildInfoConfigNumber(),  directory->GetBuildInfoActuator()};
}

// Reports and returns. The callers go on filling the record, so an unsupported project still gets
// its rows and keeps the defaults or earlier contents for the rest.
void Error(const CObject& parser, const char* format, uint32_t value) {
  VRN_LOG_AT(parser.DbgLevelGet(), vrn::kErrorLevel, vrn::prefix::kError, format, "GetAPSCalData",
             value);
}

void SetControllers(q6isp::sApsCalData* rec, int32_t a, int32_t b, int32_t c) {
  rec->controller = a;
  rec->controllerSecondary = b;
  rec->controllerModel = c;
}

/// The defaults that version 7 of revision 1 and every revision-2 version start from.
void Defaults(q6isp::sApsCalData* rec) {
  rec->ratioMin = 0.8f;
  rec->ratioMax = 1.2f;
  SetControllers(rec, 23, 23, 23);
  rec->wordA = 0;
  rec->wordE = 0;
  rec->projectScale = 0;
  rec->modeFlag = 1;
  rec->wordB = 0;
  rec->flagC = 0;
  rec->wordC = 0;
  rec->wordD = 0;
  rec->flagE = 1;
}

constexpr uint16_t kWordAFirst = 0x0001, kWordASecond = 0x0100;
}  // namespace

// The base is constructed first, so `pNVM` is already set when the version is taken from the
// block's first byte.
CNVMParserAPSComCal::CNVMParserAPSComCal(const char* name, CObject* parent, const void* block,
                                         const sApsLayout& layout)
    : CNVMParserAPSComCalBase(name, parent, block), layout_(layout), version_(pNVM[0]) {}

void CNVMParserAPSComCal::LogNote(const char* className, unsigned older, const char* format) const {
  CLogger::Print(format, className, static_cast<const void*>(pNVM), pNVM[0], older);
}

int CNVMParserAPSComCal::Info() const {
  return InfoPrint("\n") + InfoPrint("  pAPSCommonCal       %p / %3d\n",
                                     static_cast<const void*>(pNVM), pNVM ? int{version_} : -1);
}

// The numbers are cut to 8 bits in the record. Byte 3 of the block is stored whole; its top bit
// also takes part in the Hall gain choice of revision 1.
void CNVMParserAPSComCal::BuildNumbers(q6isp::sApsCalData* rec) const {
  const Build b = BuildOf(Directory());
  rec->cameraProject = static_cast<uint8_t>(b.project);
  rec->projectVersion = static_cast<uint8_t>(b.version);
  rec->cameraBuild = static_cast<uint8_t>(b.build);
  rec->plantCode = static_cast<uint8_t>(b.plant);
  rec->configNumber = static_cast<uint8_t>(b.config);
  rec->overrideFlags = pNVM[3];
}

// The part common to both header revisions: places up to byte 30 are fixed, later ones come from
// the layout. It writes no controller, scale or coefficient set, so it may follow the choice by
// project.
void CNVMParserAPSComCal::Rows(q6isp::sApsCalData* rec) const {
  const uint8_t* b = pNVM;
  const sApsLayout& l = layout_;
  rec->reservedA = 0;
  rec->reservedB = 0;
  rec->paramPair[0] = 0;
  rec->paramPair[1] = 0;
  rec->apsBlockRevision = b[2];
  rec->commonValue = static_cast<float>(S16At(b, 18));
  rec->commonCode[0] = static_cast<float>(S16At(b, 18));
  rec->commonWord = U32At(b, 20);
  // One value in four fields, one of them whole. A change to one of these reads has to reach the
  // others, and version 9 repeats them.
  rec->centreCode = F16At(b, 24);
  rec->centreCodeInt = Trunc16(F16At(b, 24));
  rec->centreCodeFx = F16At(b, 24);
  rec->colorAfFx[0] = F16At(b, 24);
  rec->calCode = U16At(b, 26);
  rec->chartFocusRef = F16At(b, 28);
  // Fixed point with 8 fraction bits: 1.5 becomes 384.
  rec->commonValueX256 = Trunc(F16At(b, 30) * 256);
  rec->commonCode[1] = static_cast<float>(S16At(b, l.commonCode1));
  rec->sideCodeInt = Trunc16(F16At(b, l.sideCode));
  rec->colorAfFx[1] = F16At(b, l.sideCode);
  rec->controllerParam0 = F16At(b, l.controllerParam0);
  rec->controllerParam1 = F16At(b, l.controllerParam1);
  // 24-bit floats lie three bytes apart: in `kRevision1` the coefficients are at 62, 65 and 68,
  // and the mean follows at 71.
  for (size_t i = 0; i < 3; ++i) rec->positionPoly[i] = F24At(b, l.positionPoly + 3 * i);
  rec->positionPolyMean = F24At(b, l.positionPolyMean);
  rec->positionPolyScale = F24At(b, l.positionPolyScale);
  rec->infinityOffset = F16At(b, l.infinityOffset);
  rec->paramB = F24At(b, l.paramB);
  rec->paramA = F24At(b, l.paramA);
  rec->poly2[0] = F24At(b, l.poly2);
  rec->poly2[1] = F24At(b, l.poly2 + 3);
  rec->paramC = F24At(b, l.paramC);
  rec->fxValue0 = F16At(b, l.fxValue0);
  rec->fxValue0Copy = F16At(b, l.fxValue0);
  // Place 0 would read the block's version byte as a number. Where the layout has no such field,
  // the record keeps its old value.
  if (l.fxValue1 != 0) rec->fxValue1 = F16At(b, l.fxValue1);
  rec->limitCodeCopy = U16At(b, l.limitCodeCopy);
  rec->limitCode[0] = U16At(b, l.limitCode);
  rec->limitCode[1] = U16At(b, l.limitCode + 2);
  rec->limitCode2 = U16At(b, l.limitCode2);
  rec->limitFx = F16At(b, l.limitFx);
  rec->limitValue[0] = F16At(b, l.limitValue);
  rec->limitValue[1] = F16At(b, l.limitValue + 2);
  rec->limitValue2 = F16At(b, l.limitValue2);
  rec->strokeCode = U16At(b, l.strokeCode);
  rec->codePair[0] = U16At(b, l.codePair);
  rec->codePair[1] = U16At(b, l.codePair + 2);
  rec->strokeCodeAlt = U16At(b, l.strokeCodeAlt);
  rec->strokeValue[0] = F16At(b, l.strokeValue0);
  // 8 fraction bits again: 12.75 becomes 3264.
  rec->limitCodeQ8[0] = Trunc(F16At(b, l.limitCodeQ8) * 256);
  rec->limitCodeQ8[1] = Trunc(F16At(b, l.limitCodeQ8 + 2) * 256);
  rec->strokeValue[1] = F16At(b, l.strokeValue1);
  rec->gainPair[0] = F24At(b, l.gainPair);
  rec->gainPair[1] = F24At(b, l.gainPair + 3);
}

// The arguments name the group that goes to sets A, C, D and E; the same group data thus serves
// projects of either orientation. A set given 0 is left as it was, while the pair B is written on
// each call.
void CNVMParserAPSComCal::Groups(q6isp::sApsCalData* rec, int a, int c, int d, int e) const {
  auto fill = [&](base::Le<float>* set, int group) {
    if (group == 0) return;
    // Group 3 of `kRevision1` is `group[2]`, place 232: six values of three bytes end just before
    // group 4 at 250.
    const size_t at = layout_.group[group - 1];
    for (size_t i = 0; i < 6; ++i) set[i] = F24At(pNVM, at + 3 * i);
  };
  fill(rec->coeffSetA, a);
  rec->coeffPairB[0] = F24At(pNVM, layout_.coeffPair);
  rec->coeffPairB[1] = F24At(pNVM, layout_.coeffPair + 3);
  fill(rec->coeffSetC, c);
  fill(rec->coeffSetD, d);
  fill(rec->coeffSetE, e);
}

// Without a colour-and-focus block the directory writes nothing: the three start at 0.
void CNVMParserAPSComCal::PeakLimits(q6isp::sApsCalData* rec) const {
  // The limits come from a block of another kind, through the directory.
  uint16_t low = 0, high = 0, aux = 0;
  (void)Directory()->GetAFPeakLimits(&low, &high, &aux);
  rec->afPeakLimitLow = low;
  rec->afPeakLimitHigh = high;
  rec->afPeakLimitAux = aux;
}

namespace {
/// Revision-1 places that versions 6 and 7 share after the table's rows.
void CoeffSetF(const uint8_t* b, const sApsLayout& l, q6isp::sApsCalData* rec) {
  for (size_t i = 0; i < 4; ++i) rec->coeffSetF[i] = F24At(b, l.coeffSetF + 3 * i);
}
void CubicFromBlock(const uint8_t* b, const sApsLayout& l, q6isp::sApsCalData* rec) {
  for (size_t i = 0; i < 4; ++i) rec->cubicPoly[i] = F24At(b, l.cubicPoly + 3 * i);
}
void ChartDistances(q6isp::sApsCalData* rec) {
  // Constants, not read from the block.
  constexpr float kDistances[] = {400, 700, 1000, 1000, 2000};
  for (size_t i = 0; i < 5; ++i) rec->chartDistance[i] = kDistances[i];
}
/// Codes and pair of revision-1 version 7 and of revision 2.
void CodesAndPairs(const uint8_t* b, const sApsLayout& l, q6isp::sApsCalData* rec) {
  rec->codePairC[0] = U16At(b, l.codePairC);
  rec->codePairC[1] = U16At(b, l.codePairC + 2);
  // The block lists the codes in the opposite order: in `kRevision1` the word at 298 goes to
  // `apsCodes[3]` and the one at 304 to `apsCodes[0]`. The pair below is turned round in the same
  // way.
  for (size_t i = 0; i < 4; ++i) rec->apsCodes[3 - i] = U16At(b, l.apsCodes + 2 * i);
  rec->apsParamPair[1] = F16At(b, l.apsParamPair) * 256;
  rec->apsParamPair[0] = F16At(b, l.apsParamPair + 2) * 256;
}
}  // namespace

namespace {
// Revision 1: some module batches keep the polynomial and the first Hall gain in the image, not in
// the block; one batch of projects 23 and 24 has its two Hall gains the other way round.
void PolynomialAndHallGains(const uint8_t* b, const sApsLayout& l, const uint8_t* image,
                            const Build& build, bool fromImage, q6isp::sApsCalData* rec) {
  // These offsets count from the start of the whole image, not of the block. The four coefficients
  // take 1224 to 1235 and the gain follows at 1236; the second gain still comes from the block.
  if (fromImage) {
    for (size_t i = 0; i < 4; ++i) rec->cubicPoly[i] = F24At(image, kImageCubic + 3 * i);
    rec->hallGain = F24At(image, kImageHallGain);
    rec->hallGainCopy = F24At(image, kImageHallGain);
    rec->hallGain2 = F24At(b, l.hallGain2);
    return;
  }
  CubicFromBlock(b, l, rec);
  // A set top bit in byte 3 switches the exchange off. When it applies, `hallGain2` is read from
  // place 295 and `hallGain` from 280, the reverse of the normal case.
  const bool swapped = (build.project == 23 || build.project == 24) && build.build == 48 &&
                       build.plant == 2 && (b[3] & 0x80) == 0;
  const size_t first = swapped ? l.hallGain : l.hallGain2;
  const size_t second = swapped ? l.hallGain2 : l.hallGain;
  rec->hallGain2 = F24At(b, first);
  rec->hallGain = F24At(b, second);
  // The copy follows `hallGain` in each branch, whichever place that came from.
  rec->hallGainCopy = F24At(b, second);
}
}  // namespace

// Revision 1, version 6.
uint32_t CNVMParserAPSComCalV6::GetAPSCalData(q6isp::sApsCalData* rec) {
  const uint8_t* b = pNVM;
  const Build build = BuildOf(Directory());
  const uint32_t project = build.project;
  // This version does not call `Defaults`: ratios, words and flags that it does not set keep the
  // caller's values.
  BuildNumbers(rec);
  // Project 26 packs its identifiers differently: a single byte at 10, then words at 12, 14 and
  // 16. The others have a big-endian word at 10 and no `moduleIdC`.
  if (project == 23 || project == 24 || project == 25 || project == 35) {
    rec->moduleIdA = U16BeAt(b, 10);
    rec->moduleIdB = U16At(b, 14);
    rec->moduleIdD = U16At(b, 16);
  } else if (project == 26) {
    rec->moduleIdA = b[10];
    rec->moduleIdB = U16At(b, 12);
    rec->moduleIdC = U16At(b, 14);
    rec->moduleIdD = U16At(b, 16);
  }
  Rows(rec);
  PolynomialAndHallGains(b, layout_, Directory()->NVMGet(), build,
                         (project == 25 && build.build == 48) ||
                             (project == 35 && build.version == 25 && build.build == 80),
                         rec);
  // Projects of the second kind have the two halves exchanged: sets A and C take groups 3 and 4,
  // and D and E take 1 and 2.
  if (project == 23 || project == 25 || project == 35) {
    Groups(rec, 1, 2, 3, 4);
  } else if (project == 24 || project == 26) {
    Groups(rec, 3, 4, 1, 2);
  }
  CoeffSetF(b, layout_, rec);
  switch (project) {
    case 23:
      rec->controller = 8;
      break;
    case 24:
    case 36:
      rec->controller = 9;
      break;
    case 25:
      rec->controller = 10;
      break;
    case 26:
      rec->controller = 11;
      break;
    case 35:
      // Only version 25 with build 80 gets a controller. In the other cases the field is left
      // unwritten and the rest is still filled.
      if (build.version != 25) {
        Error(*this, "%s: Unsupport LI project version 0x%02x", build.version);
      } else if (build.build != 80) {
        Error(*this, "%s: Unsupport LI build 0x%02x", build.build);
      } else {
        rec->controller = 8;
      }
      break;
    default:
      break;
  }
  ChartDistances(rec);
  rec->projectScale = (project == 23 || project == 25 || project == 35) ? 100.0f
                      : (project == 24 || project == 26)                ? 400.0f
                                                                        : 0.0f;
  return 0;
}

// Revision 1, version 7.
uint32_t CNVMParserAPSComCalV7::GetAPSCalData(q6isp::sApsCalData* rec) {
  const uint8_t* b = pNVM;
  const Build build = BuildOf(Directory());
  const uint32_t project = build.project;
  BuildNumbers(rec);
  // Read for each project in the usual form; project 26 then replaces A and B and adds C. Only D
  // has the same place in both forms.
  rec->moduleIdA = U16BeAt(b, 10);
  rec->moduleIdB = U16At(b, 14);
  rec->moduleIdD = U16At(b, 16);
  if (project == 26) {
    rec->moduleIdA = b[10];
    rec->moduleIdB = U16At(b, 12);
    rec->moduleIdC = U16At(b, 14);
  }
  Defaults(rec);
  switch (project) {
    case 23:
      rec->controller = 8;
      rec->projectScale = 100;
      rec->wordA = kWordASecond;
      break;
    case 24:
      rec->controller = 9;
      rec->projectScale = 400;
      rec->wordA = kWordASecond;
      break;
    case 25:
      rec->controller = 10;
      rec->projectScale = 100;
      break;
    case 26:
      rec->controller = 11;
      rec->projectScale = 400;
      break;
    case 35:
    case 44: {
      rec->wordA = kWordAFirst;
      rec->ratioMin = 0.8f;
      rec->ratioMax = 1.25f;
      rec->projectScale = 100;
      const uint32_t v = build.build;
      if (build.version == 25) {
        // Accepts builds whose low hex digit is 0 or 1 and whose high digit is 0 to 4. Build 65
        // (0x41) passes; build 80 (0x50) is below 96 but fails the last test and is reported.
        const bool plainBuild = v < 96 && (v & 0x0E) == 0 && (v < 64 || (v >> 4) == 4);
        if (v == 81) {
          // With another actuator, controller 23 from `Defaults` stays.
          if (build.actuator == 1) rec->controller = 12;
          if (build.actuator == 2) rec->controller = 14;
        } else if (plainBuild) {
          SetControllers(rec, 15, 16, 18);
        } else {
          Error(*this, "%s: Unsupport LI build 0x%02x", v);
        }
      } else if (build.version == 27) {
        SetControllers(rec, 15, 16, 18);
      } else {
        Error(*this, "%s: Unsupport LI project version 0x%02x", build.version);
      }
      break;
    }
    case 36: {
      rec->controller = 9;
      rec->controllerSecondary = 17;
      rec->projectScale = 400;
      rec->modeFlag = 1;
      rec->wordA = kWordASecond;
      const uint32_t v = build.build;
      // Passes builds 0, 1, 16, 17, 32, 33 and 49, on plant 1 only. Build 48 fails because high
      // digit 3 needs a low digit other than 0.
      if (build.plant == 1 && v < 96 && (v & 0x0E) == 0 &&
          (v < 48 || ((v >> 4) == 3 && (v & 0x0F) != 0))) {
        // `wordB` is an integer field that carries the bits of a float: 2.25 is stored as
        // 0x40100000, not as 2.
        rec->wordB = std::bit_cast<uint32_t>(2.25f);
      }
      break;
    }
    default:
      Error(*this, "%s: Unsupport project 0x%02x", project);
      break;
  }
  Rows(rec);
  PolynomialAndHallGains(b, layout_, Directory()->NVMGet(), build,
                         project == 25 && build.build == 48, rec);
  if (project == 23 || project == 25 || project == 35 || project == 44) {
    Groups(rec, 1, 2, 3, 4);
    // A second call overwrites all four sets with the halves exchanged. The pair B is read again
    // from the same place, so it does not change.
    if (project == 25 && build.build == 49 && build.version == 14) Groups(rec, 3, 4, 1, 2);
  } else if (project == 24 || project == 26 || project == 36) {
    Groups(rec, 3, 4, 1, 2);
  }
  CoeffSetF(b, layout_, rec);
  CodesAndPairs(b, layout_, rec);
  PeakLimits(rec);
  ChartDistances(rec);
  return 0;
}

// Adds to the finished version 7 record. Bytes 310 and 312 are the places of `idolParam0` and
// `idolParam2` in `kRevision1`.
uint32_t CNVMParserAPSComCalV8::GetAPSCalData(q6isp::sApsCalData* rec) {
  const uint32_t result = CNVMParserAPSComCalV7::GetAPSCalData(rec);
  const uint8_t* b = pNVM;
  rec->paramPair[0] = 0;
  rec->paramPair[1] = 0;
  rec->idolParam[0] = F16At(b, 310);
  rec->idolParam[2] = F16At(b, 312);
  rec->apsParamE = 1.0f;
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  if (project == 35 || project == 44) {
    rec->idolParamFlag = 1;
    const float p0 = rec->idolParam[0].get();
    // Makes the product of the two values 0.85: a parameter of 0.8 gives 1.0625. At the edges of
    // the band or outside it the factor stays 1.
    if (0.75f < p0 && p0 < 0.95f) rec->apsParamE = 0.85f / p0;
  }
  return result;
}

// Accepts fewer projects than version 7. For the others it logs an error, and the coefficient sets
// stay as version 7 left them.
uint32_t CNVMParserAPSComCalV9::GetAPSCalData(q6isp::sApsCalData* rec) {
  const uint32_t result = CNVMParserAPSComCalV8::GetAPSCalData(rec);
  const uint8_t* b = pNVM;
  rec->commonWord = U32At(b, 20);
  rec->centreCode = F16At(b, 24);
  rec->centreCodeInt = Trunc16(F16At(b, 24));
  rec->centreCodeFx = F16At(b, 24);
  rec->colorAfFx[0] = F16At(b, 24);
  rec->sideCodeInt = Trunc16(F16At(b, layout_.sideCode));
  rec->colorAfFx[1] = F16At(b, layout_.sideCode);
  const uint32_t project = Directory()->GetBuildInfoCameraProject();
  auto sets = [&](int a, int c, int d, int e) {
    const base::Le<float> pairB[2] = {rec->coeffPairB[0], rec->coeffPairB[1]};
    Groups(rec, a, c, d, e);
    rec->coeffPairB[0] = pairB[0];  // The pair stays as version 7 set it.
    rec->coeffPairB[1] = pairB[1];
  };
  if (project == 35 || project == 44) {
    sets(1, 2, 3, 4);
  } else if (project == 36) {
    sets(3, 4, 1, 2);
  } else {
    Error(*this, "%s: Unsupport project 0x%02x", project);
  }
  return result;
}

// Completes what version 8 began: `idolParam[1]` joins entries 0 and 2. The coefficients are
// copied as raw 32-bit words, four bytes apart, without conversion to float.
uint32_t CNVMParserAPSComCalV16::GetAPSCalData(q6isp::sApsCalData* rec) {
  const uint32_t result = CNVMParserAPSComCalV9::GetAPSCalData(rec);
  const uint8_t* b = pNVM;
  const sApsLayout& l = layout_;
  rec->idolModelEnable = 1;
  rec->idolFlag = 1;
  for (size_t i = 0; i < 4; ++i) {
    rec->idolCoeff[i] = U32At(b, l.idolCoeff + 4 * i);
    rec->idolCoeffB[i] = U32At(b, l.idolCoeffB + 4 * i);
  }
  rec->idolParam3 = F16At(b, l.idolParam3);
  rec->idolParam4 = F16At(b, l.idolParam4);
  rec->controllerParam2[0] = F16At(b, l.controllerParam2);
  rec->controllerParam2[1] = F16At(b, l.controllerParam2 + 2);
  rec->idolParam[1] = F16At(b, l.idolParam1);
  return result;
}

// Revision 2.
namespace {
/// Versions 2, 3 and 19; `groupsOf54` and `groupsOf44` orient the coefficient groups.
struct Revision2Rules {
  // In the order of the arguments of `Groups`: sets A, C, D, E. A layout with two groups fills
  // only A and C for project 44, and only D and E for project 54.
  int groups44[4];
  int groups54[4];
  bool flagC;
};
}  // namespace

// Reports success without touching the record, so the caller's contents remain.
uint32_t CNVMParserAPSComCal_H2V1::GetAPSCalData(q6isp::sApsCalData*) { return 0; }

namespace {
// The callables let this free function run the parser's own members at the right step. The order
// counts: `Defaults` comes before the project's values, and `wordC` and `flagC` are reset here, so
// callers that set them do so afterwards.
uint32_t Revision2(CNVMParserAPSComCal& parser, const uint8_t* b, const sApsLayout& l,
                   const Build& build, q6isp::sApsCalData* rec, const Revision2Rules& rules,
                   auto&& numbers, auto&& rows, auto&& groups, auto&& peaks) {
  const uint32_t project = build.project;
  numbers(rec);
  rec->moduleIdA = U16BeAt(b, 10);
  rec->moduleIdB = U16At(b, 14);
  rec->moduleIdD = U16At(b, 16);
  Defaults(rec);
  if (project == 54) {
    rec->wordA = 1;
    rec->ratioMax = 1.25f;
    SetControllers(rec, 15, 21, 20);
    rec->projectScale = 400;
    rec->wordD = 1;
    rec->wordE = 1;
  } else if (project == 44) {
    rec->wordA = kWordAFirst;
    rec->ratioMin = 0.9f;
    rec->ratioMax = 1.2f;
    rec->projectScale = 100;
    rec->wordD = 1;
    // Another version is reported and keeps controller 23 in all three places, but its ratios,
    // scale and words are already set.
    if (build.version == 21 || build.version == 16) {
      SetControllers(rec, 15, 22, 19);
    } else {
      Error(parser, "%s: Unsupport BU project version 0x%02x", build.version);
    }
  } else {
    Error(parser, "%s: Unsupport project 0x%02x", project);
  }
  rows(rec);
  rec->hallGain2 = F24At(b, l.hallGain2);
  rec->hallGain = F24At(b, l.hallGain);
  rec->hallGainCopy = F24At(b, l.hallGain);
  // For an unsupported project neither call is made, so the four sets and the pair B are not
  // written.
  if (project == 44) {
    groups(rec, rules.groups44);
  } else if (project == 54) {
    groups(rec, rules.groups54);
  }
  for (size_t i = 0; i < 4; ++i) {
    rec->coeffSetF[i] = F24At(b, l.coeffSetF + 3 * i);
    rec->cubicPoly[i] = F24At(b, l.cubicPoly + 3 * i);
  }
  CodesAndPairs(b, l, rec);
  ChartDistances(rec);
  peaks(rec);
  rec->apsParamE = 1.0f;
  rec->idolParamFlag = 1;
  rec->idolParam[0] = F16At(b, l.idolParam0);
  rec->idolParam[2] = F16At(b, l.idolParam2);
  const float p0 = rec->idolParam[0].get();
  // Each project has its own band and target: for project 54 a parameter of 1.0 gives 0.91, while
  // for project 44 it lies outside the band and the factor stays 1.
  if (project == 54 && 0.75f < p0 && p0 < 1.05f) rec->apsParamE = 0.91f / p0;
  if (project == 44 && 0.75f < p0 && p0 < 0.95f) rec->apsParamE = 0.85f / p0;
  rec->idolModelEnable = 1;
  rec->idolFlag = 1;
  for (size_t i = 0; i < 4; ++i) {
    rec->idolCoeff[i] = U32At(b, l.idolCoeff + 4 * i);
    rec->idolCoeffB[i] = U32At(b, l.idolCoeffB + 4 * i);
  }
  rec->controllerParam2[0] = F16At(b, l.controllerParam2);
  rec->controllerParam2[1] = F16At(b, l.controllerParam2 + 2);
  rec->idolParam[1] = F16At(b, l.idolParam1);
  rec->idolParam3 = F16At(b, l.idolParam3);
  rec->idolParam4 = F16At(b, l.idolParam4);
  // `Defaults` has cleared the flag, so it is 1 here only when the version's rules ask for it.
  if (rules.flagC) rec->flagC = 1;
  return 0;
}

/// One module batch keeps its IDOL parameters 3 and 4 at the place of `fxValue0`.
void BatchRule(const uint8_t* b, const sApsLayout& l, const Build& build, q6isp::sApsCalData* rec) {
  // Has to follow `Revision2`, which writes both parameters from their normal places. Both then
  // hold the same number.
  if (build.project == 44 && build.version == 16 && build.plant == 11) {
    rec->idolParam3 = F16At(b, l.fxValue0);
    rec->idolParam4 = F16At(b, l.fxValue0);
  }
}
}  // namespace

// The lambdas are made inside a member function, so they can call the class's own `Rows`, `Groups`
// and the rest on `this`.
#define NVM_APS_REVISION2(Class, rules)                                                \
  uint32_t Class::GetAPSCalData(q6isp::sApsCalData* rec) {                             \
    const Build build = BuildOf(Directory());                                          \
    return Revision2(                                                                  \
        *this, pNVM, layout_, build, rec, rules, [this](auto* r) { BuildNumbers(r); }, \
        [this](auto* r) { Rows(r); },                                                  \
        [this](auto* r, const int(&g)[4]) { Groups(r, g[0], g[1], g[2], g[3]); },      \
        [this](auto* r) { PeakLimits(r); });                                           \
  }
// Version 2 has two groups, so its zeros leave two sets unwritten. Version 3 has four, and project
// 54 takes them with the halves exchanged.
NVM_APS_REVISION2(CNVMParserAPSComCal_H2V2, (Revision2Rules{{1, 2, 0, 0}, {0, 0, 1, 2}, false}))
NVM_APS_REVISION2(CNVMParserAPSComCal_H2V3, (Revision2Rules{{1, 2, 3, 4}, {3, 4, 1, 2}, false}))
#undef NVM_APS_REVISION2

uint32_t CNVMParserAPSComCal_H2V19::GetAPSCalData(q6isp::sApsCalData* rec) {
  // Written out in full because, unlike versions 2 and 3, it needs the batch rule after the common
  // part.
  const Build build = BuildOf(Directory());
  const uint32_t result = Revision2(
      *this, pNVM, layout_, build, rec, Revision2Rules{{1, 2, 0, 0}, {0, 0, 1, 2}, true},
      [this](auto* r) { BuildNumbers(r); }, [this](auto* r) { Rows(r); },
      [this](auto* r, const int(&g)[4]) { Groups(r, g[0], g[1], g[2], g[3]); },
      [this](auto* r) { PeakLimits(r); });
  BatchRule(pNVM, layout_, build, rec);
  return result;
}

// Runs the older version first, then writes `wordC` and `flagC`, which that call has just reset to
// 0. Use it only with a layout whose `wordC` place is not 0.
#define NVM_APS_EXTENDED(Class, Base)                      \
  uint32_t Class::GetAPSCalData(q6isp::sApsCalData* rec) { \
    const uint32_t result = Base::GetAPSCalData(rec);      \
    rec->wordC = U16At(pNVM, layout_.wordC);               \
    rec->flagC = 1;                                        \
    BatchRule(pNVM, layout_, BuildOf(Directory()), rec);   \
    return result;                                         \
  }
NVM_APS_EXTENDED(CNVMParserAPSComCal_H2V7, CNVMParserAPSComCal_H2V2)
NVM_APS_EXTENDED(CNVMParserAPSComCal_H2V16, CNVMParserAPSComCal_H2V3)
NVM_APS_EXTENDED(CNVMParserAPSComCal_H2V17, CNVMParserAPSComCal_H2V3)
NVM_APS_EXTENDED(CNVMParserAPSComCal_H2V18, CNVMParserAPSComCal_H2V3)
#undef NVM_APS_EXTENDED

// Construction: a version built on an older one records the older number in the older part.
namespace {
// The line is printed before construction and reads the version from the block, so the block must
// not be null.
template <typename Parser>
CObject* CreateLogged(const char* className, const char* name, CObject* parent, const void* block) {
  CLogger::Print("%s pAPSCommonCal = %p version = 0x%x\n", className, block,
                 static_cast<const uint8_t*>(block)[0]);
  return new Parser(name, parent, block);
}
}  // namespace

// The constructor with three arguments supplies the class's own layout; the one with four lets a
// derived version pass its layout down to the common base. `logged` decides whether creation
// prints a line.
#define NVM_APS_BASE(Class, layout, logged)                                                  \
  Class::Class(const char* name, CObject* parent, const void* block)                         \
      : Class(name, parent, block, layout) {}                                                \
  Class::Class(const char* name, CObject* parent, const void* block, const sApsLayout& used) \
      : CNVMParserAPSComCal(name, parent, block, used), version##Class##_(pNVM[0]) {}        \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {             \
    if (!(logged)) return new Class(name, parent, block);                                    \
    return CreateLogged<Class>(#Class, name, parent, block);                                 \
  }
// The base part first stores the block's real version, then the constructor body replaces it with
// the older number. For a version 16 block, the parts for 7, 8 and 9 end with those numbers and
// only the last keeps 16. Each level prints its own note, oldest first, so `Create` prints
// nothing.
#define NVM_APS_EXTENDS(Class, Base, layout, older, note)                                    \
  Class::Class(const char* name, CObject* parent, const void* block)                         \
      : Class(name, parent, block, layout) {}                                                \
  Class::Class(const char* name, CObject* parent, const void* block, const sApsLayout& used) \
      : Base(name, parent, block, used), version##Class##_(pNVM[0]) {                        \
    version##Base##_ = older;                                                                \
    LogNote(#Class, older, note);                                                            \
  }                                                                                          \
  CObject* Class::Create(const char* name, CObject* parent, const void* block) {             \
    return new Class(name, parent, block);                                                   \
  }
NVM_APS_BASE(CNVMParserAPSComCalV6, kRevision1, true)
NVM_APS_BASE(CNVMParserAPSComCalV7, kRevision1, true)
NVM_APS_BASE(CNVMParserAPSComCal_H2V1, kRevision2V2, false)
NVM_APS_BASE(CNVMParserAPSComCal_H2V2, kRevision2V2, true)
NVM_APS_BASE(CNVMParserAPSComCal_H2V3, kRevision2V3, true)
NVM_APS_BASE(CNVMParserAPSComCal_H2V19, kRevision2V19, true)
NVM_APS_EXTENDS(CNVMParserAPSComCalV8, CNVMParserAPSComCalV7, kRevision1, 7, kExtendsOn)
NVM_APS_EXTENDS(CNVMParserAPSComCalV9, CNVMParserAPSComCalV8, kRevision1, 8, kOnlyNameChange)
NVM_APS_EXTENDS(CNVMParserAPSComCalV16, CNVMParserAPSComCalV9, kRevision1, 9, kExtendsOn)
NVM_APS_EXTENDS(CNVMParserAPSComCal_H2V7, CNVMParserAPSComCal_H2V2, kRevision2V2, 2, kExtendsOn)
NVM_APS_EXTENDS(CNVMParserAPSComCal_H2V16, CNVMParserAPSComCal_H2V3, kRevision2V3, 3, kExtendsOn)
NVM_APS_EXTENDS(CNVMParserAPSComCal_H2V17, CNVMParserAPSComCal_H2V3, kRevision2V3, 3, kExtendsOn)
NVM_APS_EXTENDS(CNVMParserAPSComCal_H2V18, CNVMParserAPSComCal_H2V3, kRevision2V3, 3, kExtendsOn)
#undef NVM_APS_BASE
#undef NVM_APS_EXTENDS
