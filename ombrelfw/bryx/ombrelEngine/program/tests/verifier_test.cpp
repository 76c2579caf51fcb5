// The verifiers against program P and against copies of it that are broken in one place each.
#include <cstring>
#include <functional>
#include <string>

#include "gtest/gtest.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "rig/hosts/ombrel/program_image.h"

namespace ombrel {
namespace {

using namespace wire;
using rig::ombrel::PlacedProgram;
namespace p = rig::ombrel::p;

constexpr uint32_t kBase = 0x1000'0000;

void Poke(PlacedProgram& program, const sCBryxBufferDescriptor& section, size_t offset,
          uint32_t value) {
  const Le<uint32_t> word(value);
  std::memcpy(program.Section(section).data() + offset, &word, sizeof(word));
}

class Verifier : public testing::Test {
 protected:
  Verifier() : program_(rig::ombrel::Place(rig::ombrel::ProgramP(), kBase)) {}

  ProgramSections Sections() {
    return ResolveSections(
        program_.load,
        [this](const sCBryxBufferDescriptor& descriptor) -> std::optional<std::span<std::byte>> {
          if (descriptor.buffer < kBase) return std::nullopt;
          return base::Slice(std::span(program_.bytes), descriptor.buffer - kBase, descriptor.size);
        });
  }
  bool SetupBoundsHold() { return CProgramVerifier::verifySetupBounds(program_.load, Sections()); }
  bool Verifies() { return CProgramVerifier::verifyProgram(program_.load, Sections()); }

  void WriteWord(const sCBryxBufferDescriptor& section, size_t offset, uint32_t value) {
    Poke(program_, section, offset, value);
  }

