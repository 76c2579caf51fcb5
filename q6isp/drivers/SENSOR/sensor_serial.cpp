// Base-34 module serials: see sensor_serial.h.
#include "q6isp/drivers/SENSOR/sensor_serial.h"

#include "q6isp/common/misc/SysUtil.h"

namespace sensor_kit {

int SerialSymbolIndex(char symbol) {
  for (uint32_t i = 0; i < kSerialRadix; ++i) {
    if (kSerialAlphabet[i] == symbol) return static_cast<int>(i);
  }
  return -1;
}

bool WriteBase34(uint32_t value, unsigned digits, char* out) {
  for (unsigned i = digits; i > 1; --i) {
    out[i - 1] = kSerialAlphabet[value % kSerialRadix];
    value /= kSerialRadix;
  }
  if (digits == 0) return true;
  if (value >= kSerialRadix) {
    out[0] = '?';
    return false;
  }
  out[0] = kSerialAlphabet[value];
  return true;
}

bool SerialCheckSymbol(const char* text, size_t count, char* check) {
  uint32_t sum = 0;
  uint32_t weight = 3;
  for (size_t i = count; i > 0; --i) {
    const int index = SerialSymbolIndex(text[i - 1]);
    if (index < 0) return false;
    sum += weight * static_cast<uint32_t>(index);
    weight = weight == 3 ? 1 : 3;
  }
  const uint32_t s = sum % kSerialRadix;
  *check = s == 0 ? '0' : kSerialAlphabet[kSerialRadix - s];
  return true;
}

uint32_t SerialFromModuleBytes(const uint8_t* bytes, char (&text)[kSerialTextBytes]) {
  return Base34SNString(bytes, text, static_cast<int32_t>(sizeof text)) ? 0 : 1;
}

}  // namespace sensor_kit
