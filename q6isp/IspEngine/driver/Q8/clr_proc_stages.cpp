// The colour-processing block's matrix, offset and clip stages: GOC1, CCM, GOC2, CSC, the SBM
// weight-mix CSC and the CLUT offsets share one layout of three-word groups.
#include "base/bits.h"
#include "q6isp/IspEngine/driver/Q8/CISPCLRProcDrvQ8.h"
#include "q6isp/IspEngine/driver/Q8/ShadowRegisters.h"

namespace {

// The counts bound every loop below. A stage's offsets and clips take one word per colour, and its
// matrix takes nine words.
constexpr unsigned kColours = 3, kCoefficients = 9;
/// Offsets and clip minima: 17-bit two's complement, read back sign-extended from bit 16.
constexpr base::Field kSigned17{.shift = 0, .width = 17};
// Width of a coefficient, a gain and a clip maximum. It serves both as the field mask for the
// merge in GainsSet and to strip the upper half of words on read.
constexpr uint32_t kLow16 = 0xFFFF;

// `first` is a byte offset and registers are 32 bits wide, so entry 2 of a group sits 8 bytes
// after its start.
uint32_t Word(uint32_t first, unsigned i) { return first + 4 * i; }

}  // namespace

// Each offset must lie in -65536 to 65535. The mask cuts to 17 bits without saturating, so -1 is
// stored as 0x1FFFF and read back as -1, while 65536 is stored as 0x10000 and read back as -65536.
void CISPCLRProcDrvQ8::OffsetsSet(const MatrixStage& stage, const int pre[3], const int post[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    regs.Write(Word(stage.pre, i), static_cast<uint32_t>(pre[i]) & kSigned17.max());
  }
  for (unsigned i = 0; i < kColours; ++i) {
    regs.Write(Word(stage.post, i), static_cast<uint32_t>(post[i]) & kSigned17.max());
  }
}

void CISPCLRProcDrvQ8::OffsetsGet(const MatrixStage& stage, int pre[3], int post[3]) const {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    // The sign extension is what restores negative offsets: a plain cast of 0x1FFFF would give
    // 131071 instead of -1.
    pre[i] = static_cast<int>(kSigned17.signed_in(regs.Read(Word(stage.pre, i))));
    post[i] = static_cast<int>(kSigned17.signed_in(regs.Read(Word(stage.post, i))));
  }
}

void CISPCLRProcDrvQ8::CoefficientsSet(const MatrixStage& stage, const short c[9]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kCoefficients; ++i) {
    // The cast goes through uint16_t so that a negative coefficient does not spread its sign into
    // the upper half of the word: -1 is written as 0x0000FFFF, not 0xFFFFFFFF.
    regs.Write(Word(stage.coefficients, i), static_cast<uint16_t>(c[i]));
  }
}

void CISPCLRProcDrvQ8::CoefficientsGet(const MatrixStage& stage, short c[9]) const {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kCoefficients; ++i) {
    // Narrowing to short brings the sign back, so 0xFFFF reads as -1, the inverse of
    // CoefficientsSet.
    c[i] = static_cast<short>(regs.Read(Word(stage.coefficients, i)) & kLow16);
  }
}

void CISPCLRProcDrvQ8::GainsSet(const MatrixStage& stage, const uint32_t g[3]) {
  ShadowRegisters regs = Registers();
  // Gains occupy the first three words of the stage's coefficient group, so a stage is driven
  // either through these or through the nine-word matrix calls. Unlike CoefficientsSet, this
  // merges under the low-half mask rather than writing a whole word.
  for (unsigned i = 0; i < kColours; ++i) regs.Merge(Word(stage.coefficients, i), kLow16, g[i]);
}

void CISPCLRProcDrvQ8::GainsGet(const MatrixStage& stage, uint16_t g[3]) const {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    // The cast drops bits 16-31, the part of the word that GainsSet does not address.
    g[i] = static_cast<uint16_t>(regs.Read(Word(stage.coefficients, i)));
  }
}

// The two limits have different formats: a minimum is signed with 17 bits and may be negative, a
// maximum is unsigned with 16 bits. Both are masked, not saturated, so a maximum of 65536 would be
// stored as 0; callers keep it at 65535 or below.
void CISPCLRProcDrvQ8::ClipSet(const MatrixStage& stage, const int min[3], const uint32_t max[3]) {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    regs.Write(Word(stage.clipMin, i), static_cast<uint32_t>(min[i]) & kSigned17.max());
  }
  for (unsigned i = 0; i < kColours; ++i) regs.Write(Word(stage.clipMax, i), max[i] & kLow16);
}

void CISPCLRProcDrvQ8::ClipGet(const MatrixStage& stage, int min[3], uint32_t max[3]) const {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    min[i] = static_cast<int>(kSigned17.signed_in(regs.Read(Word(stage.clipMin, i))));
    // No sign extension here: a maximum of 0xFFFF has to come back as 65535, not -1.
    max[i] = regs.Read(Word(stage.clipMax, i)) & kLow16;
  }
}

// Counters are returned as whole 32-bit words, one low and one high count per colour, with no
// field mask applied.
void CISPCLRProcDrvQ8::ClipCountGet(const MatrixStage& stage, uint32_t low[3],
                                    uint32_t high[3]) const {
  ShadowRegisters regs = Registers();
  for (unsigned i = 0; i < kColours; ++i) {
    low[i] = regs.Read(Word(stage.countLow, i));
    high[i] = regs.Read(Word(stage.countHigh, i));
  }
}

