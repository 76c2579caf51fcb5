// Debug files as the host sees them: the back channel's self-test, which asks for each reference
// file, reads it into shared memory and writes it back under "ref<pass>/" for a hundred passes; and
// the save switch's dumps of a loaded program's sections and of a call with its buffers.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "ombrelfw/bryx/controller/target/tests/ombrel_scenario.h"

namespace {

using namespace ombrel_scenario;
using namespace std::chrono_literals;

struct Reference {
  const char* name;
  size_t size;
};
constexpr Reference kReferences[] = {{"operationbuf.bin", 320},
                                     {"actionbuf.bin", 832},
                                     {"iobuf0.bin", 256000},
                                     {"iobuf1.bin", 1433600},
                                     {"iobuf2.bin", 200704}};

class DebugFiles : public ProgramCalls {
 protected:
  void PlaceReferences() {
    std::mt19937 random(9);
    for (const Reference& reference : kReferences) {
      std::vector<std::byte>& file = ombrel.back_channel().files()[reference.name];
      file.resize(reference.size);
      for (std::byte& byte : file) byte = std::byte(random());
    }
  }

  size_t Copies() {
    size_t copies = 0;
    auto& files = ombrel.back_channel().files();
    for (int pass = 0; pass < 100; ++pass) {
      for (const Reference& reference : kReferences) {
        const auto copy = files.find("ref" + std::to_string(pass) + "/" + reference.name);
        copies += copy != files.end() && copy->second == files[reference.name];
      }
    }
    return copies;
  }
};

TEST_F(DebugFiles, TheSelfTestWritesBackEveryFileOfEveryPass) {
  PlaceReferences();
  const sCBryxCmdWord check{.header = Header(CBRYX_CMD_SET_BRYX_RPC_CHECK_CMD), .value = 3};
  EXPECT_EQ(Command(check).header.status, Status::kDone);
  board.RunUntil([&] { return ombrel.back_channel().files().count("ref99/iobuf2.bin") != 0; }, 60s,
                 "the self-test's last file");
  EXPECT_EQ(Copies(), 500u);
}

TEST_F(DebugFiles, TheSaveSwitchDumpsEachSectionOfALoadAndEachBufferOfACall) {
  ASSERT_EQ(Property(0x10A3, 1), Status::kDone);
  const uint32_t base = image.memory().Allocate(64 * 1024);
  PlacedProgram placed = rig::ombrel::Place(ProgramP(), base);
  image.memory().WriteBytes(base, placed.bytes);
  const sCBryxCmdProgramLoad loaded = Command(placed.load);
  ASSERT_EQ(loaded.header.status, Status::kDone);

  auto& files = ombrel.back_channel().files();
  const auto bytes = [](std::span<const std::byte> span) {
    return std::vector<std::byte>(span.begin(), span.end());
  };
  EXPECT_EQ(files["./program/program.bin"], bytes(Bytes(placed.load)));
  const std::pair<const char*, const sCBryxBufferDescriptor&> sections[] = {
      {"./program/generic.bin", placed.load.genericSection},
      {"./program/kernel.bin", placed.load.kernelSection},
      {"./program/td.bin", placed.load.tdSection},
      {"./program/operation.bin", placed.load.operationSection},
      {"./program/procedure.bin", placed.load.procedureSection},
      {"./program/kernelProp.bin", placed.load.kernelPropSection},
      {"./program/tdProp.bin", placed.load.tdPropSection}};
  for (const auto& [name, descriptor] : sections) {
    ASSERT_NE(descriptor.size, 0u) << name;
    EXPECT_EQ(files[name], bytes(placed.Section(descriptor))) << name;
  }
  // P has neither of the last two sections, so nothing is written for them.
  EXPECT_EQ(files.count("./program/opDbg.bin"), 0u);
  EXPECT_EQ(files.count("./program/procProp.bin"), 0u);

  // The output is cleared before the call and dumped after it, with the input and the record.
  const uint32_t process = CreateProcess(loaded.mode);
  const Buffers buffers = Place(0x5A);
  image.memory().WriteBytes(buffers.output, std::vector<std::byte>(p::kIoSize, std::byte{0xEE}));
  const sCBryxCmdProcedureCall call =
      CallOfP(loaded.mode, process, buffers.input, buffers.output, 2, 0x77);
  ASSERT_EQ(Call(call), Status::kDone);
  AwaitEvents(2);
  ASSERT_TRUE(OutputIsRight(buffers));
  const std::vector<std::byte>& record = files["./program/cmdprocedurecall.bin"];
  ASSERT_GE(record.size(), ProcedureCallSize(2));
  EXPECT_TRUE(
      std::equal(record.begin(), record.begin() + ProcedureCallSize(2), Bytes(call).begin()));
  EXPECT_EQ(files["./program/iobuf2-0.bin"],
            bytes(image.memory().Bytes(buffers.input, p::kIoSize)));
  EXPECT_EQ(files["./program/iobuf3-1.bin"],
            bytes(image.memory().Bytes(buffers.output, p::kIoSize)));
}

}  // namespace
