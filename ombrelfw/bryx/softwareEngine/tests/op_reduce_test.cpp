// The argmax reduction against lines worked out by hand, over each element type, and a 4 x 3
// input reduced along each of its axes.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "gtest/gtest.h"
#include "ombrelfw/bryx/softwareEngine/ops/OpReduce.h"

namespace {

using swe::OpReduce;
using swe::ReduceParams;
using swe::ReduceRequest;

/// A dense tensor of `dims`, dimension 0 fastest, over `data`.
template <typename T>
CBryxTensor Dense(std::vector<T>& data, CBryxTensor::ElementType type, std::vector<uint32_t> dims) {
  // Value-initialised, so the dims and strides past the rank stay zero.
  CBryxTensor tensor{};
  tensor.data = data.data();
  tensor.type = type;
  tensor.rank = static_cast<uint16_t>(dims.size());
  // Strides count bytes, not elements. Each is the one before times that dimension's size, so
  // bytes of {4, 3} get strides 1 and 4, and 32-bit elements of {1, 3} get 4 and 4.
  uint32_t stride = sizeof(T);
  for (size_t d = 0; d < dims.size(); ++d) {
    tensor.dims[d] = dims[d];
    tensor.strides[d] = stride;
    stride *= dims[d];
  }
  return tensor;
}

/// The argmax of one line along axis 0.
template <typename In, typename Out>
Out ArgmaxOfLine(std::vector<In> line, CBryxTensor::ElementType in, CBryxTensor::ElementType out) {
  // 99 is no valid index in these short lines, so a kernel that answers 0 without writing is still
  // caught.
  std::vector<Out> result(1, Out{99});
  const ReduceParams params{.numAxes = 1, .axis = 0};
  const ReduceRequest request{
      .params = &params,
      .numTensors = 2,
      .tensors = {Dense(line, in, {static_cast<uint32_t>(line.size())}), Dense(result, out, {1})}};
  EXPECT_EQ(OpReduce::Compute(request), 0);
  return result[0];
}

TEST(Argmax, FindsTheFirstLargestElementOfEachType) {
  using T = CBryxTensor;
  // All-negative lines have a maximum too.
  EXPECT_EQ((ArgmaxOfLine<int8_t, uint32_t>({-5, -3, -9}, T::kInt8, T::kUInt32)), 1u);
  // Holds both ends of the signed range and a tie, which index 1 wins over index 2.
  EXPECT_EQ((ArgmaxOfLine<int8_t, uint32_t>({-128, 127, 127}, T::kInt8, T::kUInt32)), 1u);
  EXPECT_EQ((ArgmaxOfLine<uint8_t, uint32_t>({3, 7, 7, 1}, T::kUInt8, T::kUInt32)), 1u);
  // Zero is the lowest value of the type, so a search that starts from zero and wants something
  // larger must still answer a valid index.
  EXPECT_EQ((ArgmaxOfLine<uint8_t, uint32_t>({0, 0, 0}, T::kUInt8, T::kUInt32)), 0u);
  // Read as signed, 0xFFFF'FFFF would be -1 and the 2 at index 2 would win.
  EXPECT_EQ((ArgmaxOfLine<uint32_t, uint32_t>({1, 0xFFFF'FFFF, 2}, T::kUInt32, T::kUInt32)), 1u);
  // Float input takes a float output, so the index itself is written as 1.0f.
  EXPECT_EQ((ArgmaxOfLine<float, float>({-1.0f, -0.5f}, T::kFloat32, T::kFloat32)), 1.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The NaN stands between two equal maxima. It must neither win nor make the search forget 2.5 at
  // index 1, or the answer would become 2 or 3.
  EXPECT_EQ((ArgmaxOfLine<float, float>({0.0f, 2.5f, nan, 2.5f}, T::kFloat32, T::kFloat32)), 1.0f);
  // NaN never wins, not even as the first element.
  EXPECT_EQ((ArgmaxOfLine<float, float>({nan, -7.0f, -2.0f}, T::kFloat32, T::kFloat32)), 2.0f);
  // With no number in the line the answer falls back to index 0.
  EXPECT_EQ((ArgmaxOfLine<float, float>({nan, nan}, T::kFloat32, T::kFloat32)), 0.0f);
}

TEST(Argmax, ReducesA4x3InputAlongEitherAxis) {
  // Element (x, y) at x + 4 y: columns are lines of axis 1, rows of axis 0.
  std::vector<uint8_t> input = {9, 1, 2, 3,  //
                                4, 8, 6, 7,  //
                                5, 0, 7, 9};
  // `out_dims` must have two entries. The reduced axis stays in the output with size 1, so both
  // tensors have rank 2.
  const auto reduce = [&](uint32_t axis, std::vector<uint32_t> out_dims) {
    std::vector<uint32_t> result(out_dims[0] * out_dims[1], 99);
    const ReduceParams params{.numAxes = 1, .axis = axis};
    const ReduceRequest request{.params = &params,
                                .numTensors = 2,
                                .tensors = {Dense(input, CBryxTensor::kUInt8, {4, 3}),
                                            Dense(result, CBryxTensor::kUInt32, out_dims)}};
    EXPECT_EQ(OpReduce::Compute(request), 0);
    return result;
  };
  // Row {9, 1, 2, 3} peaks at 0, {4, 8, 6, 7} at 1 and {5, 0, 7, 9} at 3.
  EXPECT_EQ(reduce(0, {1, 3}), (std::vector<uint32_t>{0, 1, 3}));
  // Column {9, 4, 5} peaks at 0, {1, 8, 0} at 1, {2, 6, 7} at 2 and {3, 7, 9} at 2. Lines here are
  // walked with a stride of 4 bytes.
  EXPECT_EQ(reduce(1, {4, 1}), (std::vector<uint32_t>{0, 1, 2, 2}));
}

TEST(Argmax, RefusesRequestsThatBreakItsRules) {
  std::vector<uint32_t> input(4), output(1);
  const ReduceParams one{.numAxes = 1, .axis = 0}, two{.numAxes = 2, .axis = 0},
      beyond{.numAxes = 1, .axis = 1};
  const CBryxTensor in = Dense(input, CBryxTensor::kUInt32, {4});
  const CBryxTensor out = Dense(output, CBryxTensor::kUInt32, {1});
  CBryxTensor mistyped = out;
  mistyped.type = CBryxTensor::kFloat32;
  CBryxTensor odd_stride = in;
  // Two bytes is not a whole number of 4-byte elements.
  odd_stride.strides[0] = 2;
  // One element like `out`, but of rank 2 where the input has rank 1.
  CBryxTensor flat = Dense(output, CBryxTensor::kUInt32, {1, 1});
  // Each entry departs from an acceptable request in a single point, so a refusal can be put down
  // to that rule.
  const ReduceRequest refused[] = {
      {.params = &one, .numTensors = 1, .tensors = {in, out}},
      {.params = &two, .numTensors = 2, .tensors = {in, out}},
      {.params = &beyond, .numTensors = 2, .tensors = {in, out}},
      {.params = &one, .numTensors = 2, .tensors = {in, flat}},
      {.params = &one, .numTensors = 2, .tensors = {in, mistyped}},
      {.params = &one, .numTensors = 2, .tensors = {odd_stride, out}},
  };
  for (const ReduceRequest& request : refused) {
    // Set again for each request: finding 99 afterwards shows that the refusal came before any
    // write to the output.
    output[0] = 99;
    const char* rule = nullptr;
    EXPECT_EQ(OpReduce::Compute(request, &rule), -1);
    EXPECT_NE(rule, nullptr);
    EXPECT_EQ(output[0], 99u);
  }
}

}  // namespace
