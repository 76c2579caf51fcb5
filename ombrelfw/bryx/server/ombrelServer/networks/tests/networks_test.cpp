// The built-in networks against the figures the camera and the program manager hold them to: the
// published sizes, counts and versions, the checks every program must pass, and the buffers that
// the camera's calls expect.
#include <cstring>
#include <map>
#include <vector>

#include "gtest/gtest.h"
#include "ombrelfw/bryx/ombrelEngine/program/CProgramVerifier.h"
#include "ombrelfw/bryx/server/ombrelServer/networks/BuiltinNetworks.h"

namespace ombrel::networks {
namespace {

using namespace wire;

struct Published {
  uint32_t id;
  const char* name;
  const char* shortName;
  uint32_t version, kernel, td, tds, buffers, operations, procedures;
};

// clang-format off
constexpr Published kPublished[] = {
    {0,  "OMBREL_NET_X412_FD2D",           "x412_fd",          0x020D0000,  517136,  32692,  64,  3,  1,  1},
    {2,  "OMBREL_NET_X412_AD",             "x412_ad",          0x020A0000,  689936,  17844,  35,  3,  1,  1},
    {3,  "OMBREL_NET_X412_LO",             "x412_lo",          0x010A0000, 1175568,  10676,  21,  3,  1,  1},
    {8,  "OMBREL_NET_X412_OD",             "x412_od",          0x01020000, 1265696,   9652,  19,  3,  1,  1},
    {9,  "OMBREL_NET_DERVO2_SSD",          "dervo2_ssd",       0x01080700, 2565056,  91060, 178,  3,  1,  1},
    {13, "OMBREL_NET_DERVO2_SAL",          "dervo2_sal",       0x01040000,  439744,  27060,  53,  3,  1,  1},
    {10, "OMBREL_NET_DERVO2_TRK_EXEMPLAR", "dervo2_trk_ex",    0x01030700,  573440, 263604, 400, 21, 10, 10},
    {11, "OMBREL_NET_DERVO2_TRK_XCORR",    "dervo2_trk_xcorr", 0x01030700,  575488, 158132, 147, 31, 10, 10},
    {12, "OMBREL_NET_DERVO2_ATTR",         "dervo2_attr",      0x01010703,  679744, 317260, 440, 21, 10, 10},
};
// clang-format on

template <typename T>
T Read(std::span<const std::byte> bytes, size_t offset) {
  T value{};
  std::memcpy(&value, bytes.data() + offset, sizeof value);
  return value;
}

/// A network laid out as the server loads it: each section at an address of its own.
class Placed {
 public:
  explicit Placed(const BuiltinNetwork& network) {
    uint32_t next = 0x1000;
    const auto place = [&](sCBryxBufferDescriptor& d, std::span<const std::byte> bytes,
                           uint32_t index) {
      d = {.flags = sCBryxBufferDescriptor::kValid,
           .bufIdx = index,
           .type = 4,
           .buffer = next,
           .size = static_cast<uint32_t>(bytes.size())};
      copies_[next].assign(bytes.begin(), bytes.end());
      next += (bytes.size() + 0xFFFF) & ~0xFFFFu;
    };
    place(load.genericSection, network.generic, 1002);
    place(load.kernelSection, network.kernel, 1);
    place(load.tdSection, network.td, 0);
    place(load.operationSection, network.operation, 1003);
    place(load.procedureSection, network.procedure, 1004);
    place(load.tdPropSection, network.tdProp, 1005);
    load.kernelSection.type = 3;
  }

  ProgramSections Sections() {
    return ResolveSections(
        load, [this](const sCBryxBufferDescriptor& d) -> std::optional<std::span<std::byte>> {
          const auto found = copies_.find(d.buffer);
          if (found == copies_.end()) return std::nullopt;
          return std::span(found->second).first(d.size);
        });
  }

  sCBryxCmdProgramLoad load{};

 private:
  std::map<uint32_t, std::vector<std::byte>> copies_;
};

sCBryxBufferDescriptor Generic(const BuiltinNetwork& network, uint32_t j) {
  return Read<sCBryxBufferDescriptor>(
      network.generic, sizeof(sCBryxCmdProgramGenericSection) + j * sizeof(sCBryxBufferDescriptor));
}

TEST(BuiltinNetworks, CarryThePublishedFigures) {
  const auto networks = BuiltinNetworks();
  ASSERT_EQ(networks.size(), std::size(kPublished));
  size_t data = 0;
  for (size_t i = 0; i < networks.size(); ++i) {
    const BuiltinNetwork& n = networks[i];
    const Published& p = kPublished[i];
    SCOPED_TRACE(p.name);
    EXPECT_EQ(n.id, p.id);
    EXPECT_STREQ(n.name, p.name);
    EXPECT_STREQ(n.shortName, p.shortName);
    EXPECT_EQ(n.version, p.version);
    EXPECT_EQ(n.kernel.size(), p.kernel);
    EXPECT_EQ(n.td.size(), p.td);
    if (p.operations == 1) EXPECT_EQ(n.td.size(), (p.tds - 1) * 512 + 436);
    EXPECT_EQ(Read<uint32_t>(n.tdProp, 0), p.tds);
    EXPECT_EQ(Read<uint32_t>(n.operation, 0), p.operations);
    EXPECT_EQ(Read<uint32_t>(n.procedure, 0), p.procedures);
    EXPECT_EQ(Read<sCBryxCmdProgramGenericSection>(n.generic, 0).totalBufferNbr, p.buffers);
    data += n.kernel.size() + n.td.size();
  }
  EXPECT_NEAR(data / 1e6, 9.41, 0.01);
}

TEST(BuiltinNetworks, PassEveryProgramCheck) {
  for (const BuiltinNetwork& network : BuiltinNetworks()) {
    SCOPED_TRACE(network.name);
    Placed placed(network);
    const ProgramSections sections = placed.Sections();
    EXPECT_TRUE(CProgramVerifier::verifySetupBounds(placed.load, sections));
    EXPECT_TRUE(CProgramVerifier::verifyProgram(placed.load, sections));
  }
}

/// The buffers of each procedure as the server describes them to the camera, by kind.
TEST(BuiltinNetworks, GiveTheCameraItsBuffers) {
  struct Need {
    uint32_t id, perProcedure;
    uint32_t leastOutput;
  };
  const std::map<uint32_t, Need> needs = {
      {9, {9, 2, 2150784}}, {13, {13, 2, 7168}}, {12, {12, 2, 104704}},
      {10, {10, 2, 0}},     {11, {11, 3, 0}},
  };
  for (const BuiltinNetwork& network : BuiltinNetworks()) {
    SCOPED_TRACE(network.name);
    const auto need = needs.find(network.id);
    const uint32_t per = need != needs.end() ? need->second.perProcedure : 2;
    const uint32_t procedures = Read<uint32_t>(network.procedure, 0);
    EXPECT_EQ(Generic(network, 0).type, 2u);  // scratch, shared by every procedure
    for (uint32_t d = 0; d < procedures; ++d) {
      for (uint32_t k = 1; k <= per; ++k) {
        const sCBryxBufferDescriptor buffer = Generic(network, per * d + k);
        EXPECT_EQ(buffer.type, k == per ? 1u : 0u);
        EXPECT_TRUE(buffer.valid());
        if (k == per && need != needs.end()) EXPECT_GE(buffer.size, need->second.leastOutput);
      }
    }
  }
}

}  // namespace
}  // namespace ombrel::networks
