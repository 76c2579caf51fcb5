// Design routines of the controllers' filter sections, run when a controller is configured or its
// plant model changes. They turn a mechanical resonance G(s) = ω0² / (s² + 2ζω0·s + ω0²)
// (f0 in Hz, quality factor Q = 1/(2ζ) or ζ itself, sample period Ts in seconds) into discrete
// poles and zeros of unit gain at z = 1, invert such a set into filter coefficients, discretise the
// resonance as a two-state model and convert between continuous and discrete poles. They compute
// in double precision and store single precision; each writes through its last argument only.
#pragma once

#include "q6isp/drivers/LensCtrlDrv/Aps/control_filters.h"

/// Matched pole/zero model of the resonance: zeros −1 and 0.
void GetPlantRoots(float f0, float q, float ts, sBiquadPoles* out);
/// Zero-order-hold model of the resonance: its exact hold zero and 0.
void GetPlantRootsZOH(float f0, float q, float ts, sBiquadPoles* out);
/// Matched model of the resonance closed by the actuator's inner velocity loop
/// 1.325·g·s / (s + c), c from the loop filter's coefficient k.
void GetPlantRootsWithInnerLoop(float f0, float q, float k, float g, float ts, sBicubePoles* out);
/// Coefficients of the inverse of a pole/zero model.
void GetInvQuadFilterCoeffs(sBiquadPoles poles, sBiquadCoeff* out);
void GetInvCubicFilterCoeffs(sBicubePoles poles, sBicubeCoeff* out);
/// Exact zero-order-hold discretisation of the resonance (ζ itself, not Q).
void C2dReso2ndOrderModel(float f0, float zeta, float ts, sStateSpace2nd* out);
/// Tustin image of K·τs/(τs + 1).
void GetAntidampingLeadFilterCoeffs(float gain, float tau, float ts, sLeadCoeff* out);
/// Tustin image of K/(τs + 1) with τ = 1/(2π·fc).
void GetFirstOrderLPFTustinFilterCoeffs(float fc, float gain, float ts, sLpf1TustinCoeff* out);
/// Moves a lead section designed for period `from` to period `to`, keeping its magnitude at 1 Hz.
void GetInvILLeadFilterCoeffs(float k, float a, float from, float to, sLeadCoeff* out);
/// s = ln(z)/Ts, the angle folded into (−π/2, π/2).
void GetAnalogFromDiscreteComplex(CComplex z, float ts, CComplex* s);
/// Frequency in Hz and quality factor of a continuous pole.
void GetFandQFromContinuousPole(CComplex pole, float* f, float* q);
/// Normalises num/den (three coefficients each) by den[0], or by den[1] for a transfer function
/// one order lower; with both zero the output is left as it was.
void CopyBiquadCoeffsFromTFNumDen(float* num, float* den, sBiquadCoeff* out);
