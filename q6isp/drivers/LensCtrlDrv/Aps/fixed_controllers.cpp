// The six position controllers of fixed coefficients. The four-state members' matrices are given;
// the state and input matrices of the seven-, six- and eight-state members are tuning constants of
// the board (q6isp/wire/board174_synthetic_data.h), realised for the output rows C and D below.
#include <algorithm>
#include <iterator>

#include "q6isp/drivers/LensCtrlDrv/Aps/CApsController.h"
#include "q6isp/wire/board174_synthetic_data.h"

namespace {

namespace data = q6isp::board174::aps_controllers;

/// The coefficients from row-major A (n × n) and B (n × 2).
template <int N>
constexpr aps::sLoopCoefficients<N> Loop(const float (&a)[N * N], const float (&b)[N * 2],
                                         const float (&c)[N], float d0, float d1) {
  aps::sLoopCoefficients<N> k{};
  for (int i = 0; i < N; ++i) {
    for (int j = 0; j < N; ++j) k.a[i][j] = a[i * N + j];
    k.b[i][0] = b[i * 2];
    k.b[i][1] = b[i * 2 + 1];
    k.c[i] = c[i];
  }
  k.d[0] = d0;
  k.d[1] = d1;
  return k;
}

constexpr float kV01C[7] = {0.901631892f, -0.000684590021f, -1.0f,          0.0f,
                            3.74604058f,  35.7018585f,      -0.00205378002f};
constexpr float kV03C[6] = {-0.00561660016f, -0.0040356f,  -0.80801028f,
                            3.76980257f,     -4.43601894f, 23.7692261f};
constexpr float kV04C[4] = {-2.37474823f, -0.00838624965f, -1.62827075f, 634.464661f};
constexpr float kHighFreqC[4] = {-2.14365172f, -0.00677875988f, -1.68515694f, 810.848999f};
constexpr float k75HzC[8] = {-0.0317817517f, -0.00428562006f, -0.947880447f, 194.813599f,
                             0.353567898f,   0.0881709978f,   0.0878623724f, -0.385416836f};
constexpr float k85HzC[8] = {0.296866298f, -0.00296496996f, -0.882150054f, 150.916901f,
                             0.375776082f, 0.387978256f,    0.0494275317f, -0.557800949f};

// Resonance model (states 1, 2) with the observer on the measured position (B's second column),
// the previous command (row 3 = C), the integral of Ts·(target − position) (state 4).
constexpr float kV04A[16] = {0.733344197f, 0.000949910027f, 0.107977264f, 0.0f,     -188.95549f,
                             0.865164757f, 210.94191f,      0.0f,         kV04C[0], kV04C[1],
                             kV04C[2],     kV04C[3],        0.0f,         0.0f,     0.0f,
                             1.0f};
constexpr float kV04B[8] = {0.0f, 0.158678561f, 0.0f, -21.986433f, 0.0f, 0.0f, 0.001f, -0.001f};
constexpr float kHighFreqA[16] = {0.513699651f,  0.00093803f,   0.137789428f,  0.0f,
                                  -233.235519f,  0.832152247f,  267.554657f,   0.0f,
                                  kHighFreqC[0], kHighFreqC[1], kHighFreqC[2], kHighFreqC[3],
                                  0.0f,          0.0f,          0.0f,          1.0f};
constexpr float kHighFreqB[8] = {0.0f, 0.348510951f, 0.0f,   -34.3191452f,
                                 0.0f, 0.0f,         0.001f, -0.001f};

constexpr auto kV01 = Loop<7>(data::kV01A, data::kV01B, kV01C, 0.02996833f, 0.0f);
constexpr auto kV03 = Loop<6>(data::kV03A, data::kV03B, kV03C, 0.9369721f, -0.19015381f);
constexpr auto kV04 = Loop<4>(kV04A, kV04B, kV04C, 0.0f, 0.0f);
constexpr auto kHighFreq = Loop<4>(kHighFreqA, kHighFreqB, kHighFreqC, 0.0f, 0.0f);
constexpr auto k75Hz = Loop<8>(data::k75HzA, data::k75HzB, k75HzC, 0.0f, 0.0f);
constexpr auto k85Hz = Loop<8>(data::k85HzA, data::k85HzB, k85HzC, 0.0f, 0.0f);

/// The 85 Hz member's states after `init(1)`.
constexpr float k85HzInitial[8] = {0.999960423f, -0.0115219178f, 0.999958754f, 0.00923933461f,
                                   0.712852597f, 0.35679993f,    0.651310384f, 0.444037259f};

}  // namespace

CApsControllerPositionStabilizationv01::CApsControllerPositionStabilizationv01() {
  loop_.Take(kV01);
}
const char* CApsControllerPositionStabilizationv01::getName() const { return "ApsControllerNV"; }

CApsControllerPositionStabilizationv03::CApsControllerPositionStabilizationv03() {
  loop_.Take(kV03);
}
const char* CApsControllerPositionStabilizationv03::getName() const { return "ApsControllerUT"; }

CApsControllerPositionStabilizationv04::CApsControllerPositionStabilizationv04() {
  loop_.Take(kV04);
}
const char* CApsControllerPositionStabilizationv04::getName() const { return "ApsControllerUTv04"; }

CApsControllerPositionStabilizationHighFreq::CApsControllerPositionStabilizationHighFreq() {
  loop_.Take(kHighFreq);
}
const char* CApsControllerPositionStabilizationHighFreq::getName() const {
  return "APS_NV_HighFreq";
}

CApsControllerPositionStabilization75HzNotch145_160::
    CApsControllerPositionStabilization75HzNotch145_160() {
  loop_.Take(k75Hz);
}
const char* CApsControllerPositionStabilization75HzNotch145_160::getName() const {
  return "75hz notch 145 160";
}

CApsControllerPositionStabilization85HzNotch150_190::
    CApsControllerPositionStabilization85HzNotch150_190() {
  loop_.Take(k85Hz);
  std::copy(std::begin(k85HzInitial), std::end(k85HzInitial), initial_);
}
float CApsControllerPositionStabilization85HzNotch150_190::run(float target, float position) {
  return loop_.Step(target, position) - offset_;
}
const char* CApsControllerPositionStabilization85HzNotch150_190::getName() const {
  return "85hz notch 150 190";
}
void CApsControllerPositionStabilization85HzNotch150_190::reset() {
  loop_.ClearStates();
  offset_ = 0.0f;
}
void CApsControllerPositionStabilization85HzNotch150_190::init(float value) {
  float* x = loop_.states();
  for (int i = 0; i < 8; ++i) x[i] = value * initial_[i];
  offset_ = loop_.Output();
}
