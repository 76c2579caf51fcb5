// What a seed does to a board: the order of events that fall on one time, and latencies within a
// quarter of their nominal value, each the same for one seed on every run.
#include "rig/board/board.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "rig/board/tests/coarse_core.h"
#include "rig/board/timer.h"

namespace rig {
namespace {

using testing::ElementsAre;

constexpr int kEvents = 8;

/// The order in which eight events scheduled for one time fire, under `seed`, with one event
/// before them and one after.
std::vector<int> OrderOfOneTime(uint64_t seed) {
  Board board(Options{.seed = seed});
  std::vector<int> fired;
  board.At(2ms, [&] { fired.push_back(100); });
  for (int event = 0; event < kEvents; ++event)
    board.At(1ms, [&, event] { fired.push_back(event); });
  board.At(500us, [&] { fired.push_back(-1); });
  board.RunFor(3ms);
  return fired;
}

TEST(BoardEvents, EventsOfOneTimeFireInAnOrderThatOnlyTheSeedDecides) {
  std::set<std::vector<int>> orders;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    const std::vector<int> order = OrderOfOneTime(seed);
    EXPECT_EQ(order, OrderOfOneTime(seed)) << "seed " << seed;
    ASSERT_EQ(order.size(), kEvents + 2u);
    // Time still comes first: the earlier event before the eight, the later one after.
    EXPECT_EQ(order.front(), -1);
    EXPECT_EQ(order.back(), 100);
    std::vector<int> same_time(order.begin() + 1, order.end() - 1);
    orders.insert(same_time);
    std::ranges::sort(same_time);
    EXPECT_THAT(same_time, ElementsAre(0, 1, 2, 3, 4, 5, 6, 7)) << "each fires once";
  }
  EXPECT_GT(orders.size(), 15u) << "seeds should try different orders";
}

// The count that the models' bench reads: one an event scheduled, whatever its seeded rank, a
// cancelled one too.
TEST(BoardEvents, EveryScheduledEventCountsOnceWhateverTheSeed) {
  for (uint64_t seed = 1; seed <= 5; ++seed) {
    Board board(Options{.seed = seed});
    EXPECT_EQ(board.EventsMade(), 0u);
    board.At(1ms, [] {});
    board.Cancel(board.At(1ms, [] {}));
    board.After(2ms, [] {});
    EXPECT_EQ(board.EventsMade(), 3u) << "seed " << seed;
    board.RunFor(3ms);
    EXPECT_EQ(board.EventsMade(), 3u) << "firing schedules nothing";
  }
}

TEST(BoardEvents, ATimerMovedOrStoppedFiresOnlyWhereItWasLastPut) {
  Board board;
  std::vector<Time> fired;
  Timer moved(board, [&] { fired.push_back(board.now()); });
  Timer stopped(board, [&] { fired.push_back(-board.now()); });
  moved.Start(1ms);
  stopped.Start(1ms);
  moved.Start(2ms);
  stopped.Stop();
  board.RunFor(5ms);
  EXPECT_THAT(fired, ElementsAre(2ms));
}

TEST(BoardEvents, AnEventThatACoresAccessRanPastKnowsItsOwnTime) {
  Board board;
  CoarseCore core(board);
  std::vector<std::pair<Time, Time>> fired;  // now() and EventTime() as each event fires
  board.At(1030ns, [&] { fired.emplace_back(board.now(), board.EventTime()); });
  board.At(2000ns, [&] { fired.emplace_back(board.now(), board.EventTime()); });
  board.RunFor(3us);
  EXPECT_THAT(fired, ElementsAre(std::pair{1100ns, 1030ns}, std::pair{2000ns, 2000ns}));
  EXPECT_EQ(board.EventTime(), board.now());
}

TEST(BoardJitter, StaysWithinAQuarterOfTheNominalAndRepeatsForOneSeed) {
  constexpr Duration kNominal = 400us;
  Board board(Options{.seed = 7});
  Board again(Options{.seed = 7});
  Duration lowest = kNominal, highest = kNominal;
  for (int draw = 0; draw < 2000; ++draw) {
    const Duration latency = board.Jitter(kNominal);
    ASSERT_EQ(latency, again.Jitter(kNominal));
    lowest = std::min(lowest, latency);
    highest = std::max(highest, latency);
  }
  EXPECT_GE(lowest, 300us);
  EXPECT_LE(highest, 500us);
  // Two thousand draws reach close to both ends.
  EXPECT_LT(lowest, 302us);
  EXPECT_GT(highest, 498us);
  EXPECT_NE(Board(Options{.seed = 8}).Jitter(kNominal), Board(Options{.seed = 7}).Jitter(kNominal));
}

TEST(BoardLog, AFileNamedInTheOptionsGetsTheLogWhenTheBoardGoes) {
  const std::filesystem::path path =
      std::filesystem::path(testing::TempDir()) / "rig_board_test_log.txt";
  std::filesystem::remove(path);
  for (const char* const text : {"first board", "second board"}) {
    Board board(Options{.log_path = path});
    board.RunFor(1500us);
    board.Log("host", text);
    EXPECT_FALSE(std::filesystem::exists(path) && std::string(text) == "first board");
  }
  std::ifstream file(path);
  const std::string log(std::istreambuf_iterator<char>(file), {});
  EXPECT_EQ(log, "[   0.001500] host: first board\n[   0.001500] host: second board\n");
}

}  // namespace
}  // namespace rig
