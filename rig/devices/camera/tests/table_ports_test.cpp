// The table ports against the register map's table 86 (three components of 33 entries behind
// 0x4CFF8) and table 30 (one component of 33 entries behind 0x10FF8).
#include "rig/devices/camera/table_ports.h"

#include <gtest/gtest.h>

namespace rig::camera {
namespace {

constexpr uint32_t kControl86 = 0x4CFF8, kData86 = kControl86 + 4;
constexpr uint32_t kControl30 = 0x10FF8, kData30 = kControl30 + 4;

TEST(TablePorts, AComponentTakesItsEntriesFromTheIndexOnAndWraps) {
  TablePorts tables;
  // Component 3 from entry 5, auto-increment.
  tables.Write(kControl86, 0x0301'0005);
  for (const uint32_t value : {11u, 12u, 13u}) tables.Write(kData86, value);
  EXPECT_EQ(tables.Read(kControl86), 0x0301'0008u);
  tables.Write(kControl86, 0x0301'0005);
  EXPECT_EQ(tables.Read(kData86), 11u);
  EXPECT_EQ(tables.Read(kData86), 12u);
  // The first component kept its zeros.
  tables.Write(kControl86, 0x0101'0005);
  EXPECT_EQ(tables.Read(kData86), 0u);
  // The last entry wraps to 0.
  tables.Write(kControl30, 0x1'0020);
  tables.Write(kData30, 7);
  EXPECT_EQ(tables.Read(kControl30), 0x1'0000u);
}

TEST(TablePorts, ComponentZeroWritesEveryComponentAndReadsTheFirst) {
  TablePorts tables;
  tables.Write(kControl86, 0x1'0001);
  tables.Write(kData86, 21);
  for (uint32_t component = 1; component <= 3; ++component) {
    tables.Write(kControl86, component << 24 | 1);
    EXPECT_EQ(tables.Read(kData86), 21u) << component;
  }
  // Without auto-increment the index stays.
  tables.Write(kControl86, 0x0200'0001);
  EXPECT_EQ(tables.Read(kData86), 21u);
  EXPECT_EQ(tables.Read(kControl86), 0x0200'0001u);
}

TEST(TablePorts, OtherRegistersAreNotPortsAndPowerLossClears) {
  TablePorts tables;
  EXPECT_FALSE(tables.Read(0x74100).has_value());
  EXPECT_FALSE(tables.IsPort(0x74100));
  EXPECT_TRUE(tables.IsPort(kControl30) && tables.IsPort(kData30));
  const uint64_t empty = tables.Hash();
  tables.Write(kControl30, 0x1'0000);
  tables.Write(kData30, 5);
  EXPECT_NE(tables.Hash(), empty);
  tables.Clear();
  EXPECT_EQ(tables.Hash(), empty);
  EXPECT_EQ(tables.Read(kControl30), 0u);
}

}  // namespace
}  // namespace rig::camera
