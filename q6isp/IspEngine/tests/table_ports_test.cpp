// Which table a register offset reaches: each table's control register and the data port behind
// it, and no table for the registers around them, checked against the register map's table list.
#include <cstdint>
#include <set>

#include <gtest/gtest.h>

#include "q6isp/IspEngine/reg_config_layout.h"

namespace {

namespace wire = q6isp::wire;
using reg_config::Port;

TEST(TablePorts, EveryControlRegisterAndDataPortNamesItsTable) {
  for (uint32_t t = 0; t < wire::kTableCount; ++t) {
    const uint32_t control = reg_config::Table(t).control;
    const auto asControl = reg_config::TablePortOf(control);
    ASSERT_TRUE(asControl.has_value()) << "table " << t;
    EXPECT_EQ(asControl->table, t);
    EXPECT_EQ(asControl->port, Port::kControl);
    const auto asData = reg_config::TablePortOf(control + 4);
    ASSERT_TRUE(asData.has_value()) << "table " << t;
    EXPECT_EQ(asData->table, t);
    EXPECT_EQ(asData->port, Port::kData);
  }
}

TEST(TablePorts, OtherRegistersNameNoTable) {
  std::set<uint32_t> ports;
  for (uint32_t t = 0; t < wire::kTableCount; ++t) {
    ports.insert(reg_config::Table(t).control);
    ports.insert(reg_config::Table(t).control + 4);
  }
  std::set<uint32_t> others = {0, 2, wire::kDmaArea, wire::kTopRegister, 0xFFFF'FFFC};
  for (const uint32_t port : ports) {
    for (const uint32_t near : {port - 4, port + 2, port + 8}) others.insert(near);
  }
  for (const uint32_t offset : others) {
    if (ports.contains(offset)) continue;
    EXPECT_FALSE(reg_config::TablePortOf(offset).has_value()) << std::hex << offset;
  }
}

}  // namespace
