// What a generator of the board's synthetic data writes with: named constant arrays and records
// of exact literals, in the one header the tool produces. Each generator registers itself once,
// in its own source file, and writes into a namespace of its name; the tool runs them in the
// order of their names, so the file does not depend on the link order.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace synthetic {

class DataWriter {
 public:
  /// A comment block (lines of `text` split at '\n').
  void Comment(const std::string& text);
  /// `inline constexpr <type> name[N] = {...};`, preceded by `comment` when not empty.
  void Floats(const std::string& name, std::span<const float> values,
              const std::string& comment = "");
  void Doubles(const std::string& name, std::span<const double> values,
               const std::string& comment = "");
  void Int32s(const std::string& name, std::span<const int32_t> values,
              const std::string& comment = "");
  void Uint32s(const std::string& name, std::span<const uint32_t> values,
               const std::string& comment = "");
  void Int16s(const std::string& name, std::span<const int16_t> values,
              const std::string& comment = "");
  void Uint16s(const std::string& name, std::span<const uint16_t> values,
               const std::string& comment = "");
  void Bytes(const std::string& name, std::span<const uint8_t> values,
             const std::string& comment = "");
  /// Text written as it stands (a record's initialiser, say), followed by a new line.
  void Raw(const std::string& text);

  /// Exact literals: a float that reads back to the same bits, a double likewise.
  static std::string Float(float value);
  static std::string Double(double value);

  const std::string& text() const { return text_; }

 private:
  void Array(const std::string& type, const std::string& name,
             const std::vector<std::string>& literals, const std::string& comment);

  std::string text_;
};

/// Stops the tool with a message naming the generator's broken rule.
[[noreturn]] void Fail(const char* format, ...);
void Require(bool holds, const char* what);

using Generator = void (*)(DataWriter&);

/// One per generator, at namespace scope of its file: `name` is the namespace it writes into,
/// `purpose` the comment above it.
struct Registration {
  Registration(const char* name, const char* purpose, Generator generator);
};

}  // namespace synthetic
