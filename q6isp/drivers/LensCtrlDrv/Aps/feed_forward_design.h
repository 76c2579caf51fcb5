// The feed-forward and disturbance-observer pieces that the model-based controllers share: the
// reference model's filter from its pole/zero record, the observer's low-pass record, and the
// low-pass times the inverse plant as one third-order section.
#pragma once

#include "q6isp/drivers/LensCtrlDrv/Aps/control_filters.h"

namespace aps {

/// b0 = 0, b1 = gain, b2 = −gain·Re(zero 1), a1 = Re(pole 1 + pole 2), a2 = −Re(pole 1·pole 2):
/// the model with one sample of delay.
void SetReferenceFilter(const sBiquadPoles& poles, sBiquadFilter* filter);

/// {gain k, zeros −1 and 0, poles a and 0}.
sBiquadPoles LowPassPoles(float k, float a);

/// (lpf.gain/plant.gain)·(z − lpf zero 1)(z − plant pole 1)(z − plant pole 2) /
/// ((z − lpf pole 1)(z − lpf pole 2)(z − plant zero 1)) into the section's coefficients; its
/// states are kept.
void updateCombinedPlantLPF(const sBiquadPoles& plant, const sBiquadPoles& lpf,
                            sBicubeFilter* filter);

/// The same for a third-order plant (resonance and inner loop): its zero 2 and zero 3 replaced by
/// the low-pass's poles, gain plant.gain / lpf.gain.
void updateCombinedPlantLPF(const sBicubePoles& plant, const sBiquadPoles& lpf,
                            sBicubeFilter* filter);

/// Shifts `value` into a delay line whose newest entry is first.
template <int N>
void Shift(float (&line)[N], float value) {
  for (int i = N - 1; i > 0; --i) line[i] = line[i - 1];
  line[0] = value;
}

}  // namespace aps
