// The per-tile steps of the blur metric: one level of the integer Haar lifting transform, the edge
// map of its three detail bands, the noise estimate of a band, the noise-adaptive soft threshold,
// the edge maxima over small squares, and the classification of edges into sharp and blurred.
//
// Arrays are 16-bit signed samples, rows packed without gaps, sized by the arguments; scratch comes
// from the caller. Sample arithmetic is 16-bit and wraps, sums are 32-bit, right shifts of signed
// values are arithmetic. Samples arrive scaled by 16. Each takes the debug mask last: bit 0 prints
// what the step saw and gave.
//
// The element loops run eight lanes at a time and finish the rest one by one. Only the edge map
// shows it: its first whole groups of eight take the root as x times the vector unit's reciprocal
// root estimate refined by one Newton step (the same bits on both ports), which can be one below
// the exact truncated root; the rest take the exact root.
#pragma once

#include <cstddef>
#include <cstdint>

namespace q6isp::BlurM {

/// One transform level of a width x height image into bands of (width/2) x (height/2). `a` is the
/// summed low band (not averaged), `h` its vertical difference, `v` and `d` the same of the
/// horizontal detail. Each scratch array holds height x width/2 samples.
void hlwt2(const int16_t* img, int width, int height, int16_t* a, int16_t* h, int16_t* v,
           int16_t* d, int16_t* lowScratch, int16_t* highScratch, uint8_t log);

/// emap = truncated sqrt(h² + v² + d²) over width x height positions.
void calcEmap(const int16_t* h, const int16_t* v, const int16_t* d, int width, int height,
              int16_t* emap, uint8_t log);

/// The mean absolute deviation of x about `mean` and the Gaussian sigma it suggests (x 1.25).
void calcNoiseMAD_Mean(const int16_t* x, int width, int height, const int16_t* mean, int16_t* mad,
                       int16_t* sigma, int16_t* scratch, uint8_t log);

/// Soft threshold at median + (sigma >> noiseFactor), stored through `threshold`.
void calcNoiseFilter(const int16_t* x, int width, int height, const int16_t* median,
                     const int16_t* noiseFactor, int16_t* threshold, const int16_t* sigma,
                     int16_t* out, uint8_t log);

/// Maxima over whole window x window squares; squares that would cross an edge are left out.
/// `scratch` holds one square.
void calcEmax(const int16_t* x, int width, int height, const int* window, int16_t* out,
              int outStride, int16_t* scratch, uint8_t log);

/// The share of sharp edges (`blurConf`) and of blurred ones among the gradual (`blurExtent`), from
/// the maxima of the two levels and an edge threshold in luma units.
void detectBlur(const int16_t* emax1, const int16_t* emax2, int width, int height,
                const float* threshold, float* blurConf, float* blurExtent, uint8_t log);

/// The root that the edge map takes for a sum of squares in a lane of a whole group of eight.
int16_t EstimatedRoot(int32_t sumOfSquares);

}  // namespace q6isp::BlurM
