// The lambda rows, register words and matrix choices of the micro-processors' parameters, held
// against the values that the tables' rules give by hand.
#include <gmock/gmock.h>

#include "cendro2/hevc/hevc_fw_tables.h"
#include "cendro2/hevc/hevc_lrme_words.h"

namespace cendro {
namespace {

TEST(HevcFwTables, LambdaStepClampsTheQp) {
  EXPECT_EQ(LambdaStep(0), 1u);
  EXPECT_EQ(LambdaStep(12), 1u);
  EXPECT_EQ(LambdaStep(16), 2u);
  EXPECT_EQ(LambdaStep(26), 5u);  // 2^(14/6) = 5.04
  EXPECT_EQ(LambdaStep(49), 72u);
  EXPECT_EQ(LambdaStep(51), 91u);
  EXPECT_EQ(LambdaStep(63), 91u);
}

TEST(HevcFwTables, ModeDecisionRows) {
  struct Case {
    uint32_t row, qp, lambda, root;
  };
  for (const Case c :
       {Case{0, 0, 9, 12}, Case{0, 12, 9, 12}, Case{0, 13, 11, 13}, Case{0, 24, 145, 48},
        Case{0, 36, 2334, 193}, Case{0, 51, 74711, 1093}, Case{0, 63, 1048575, 4373},
        Case{1, 12, 10, 12}, Case{2, 12, 11, 13}, Case{7, 12, 11, 13}}) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " qp " << c.qp);
    EXPECT_EQ(ModeLambda(c.row, c.qp), c.lambda);
    EXPECT_EQ(ModeLambdaRoot(c.row, c.qp), c.root);
  }
  // The cap: QP 63 in every row, QP 62 in rows 1 and 2 only.
  EXPECT_LT(ModeLambda(0, 62), 1048575u);
  EXPECT_EQ(ModeLambda(1, 62), 1048575u);
  EXPECT_EQ(ModeLambda(2, 62), 1048575u);
  EXPECT_LT(ModeLambda(2, 61), 1048575u);
}

TEST(HevcFwTables, ReconstructionRows) {
  EXPECT_EQ(ReconstructionLambda(true, 0), 16u);
  EXPECT_EQ(ReconstructionLambda(true, 17), 16u);
  EXPECT_EQ(ReconstructionLambda(true, 18), 32u);
  EXPECT_EQ(ReconstructionLambda(true, 36), 192u);
  EXPECT_EQ(ReconstructionLambda(true, 63), 4368u);
  EXPECT_EQ(ReconstructionLambda(false, 17), 16u);
  EXPECT_EQ(ReconstructionLambda(false, 36), 208u);
  EXPECT_EQ(ReconstructionLambda(false, 63), 4704u);
}

TEST(HevcFwTables, RegisterWords) {
  EXPECT_EQ(MatrixWord(16), 0x10000010u);
  EXPECT_EQ(MatrixWord(1), 1u);  // 65536 leaves nothing in 14 bits.
  EXPECT_EQ(MatrixWord(255), 255u | 257u << 16);
  EXPECT_EQ(PairWord(684), 684u | 684u << 16);
  EXPECT_EQ(PairWord(0x1FFF), 0x7FFu | 0x7FFu << 16);
}

TEST(HevcFwTables, MatricesOfEachMode) {
  for (const uint32_t mode : {3u, 4u, 5u, 7u, 10u}) EXPECT_FALSE(MatricesForMode(mode));
  const auto flat = MatricesForMode(0);
  ASSERT_TRUE(flat);
  EXPECT_EQ(flat->decision[3][63], 16);
  const auto defaults = MatricesForMode(1);
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->decision[0][15], 16);   // 4x4 stays flat.
  EXPECT_EQ(defaults->decision[2][63], 115);  // The standard's intra 8x8, last entry.
  EXPECT_EQ(defaults->decision[3][63], 91);
  EXPECT_EQ(defaults->reconstruction8x8[1][63], 115);
  EXPECT_EQ(defaults->reconstruction8x8[2][63], 91);
  const auto ramps = MatricesForMode(2);
  ASSERT_TRUE(ramps);
  EXPECT_EQ(ramps->decision[0][15], 48);
  EXPECT_EQ(ramps->decision[1][15], 32);
  EXPECT_EQ(ramps->reconstruction4x4[1][15], 144);
  EXPECT_EQ(ramps->reconstruction4x4[3][3], 72);
  const auto steep = MatricesForMode(8);
  ASSERT_TRUE(steep);
  EXPECT_EQ(steep->decision[0][15], 109);
  EXPECT_EQ(steep->reconstruction8x8[2][62], 255);
  // The inter matrices come from the further parameter sets' lists.
  EXPECT_EQ(steep->decision[1][15], 60);
  EXPECT_EQ(steep->reconstruction8x8[3][63], 114);
  const auto lists = MatricesForMode(9);
  ASSERT_TRUE(lists);
  EXPECT_EQ(lists->decision[0][15], 84);
  EXPECT_EQ(lists->reconstruction8x8[0][63], 149);
}

TEST(HevcFwTables, DefaultMatricesAreSymmetric) {
  const auto defaults = MatricesForMode(1);
  ASSERT_TRUE(defaults);
  for (const uint8_t* m : {defaults->decision[2], defaults->decision[3]})
    for (unsigned y = 0; y < 8; ++y)
      for (unsigned x = 0; x < 8; ++x) EXPECT_EQ(m[y * 8 + x], m[x * 8 + y]);
}

}  // namespace
}  // namespace cendro
