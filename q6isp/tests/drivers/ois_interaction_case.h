// The stabiliser-interaction case that the ROHM driver's step and its scenario share. Synthetic.
#pragma once

#include <cstdint>

namespace rohm_test {

/// One stabiliser-interaction record: field 0 unread, fields 1-5 the position terms (x, x^2, y,
/// x*y, y^2), fields 6 and 7 the drive terms.
using InteractionRecord = int16_t[8];

/// The two records (wide, tele), with the stabiliser's position and drive. Every position term
/// moves between them, some by an odd amount so that a half is cut off, and the drive terms
/// differ, so that taking them from the tele record shows.
struct OisInteractionCase {
  InteractionRecord wide = {99, 300, -200, -301, 150, 77, 1000, -2000};
  InteractionRecord tele = {-99, -301, 600, 400, -150, 78, 5000, 5000};
  float x = 1.5F;
  float y = -2.25F;
  int16_t b1 = 100;
  int16_t b2 = -50;
};
inline constexpr OisInteractionCase kOisInteraction{};

}  // namespace rohm_test
