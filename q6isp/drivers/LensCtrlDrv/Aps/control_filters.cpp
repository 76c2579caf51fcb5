// The filter sections' steps, summed left to right, and their resets.
#include "q6isp/drivers/LensCtrlDrv/Aps/control_filters.h"

float CalculateBiquadFilter(float x, sBiquadFilter* f) {
  const float y = f->b0 * x + f->b1 * f->x1 + f->b2 * f->x2 + f->a1 * f->y1 + f->a2 * f->y2;
  f->x2 = f->x1;
  f->x1 = x;
  f->y2 = f->y1;
  f->y1 = y;
  return y;
}

float CalculateBicubeFilter(float x, sBicubeFilter* f) {
  const float y = f->b0 * x + f->b1 * f->x1 + f->b2 * f->x2 + f->b3 * f->x3 + f->a1 * f->y1 +
                  f->a2 * f->y2 + f->a3 * f->y3;
  f->x3 = f->x2;
  f->x2 = f->x1;
  f->x1 = x;
  f->y3 = f->y2;
  f->y2 = f->y1;
  f->y1 = y;
  return y;
}

float CalculateLeadFilter(float x, sLeadFilter* f) {
  const float y = f->k * (x - f->x1) + f->a * f->y1;
  f->x1 = x;
  f->y1 = y;
  return y;
}

float CalculateLpf1Tustin(float x, sLpf1Tustin* f) {
  const float y = f->k * (f->x1 + x) + f->a * f->y1;
  f->x1 = x;
  f->y1 = y;
  return y;
}

void ResetBiquadFilter(sBiquadFilter* f) {
  f->x1 = f->x2 = 0.0f;
  f->y1 = f->y2 = 0.0f;
}

void ResetBicubeFilter(sBicubeFilter* f) {
  f->x1 = f->x2 = f->x3 = 0.0f;
  f->y1 = f->y2 = f->y3 = 0.0f;
}

void ResetLeadFilter(sLeadFilter* f) { f->x1 = f->y1 = 0.0f; }

void ResetDOBLPFFilter(sLpf1Tustin* f) { f->x1 = f->y1 = 0.0f; }