// GOC1.
void CISPCLRProcDrvQ8::GOC1GainsSet(const uint32_t g[3]) { GainsSet(kGOC1, g); }
// The setter takes 32-bit gains but the getter returns 16-bit ones, because only the low half of
// each word holds a gain.
void CISPCLRProcDrvQ8::GOC1GainsGet(uint16_t g[3]) { GainsGet(kGOC1, g); }
void CISPCLRProcDrvQ8::GOC1OffsetSet(const int pre[3], const int post[3]) {
  OffsetsSet(kGOC1, pre, post);
}
void CISPCLRProcDrvQ8::GOC1OffsetGet(int pre[3], int post[3]) { OffsetsGet(kGOC1, pre, post); }
void CISPCLRProcDrvQ8::GOC1ClipSet(const int min[3], const uint32_t max[3]) {
  ClipSet(kGOC1, min, max);
}
void CISPCLRProcDrvQ8::GOC1ClipGet(int min[3], uint32_t max[3]) { ClipGet(kGOC1, min, max); }
void CISPCLRProcDrvQ8::GOC1ClipCountGet(uint32_t low[3], uint32_t high[3]) {
  ClipCountGet(kGOC1, low, high);
}

// CCM.
void CISPCLRProcDrvQ8::CCMCoefficientsSet(const short c[9]) { CoefficientsSet(kCCM, c); }
// This stage uses the full nine-word matrix where GOC1 and GOC2 use three gains.
void CISPCLRProcDrvQ8::CCMCoefficientsGet(short c[9]) { CoefficientsGet(kCCM, c); }
void CISPCLRProcDrvQ8::CCMOffsetSet(const int pre[3], const int post[3]) {
  OffsetsSet(kCCM, pre, post);
}
void CISPCLRProcDrvQ8::CCMOffsetGet(int pre[3], int post[3]) { OffsetsGet(kCCM, pre, post); }
void CISPCLRProcDrvQ8::CCMClipSet(const int min[3], const uint32_t max[3]) {
  ClipSet(kCCM, min, max);
}
void CISPCLRProcDrvQ8::CCMClipGet(int min[3], uint32_t max[3]) { ClipGet(kCCM, min, max); }
void CISPCLRProcDrvQ8::CCMClipCountGet(uint32_t low[3], uint32_t high[3]) {
  ClipCountGet(kCCM, low, high);
}

// CSC.
void CISPCLRProcDrvQ8::CSCCoefficientsSet(const short c[9]) { CoefficientsSet(kCSC, c); }
void CISPCLRProcDrvQ8::CSCCoefficientsGet(short c[9]) { CoefficientsGet(kCSC, c); }
void CISPCLRProcDrvQ8::CSCOffsetSet(const int pre[3], const int post[3]) {
  OffsetsSet(kCSC, pre, post);
}
void CISPCLRProcDrvQ8::CSCOffsetGet(int pre[3], int post[3]) { OffsetsGet(kCSC, pre, post); }
void CISPCLRProcDrvQ8::CSCClipSet(const int min[3], const uint32_t max[3]) {
  ClipSet(kCSC, min, max);
}
void CISPCLRProcDrvQ8::CSCClipGet(int min[3], uint32_t max[3]) { ClipGet(kCSC, min, max); }
void CISPCLRProcDrvQ8::CSCClipCountGet(uint32_t low[3], uint32_t high[3]) {
  ClipCountGet(kCSC, low, high);
}

// GOC2.
void CISPCLRProcDrvQ8::GOC2GainsSet(const uint32_t g[3]) { GainsSet(kGOC2, g); }
void CISPCLRProcDrvQ8::GOC2GainsGet(uint16_t g[3]) { GainsGet(kGOC2, g); }
void CISPCLRProcDrvQ8::GOC2OffsetSet(const int pre[3], const int post[3]) {
  OffsetsSet(kGOC2, pre, post);
}
void CISPCLRProcDrvQ8::GOC2OffsetGet(int pre[3], int post[3]) { OffsetsGet(kGOC2, pre, post); }
void CISPCLRProcDrvQ8::GOC2ClipSet(const int min[3], const uint32_t max[3]) {
  ClipSet(kGOC2, min, max);
}
void CISPCLRProcDrvQ8::GOC2ClipGet(int min[3], uint32_t max[3]) { ClipGet(kGOC2, min, max); }
void CISPCLRProcDrvQ8::GOC2ClipCountGet(uint32_t low[3], uint32_t high[3]) {
  ClipCountGet(kGOC2, low, high);
}

// The SBM weight-mix CSC and the CLUT offsets.
void CISPCLRProcDrvQ8::SBMwMixCSCOffsetSet(const int pre[3], const int post[3]) {
  OffsetsSet(kSBMwMixCSC, pre, post);
}
void CISPCLRProcDrvQ8::SBMwMixCSCCoefficientsSet(const short c[9]) {
  CoefficientsSet(kSBMwMixCSC, c);
}
void CISPCLRProcDrvQ8::CLutOffsetSet(const int pre[3], const int post[3]) {
  // Only the pre and post addresses of kCLUT are used on this path, since OffsetsSet touches no
  // other member of the stage.
  OffsetsSet(kCLUT, pre, post);
}
