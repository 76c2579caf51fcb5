// Forward transforms of real samples, in two fixed sizes.
//
// The result is packed and doubled. Of n samples with transform X, out[0] = 2 X[0] and
// out[1] = 2 X[n/2], both real; out[2k] and out[2k + 1] are the real and imaginary part of 2 X[k].
// `out` must not overlap `in`.
#pragma once

#include <span>

namespace dsp {

void fft_real_256(std::span<const float, 256> in, std::span<float, 256> out);
void fft_real_512(std::span<const float, 512> in, std::span<float, 512> out);

}  // namespace dsp
