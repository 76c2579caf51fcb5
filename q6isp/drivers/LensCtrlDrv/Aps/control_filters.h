// The filter sections that the focus and stabiliser controllers run once a control sample, and the
// pole/zero records their design routines produce. Each section is a record of coefficients then
// delay states; the feedback coefficients are stored with the sign that is added, so a
// denominator 1 + d1·z⁻¹ + d2·z⁻² is held as a1 = −d1, a2 = −d2. The steps are single precision,
// branch-free and shift their states in place.
#pragma once

#include <cstddef>

#include "q6isp/drivers/LensCtrlDrv/Aps/CComplex.h"

struct sBiquadCoeff {
  float b0, b1, b2, a1, a2;
};
static_assert(sizeof(sBiquadCoeff) == 20);

/// y = b0·x + b1·x1 + b2·x2 + a1·y1 + a2·y2.
struct sBiquadFilter {
  float b0, b1, b2, a1, a2;
  float x1, x2, y1, y2;
};
static_assert(sizeof(sBiquadFilter) == 36 && offsetof(sBiquadFilter, x1) == 20);

struct sBicubeCoeff {
  float b0, b1, b2, b3, a1, a2, a3;
};
static_assert(sizeof(sBicubeCoeff) == 28);

/// y = b0·x + b1·x1 + b2·x2 + b3·x3 + a1·y1 + a2·y2 + a3·y3.
struct sBicubeFilter {
  float b0, b1, b2, b3, a1, a2, a3;
  float x1, x2, x3, y1, y2, y3;
};
static_assert(sizeof(sBicubeFilter) == 52 && offsetof(sBicubeFilter, x1) == 28);

struct sLeadCoeff {
  float k, a;
};
static_assert(sizeof(sLeadCoeff) == 8);

/// y = k·(x − x1) + a·y1: a first-order lead (washout) section.
struct sLeadFilter {
  float k, a;
  float x1, y1;
};
static_assert(sizeof(sLeadFilter) == 16 && offsetof(sLeadFilter, x1) == 8);

struct sLpf1TustinCoeff {
  float k, a;
};
static_assert(sizeof(sLpf1TustinCoeff) == 8);

/// y = k·(x1 + x) + a·y1: a first-order Tustin low-pass.
struct sLpf1Tustin {
  float k, a;
  float x1, y1;
};
static_assert(sizeof(sLpf1Tustin) == 16 && offsetof(sLpf1Tustin, x1) == 8);

/// H(z) = gain · Π(z − zero) / Π(z − pole).
struct sBiquadPoles {
  double gain;
  CComplex zero[2];
  CComplex pole[2];
};
static_assert(sizeof(sBiquadPoles) == 72 && offsetof(sBiquadPoles, zero) == 8 &&
              offsetof(sBiquadPoles, pole) == 40);

struct sBicubePoles {
  double gain;
  CComplex zero[3];
  CComplex pole[3];
};
static_assert(sizeof(sBicubePoles) == 104 && offsetof(sBicubePoles, zero) == 8 &&
              offsetof(sBicubePoles, pole) == 56);

/// x[n+1] = A·x[n] + B·u[n] of a two-state plant whose states are position and velocity.
struct sStateSpace2nd {
  float A11, A12, A21, A22, B1, B2;
};
static_assert(sizeof(sStateSpace2nd) == 24 && offsetof(sStateSpace2nd, B1) == 16);

float CalculateBiquadFilter(float x, sBiquadFilter* filter);
float CalculateBicubeFilter(float x, sBicubeFilter* filter);
float CalculateLeadFilter(float x, sLeadFilter* filter);
float CalculateLpf1Tustin(float x, sLpf1Tustin* filter);
/// The resets clear the delay states and keep the coefficients.
void ResetBiquadFilter(sBiquadFilter* filter);
void ResetBicubeFilter(sBicubeFilter* filter);
void ResetLeadFilter(sLeadFilter* filter);
/// The disturbance observer's low-pass.
void ResetDOBLPFFilter(sLpf1Tustin* filter);
