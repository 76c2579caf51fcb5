// The degraded mode's building blocks: the IIR filter, the delayed moving sum and the spread
// window of decimated means. Each keeps error flags of its own.
#include <algorithm>
#include <cmath>

#include "q6isp/drivers/LensCtrlDrv/Ois/DegradedOISMode.h"

uint32_t DegradedOISModeIIRFilter::setParams(const DegradedOISModeIIRFilterConfigParams* c) {
  if ((c->order != 1 && c->order != 2) || !(std::fabs(c->a0) >= 1e-12f)) {
    errorFlags |= kErrorConfig;
    return kErrorConfig;
  }
  config = *c;
  const float divisor = std::fabs(c->a0 - 1) < 1e-12f ? 1.0f : c->a0;
  b0 = c->b0 / divisor;
  b1 = c->b1 / divisor;
  b2 = c->b2 / divisor;
  a0 = c->a0 / divisor;
  a1 = c->a1 / divisor;
  a2 = c->a2 / divisor;
  ready = 1;
  return 0;
}

float DegradedOISModeIIRFilter::update(float sample) {
  if (ready == 0) {
    errorFlags |= kErrorNotReady;
    return output;
  }
  float y = 0;
  if (config.order == 1) {
    y = b0 * sample + b1 * x[1] - a1 * this->y[1];
  } else {
    y = b0 * sample + b1 * x[1] + b2 * x[2] - a1 * this->y[1] - a2 * this->y[2];
  }
  x[2] = x[1];
  x[1] = sample;
  x[0] = sample;
  this->y[2] = this->y[1];
  this->y[1] = y;
  this->y[0] = y;
  output = y;
  return y;
}

void DegradedOISModeIIRFilter::push(float sample) {
  if (ready == 0) {
    errorFlags |= kErrorNotReady;
    return;
  }
  x[2] = x[1];
  x[1] = sample;
  x[0] = sample;
}

void DegradedOISModeIIRFilter::clear() {
  std::fill(std::begin(x), std::end(x), 0.0f);
  std::fill(std::begin(y), std::end(y), 0.0f);
  output = 0;
  errorFlags = 0;
}

uint32_t DegradedOISModeBuffer::setParams(uint32_t n, uint32_t l) {
  windowLength = n;
  lag = l;
  capacity = n + l;
  if (!(l < n) || !(n + l < kSlots)) {
    ready = 0;
    errorFlags |= kErrorLength;
    return kErrorLength;
  }
  ready = 1;
  return 0;
}

/// Before the buffer is full the sum takes each sample L exchanges late; once full it also drops
/// the sample that leaves, so it holds the N samples ending L samples ago.
void DegradedOISModeBuffer::exchange(float sample) {
  if (ready == 0) {
    errorFlags |= kErrorNotReady;
    return;
  }
  const float old = samples[writeIndex];
  samples[writeIndex] = sample;
  if (full == 0) {
    if (exchanges >= lag) total += samples[readIndex];
    ++count;
  } else {
    total += samples[readIndex] - old;
    count = capacity;
  }
  ++exchanges;
  if (++writeIndex == capacity) {
    writeIndex = 0;
    full = 1;
  }
  readIndex = (writeIndex + capacity - lag) % capacity;
}

void DegradedOISModeBuffer::clear() {
  std::fill(std::begin(samples), std::end(samples), 0.0f);
  writeIndex = readIndex = exchanges = count = 0;
  total = 0;
  full = 0;
  errorFlags = 0;
}

uint32_t DegradedOISModeSpread::setParams(uint32_t m) {
  length = m;
  // A window of no means would divide by zero; it is refused like one too long.
  if (m == 0 || !(m < kSlots + 1)) {
    ready = 0;
    errorFlags |= kErrorLength;
    return kErrorLength;
  }
  ready = 1;
  return 0;
}

uint32_t DegradedOISModeSpread::push(float mean) {
  if (ready == 0) {
    errorFlags |= kErrorNotReady;
    return kErrorNotReady;
  }
  means[writeIndex] = mean;
  writeIndex = (writeIndex + 1) % length;
  ++pushes;
  held = std::min(held + 1, length);
  full = held == length ? 1 : 0;
  return 0;
}

void DegradedOISModeSpread::clear() {
  std::fill(std::begin(means), std::end(means), 0.0f);
  writeIndex = pushes = held = 0;
  full = 0;
  errorFlags = 0;
}

float DegradedOISModeSpread::spread() const {
  if (held == 0) return 0;
  const auto [smallest, largest] = std::minmax_element(means, means + held);
  return *largest - *smallest;
}
