// Module serial numbers: 17 symbols of a 34-symbol alphabet (no I, no O) whose last symbol is a
// check over the others, weighted 3, 1, 3, 1 ... from the symbol before it back to the first.
// A value that needs a leading digit of 34 or more has no symbol: it is written "?" and the
// serial counts as failed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace sensor_kit {

inline constexpr char kSerialAlphabet[] = "0123456789ABCDEFGHJKLMNPQRSTUVWXYZ";
inline constexpr uint32_t kSerialRadix = 34;
/// The text field of the module information: 17 symbols and the terminating zero.
inline constexpr size_t kSerialTextBytes = 18;
inline constexpr size_t kSerialSymbols = 17;
/// Module bytes of one serial: 4 + 3 + 4, big-endian groups of 6, 5 and 6 symbols.
inline constexpr size_t kSerialModuleBytes = 11;

/// The alphabet index of `symbol`, or -1 for a character outside it.
int SerialSymbolIndex(char symbol);

/// Writes `digits` base-34 symbols of `value`, most significant first. When the leading digit is
/// 34 or more it is written "?" and the answer is false.
bool WriteBase34(uint32_t value, unsigned digits, char* out);

/// The check symbol of the `count` symbols of `text`: s = the weighted sum mod 34; the symbol
/// 34 - s, or "0" for s = 0. False (and `*check` untouched) when a symbol is outside the alphabet.
bool SerialCheckSymbol(const char* text, size_t count, char* check);

/// The serial text of 11 module bytes, nul-terminated. 0 when every symbol is one of the
/// alphabet and the last one is the check of the 16 before it; 1 otherwise. The text is kept
/// as built either way.
uint32_t SerialFromModuleBytes(const uint8_t* bytes, char (&text)[kSerialTextBytes]);

}  // namespace sensor_kit
