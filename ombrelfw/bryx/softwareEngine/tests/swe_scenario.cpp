// The software engine on the board: its workers reduce tensors of each element type along either
// axis, more jobs than its pool holds all complete, and a job that breaks a rule is reported as
// refused. The answers are held against a plain argmax written here.
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "ombrelfw/bryx/softwareEngine/tests/swe_probe_data.h"
#include "rig/devices/ombrel/engine.h"
#include "rig/hosts/marlo/marlo_board.h"
#include "rig/testing/scenario.h"

namespace {

using namespace std::chrono_literals;
using testing::HasSubstr;
namespace data = ombrel::swe_probe;

constexpr uint64_t kPmuBase = 0xD000'0000;

/// The index of the first largest element that is a number; 0 when none is.
template <typename T>
uint32_t Argmax(const std::vector<T>& line) {
  std::optional<size_t> best;
  for (size_t i = 0; i < line.size(); ++i) {
    if (std::isnan(static_cast<double>(line[i]))) continue;
    if (!best || line[i] > line[*best]) best = i;
  }
  return static_cast<uint32_t>(best.value_or(0));
}

std::string Joined(const std::vector<uint32_t>& values, const char* format = " %u") {
  std::string text;
  char item[32];
  for (const uint32_t value : values) {
    std::snprintf(item, sizeof item, format, value);
    text += item;
  }
  return text;
}

class SoftwareEngine : public rig::Scenario {
 protected:
  std::string Run() {
    image.Boot();
    image.host().AwaitLog(data::kDone, 5s);
    return image.host().log().text();
  }

  rig::MarloBoard image{board, vrn::wire::kNeuralEngineBoard, "ombrel_swe_probe"};
  rig::ombrel::Engine engine{board, image.host_interface(), kPmuBase};
};

TEST_F(SoftwareEngine, WorkersReduceEachTypeAlongEitherAxis) {
  const std::string log = Run();
  std::vector<uint32_t> axis0, axis1;
  for (uint32_t r = 0; r < data::kRows; ++r) {
    std::vector<int8_t> row(data::kSigned.begin() + r * data::kColumns,
                            data::kSigned.begin() + (r + 1) * data::kColumns);
    axis0.push_back(Argmax(row));
  }
  for (uint32_t c = 0; c < data::kColumns; ++c) {
    std::vector<int8_t> column;
    for (uint32_t r = 0; r < data::kRows; ++r)
      column.push_back(data::kSigned[r * data::kColumns + c]);
    axis1.push_back(Argmax(column));
  }
  EXPECT_THAT(log, HasSubstr("signed axis 0:" + Joined(axis0) + "\n"));
  EXPECT_THAT(log, HasSubstr("signed axis 1:" + Joined(axis1) + "\n"));

  std::vector<uint32_t> floats;
  for (uint32_t l = 0; l < data::kFloatLines; ++l) {
    floats.push_back(
        Argmax(std::vector<float>(data::kFloats.begin() + l * data::kFloatLength,
                                  data::kFloats.begin() + (l + 1) * data::kFloatLength)));
  }
  EXPECT_THAT(log, HasSubstr("float axis 1:" + Joined(floats, " %u.0") + "\n"));
}

TEST_F(SoftwareEngine, MoreJobsThanThePoolHoldsAllCompleteAndARefusalIsReported) {
  const std::string log = Run();
  std::vector<uint32_t> columns;
  for (uint32_t c = 0; c < data::kColumnJobs; ++c) {
    std::vector<uint8_t> column;
    for (uint32_t r = 0; r < data::kColumnLength; ++r) column.push_back(data::ByteAt(c, r));
    columns.push_back(Argmax(column));
  }
  EXPECT_THAT(log, HasSubstr("columns:" + Joined(columns) + "\n"));
  const uint32_t jobs = 4 + data::kColumnJobs;
  EXPECT_THAT(log, HasSubstr("completed " + std::to_string(jobs) +
                             " refused 1 wrong arguments 0 jobs in use 0\n"));
  EXPECT_THAT(log, HasSubstr("refused: Invalid axes"));
  // Every reduction but the refused one is timed whole and by its walk; each line by its scan.
  const uint32_t reductions = jobs - 1;
  const uint32_t lines = data::kRows + data::kColumns + data::kFloatLines + data::kColumnJobs;
  EXPECT_THAT(log, HasSubstr("profile amaxStart stops " + std::to_string(reductions) + "\n"));
  EXPECT_THAT(log, HasSubstr("profile amaxOutloop stops " + std::to_string(reductions) + "\n"));
  EXPECT_THAT(log, HasSubstr("profile amaxInnerloop stops " + std::to_string(lines) + "\n"));
}

}  // namespace
