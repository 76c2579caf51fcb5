// What the proximity scenarios say to the "prox" endpoint, whichever bus the board hangs the
// sensor on: feature reports, the state reports that scans produce, and a hand that nears and
// leaves.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "rig/hosts/aop/aop_board.h"
#include "rig/testing/scenario.h"
#include "zizov/wire/opcodes.h"
#include "zizov/wire/proximity.h"
#include "zizov/wire/proximity_reports.h"
#include "zizov/wire/status.h"

namespace rig {

class ProximityEndpoint {
 public:
  static constexpr std::string_view kName = "prox";
  static constexpr uint32_t kKey = 0x1000001E;  // The service's index: row 30.

  ProximityEndpoint(Board& board, AopBoard& aop) : board_(board), aop_(aop) {}

  AopHost::Reply Read(uint8_t id) {
    const std::byte in[] = {std::byte{id}};
    return aop_.hub().Call(kName, kKey, spu::opcode::kGetReport, in);
  }
  uint32_t Write(std::vector<uint8_t> bytes) {
    return aop_.hub()
        .Call(kName, kKey, spu::opcode::kSetReport, std::as_bytes(std::span(bytes)))
        .status;
  }
  /// The state reports that arrive within `span`.
  std::vector<spu::proximity::StateReport> States(Duration span) {
    board_.RunFor(span);
    std::vector<spu::proximity::StateReport> states;
    for (const AopHost::Report& r : aop_.hub().TakeReports(kName)) {
      if (r.type != 196 || r.payload.empty() ||
          r.payload[0] != std::byte{spu::proximity::event::kState})
        continue;
      if (auto state = base::Load<spu::proximity::StateReport>(r.payload)) states.push_back(*state);
    }
    return states;
  }
  /// In the host's mode 3: nothing is reported while nothing is there, a hand at 30 mm is
  /// reported near at its distance, and its leaving clears the state.
  void ExpectTargetNearsAndLeaves() {
    ASSERT_EQ(Write({spu::proximity::report::kMode, 3}), spu::kOk);
    EXPECT_TRUE(States(std::chrono::seconds(1)).empty());
    aop_.proximity().set_target(30, 3000);
    const auto near = States(std::chrono::milliseconds(200));
    ASSERT_FALSE(near.empty());
    EXPECT_EQ(near.back().state.get(), 1);
    EXPECT_NEAR(near.back().distance.get(), 30, 2);
    aop_.proximity().set_target(std::nullopt);
    const auto gone = States(std::chrono::milliseconds(500));
    ASSERT_FALSE(gone.empty());
    EXPECT_EQ(gone.back().state.get(), 0);
    EXPECT_EQ(gone.back().distance.get(), 300);
  }

 private:
  Board& board_;
  AopBoard& aop_;
};

}  // namespace rig