  PlacedProgram program_;
};

TEST_F(Verifier, ProgramPPassesEveryCheck) {
  EXPECT_TRUE(SetupBoundsHold());
  EXPECT_TRUE(Verifies());
  EXPECT_TRUE(CProgramVerifier::verifyProgramSection(program_.load,
                                                     {hal::Address(kBase), program_.bytes.size()}));
}

TEST_F(Verifier, SectionsMustLieWhollyInTheSharedWindow) {
  const auto inside = [&](uint64_t base, uint64_t size) {
    return CProgramVerifier::verifyProgramSection(program_.load, {hal::Address(base), size});
  };
  const uint64_t end = kBase + program_.bytes.size();
  const uint64_t last_end = program_.load.tdPropSection.buffer + program_.load.tdPropSection.size;
  EXPECT_TRUE(inside(kBase, last_end - kBase));       // The last section ends at the window's end.
  EXPECT_FALSE(inside(kBase, last_end - kBase - 1));  // One byte further.
  EXPECT_FALSE(inside(kBase + 64, end));              // The first section starts below the window.

  program_.load.kernelSection = {};  // An empty descriptor passes.
  EXPECT_TRUE(inside(kBase, end));
  program_.load.kernelSection.buffer = 0xFFFF'FF00;  // Its end does not fit in 32 bits.
  program_.load.kernelSection.size = 0x200;
  EXPECT_FALSE(inside(0, uint64_t{1} << 33));
}

/// One change to P's bytes or record, and the check that must then fail.
struct Corruption {
  const char* name;
  std::function<void(PlacedProgram&)> apply;
  bool breaks_setup_bounds;
  bool breaks_full_check = true;  ///< An empty operation table passes it.
};

class Corrupted : public Verifier, public testing::WithParamInterface<Corruption> {};

TEST_P(Corrupted, IsRefused) {
  GetParam().apply(program_);
  EXPECT_EQ(Verifies(), !GetParam().breaks_full_check);
  EXPECT_EQ(SetupBoundsHold(), !GetParam().breaks_setup_bounds);
}

constexpr size_t kOp = kListEntries;  // The one operation's property.
constexpr size_t kTdProp0 = kListEntries;
constexpr size_t kItem = 12;  // P's procedure item.

// clang-format off
const Corruption kCorruptions[] = {
    {"TdCountBeyondTable", [](PlacedProgram& p) { Poke(p, p.load.tdPropSection, 0, 1000); }, true},
    {"TdOffsetBeyondSection", [](PlacedProgram& p) {
       Poke(p, p.load.tdPropSection, kTdProp0 + 48 * 3 + 4, 0xFFFF'FFF0); }, true},
    {"TdShorterThanItsHeader", [](PlacedProgram& p) {
       Poke(p, p.load.tdPropSection, kTdProp0 + 48 * 3 + 8, 20); }, true},
    {"TdsOverlap", [](PlacedProgram& p) { Poke(p, p.load.tdPropSection, kTdProp0 + 48 + 4, 32); }, true},
    {"NoTds", [](PlacedProgram& p) { Poke(p, p.load.tdPropSection, 0, 0); }, true},
    {"TooManyOperations", [](PlacedProgram& p) { Poke(p, p.load.operationSection, 0, 129); }, true},
    {"OperationsBeyondSection", [](PlacedProgram& p) { Poke(p, p.load.operationSection, 0, 2); }, true},
    {"NoOperationAndNoRoomForOne", [](PlacedProgram& p) {
       Poke(p, p.load.operationSection, 0, 0);
       p.load.operationSection.size = 4; }, true, false},
    {"OperationTypeUnknown", [](PlacedProgram& p) { Poke(p, p.load.operationSection, kOp, 4); }, true},
    {"BarIndexOutOfRange", [](PlacedProgram& p) {
       Poke(p, p.load.operationSection, kOp + 16 + 8 * 2, 8); }, true},
    {"TooManyBars", [](PlacedProgram& p) { Poke(p, p.load.operationSection, kOp + 12, 9); }, true},
    {"ProceduresBeyondTable", [](PlacedProgram& p) { Poke(p, p.load.procedureSection, 0, 129); }, true},
    {"ProcedureItemBeyondSection", [](PlacedProgram& p) {
       Poke(p, p.load.procedureSection, kListEntries + 4, 0x1000); }, true},
    {"EventMaskOffsetBeyondItem", [](PlacedProgram& p) {
       Poke(p, p.load.procedureSection, kItem + 16, 0x7FFF'FFF0); }, true},
    {"NoOperationSection", [](PlacedProgram& p) { p.load.operationSection.flags = 0; }, true},
    {"NoTdSection", [](PlacedProgram& p) { p.load.tdSection.size = 0; }, true},
    {"GenericFormat", [](PlacedProgram& p) { Poke(p, p.load.genericSection, 0, 2); }, false},
    {"GenericBuffersBeyondSection", [](PlacedProgram& p) {
       Poke(p, p.load.genericSection, 516, 3); }, false},
    {"GenericBufferCountAboveLimit", [](PlacedProgram& p) {
       Poke(p, p.load.genericSection, 516, 513); }, false},
    {"GenericBufferInvalid", [](PlacedProgram& p) { Poke(p, p.load.genericSection, 520, 0); }, false},
    {"KernelPropsBeyondTable", [](PlacedProgram& p) { Poke(p, p.load.kernelPropSection, 0, 7); }, false},
    {"KernelPropBeyondSection", [](PlacedProgram& p) {
       Poke(p, p.load.kernelPropSection, kListEntries + 12, 0x10000); }, false},
    {"TaskIdsOutOfOrder", [](PlacedProgram& p) {
       Poke(p, p.load.tdSection, p::kTdStride, hdr0::kTaskId.with(0u, 2)); }, false},
    {"NextPointerElsewhere", [](PlacedProgram& p) { Poke(p, p.load.tdSection, 20, 1024); }, false},
    {"BarBoundToNothing", [](PlacedProgram& p) {
       Poke(p, p.load.operationSection, kOp + 16 + 8 * 3 + 4, 77); }, false},
    {"BarBoundToTwoBuffers", [](PlacedProgram& p) {
       Poke(p, p.load.genericSection, 520 + 4, p::kKernel); }, false},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(ProgramP, Corrupted, testing::ValuesIn(kCorruptions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Verifier, SetupBoundsAllowWhatSetUpRepairs) {
  WriteWord(program_.load.tdSection, 20, 1024);  // A wrong next pointer: set-up rewrites it.
  EXPECT_TRUE(SetupBoundsHold());
  WriteWord(program_.load.operationSection, 0, 0);  // No operation: set-up makes it one.
  EXPECT_TRUE(SetupBoundsHold());
}

TEST_F(Verifier, AGenericSectionOfTheMostBuffersFitsExactly) {
  constexpr uint32_t kMost = 512;
  std::vector<std::byte> generic(sizeof(sCBryxCmdProgramGenericSection) + kMost * 40);
  sCBryxCmdProgramGenericSection header{};
  header.format = 1;
  header.totalBufferNbr = kMost;
  std::memcpy(generic.data(), &header, sizeof(header));
  for (uint32_t i = 0; i < kMost; ++i) {
    const sCBryxBufferDescriptor buffer{.flags = 1, .bufIdx = i, .type = 5};
    std::memcpy(generic.data() + sizeof(header) + 40 * i, &buffer, sizeof(buffer));
  }
  EXPECT_EQ(generic.size(), 21'000u);
  EXPECT_TRUE(CProgramVerifier::verifyGenericSection(generic));
  EXPECT_FALSE(CProgramVerifier::verifyGenericSection(std::span(generic).first(20'999)));
  header.totalBufferNbr = kMost + 1;
  std::memcpy(generic.data(), &header, sizeof(header));
  generic.resize(generic.size() + 40);
  EXPECT_FALSE(CProgramVerifier::verifyGenericSection(generic));
}

TEST_F(Verifier, ASecondTdMustBeAsLongAsItsPredecessorSays) {
  // P's TDs announce 16 words: a property length of 60 breaks the chain.
  WriteWord(program_.load.tdPropSection, kTdProp0 + 48 + 8, 60);
  EXPECT_FALSE(Verifies());
}

TEST_F(Verifier, NoOperationsPassTheChainAndBarChecks) {
  WriteWord(program_.load.operationSection, 0, 0);
  const ProgramSections sections = Sections();
  EXPECT_TRUE(CProgramVerifier::verifyOperationSection(sections.operation));
  EXPECT_TRUE(CProgramVerifier::verifyTDs(sections.tdProp, sections.td, sections.operation));
  EXPECT_TRUE(CProgramVerifier::verifyBAR(program_.load, sections));
}

TEST_F(Verifier, CallBuffersMustStandForAGenericBufferThatFits) {
  const auto call_verifies = [&](const sCBryxCmdProcedureCall& call) {
    return CProgramVerifier::verifyProcedure(program_.load, Sections().generic, call);
  };
  auto call = rig::ombrel::CallOfP(0, 0, 0x2000'0000, 0x2000'1000, 2, 1);
  EXPECT_TRUE(call_verifies(call));

  for (uint32_t count : {0u, 65u}) {
    auto wrong = call;
    wrong.nbfOfbuffers = count;
    EXPECT_FALSE(call_verifies(wrong)) << count << " buffers";
  }
  struct Case {
    const char* what;
    std::function<void(sCBryxBufferDescriptor&)> change;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"smaller than its generic buffer", [](auto& b) { b.size = p::kIoSize - 1; }},
           {"of size 0", [](auto& b) { b.size = 0; }},
           {"not valid", [](auto& b) { b.flags = 0; }},
           {"naming the TD section", [](auto& b) { b.bufIdx = p::kTd; }},
           {"naming the kernel", [](auto& b) { b.bufIdx = p::kKernel; }},
           {"naming no buffer", [](auto& b) { b.bufIdx = 9; }},
       }) {
    auto wrong = call;
    c.change(wrong.buffers[1]);
    EXPECT_FALSE(call_verifies(wrong)) << c.what;
  }
  call.buffers[1].size = p::kIoSize + 1;  // Larger than needed is fine.
  EXPECT_TRUE(call_verifies(call));
  WriteWord(program_.load.genericSection, 520 + 40 + 20, p::kIoSize + 2);
  EXPECT_FALSE(call_verifies(call));  // The generic buffer outgrew the call's.
}

}  // namespace
}  // namespace ombrel
