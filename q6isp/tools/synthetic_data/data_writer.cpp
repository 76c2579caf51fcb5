// Literal formatting and the registry of generators.
#include "q6isp/tools/synthetic_data/data_writer.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "q6isp/tools/synthetic_data/registry.h"

namespace synthetic {

// Turns arrays of numbers into C++ source text, gathered in the writer's one string in the order
// of the calls. The typed writers format each element as a literal and hand the list to Array,
// which adds the comment and the declaration. Registration objects fill a separate process-wide
// list of generators while static objects are being constructed. A broken rule ends in Fail, which
// prints to stderr and exits with status 1, so no caller has to handle an error return.
void Fail(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::fputs("synthetic_data_generator: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
  std::exit(1);
}

void Require(bool holds, const char* what) {
  if (!holds) Fail("%s", what);
}

namespace {

/// A decimal form with a point or an exponent, so that a suffix makes it a floating literal.
std::string WithPoint(const char* digits) {
  std::string text = digits;
  // "1" becomes "1.0", since "1f" is not a valid literal; "1e+10" already has its exponent and
  // stays as it is.
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

template <typename T>
std::vector<std::string> Literals(std::span<const T> values) {
  std::vector<std::string> literals;
  literals.reserve(values.size());
  // to_string promotes the narrow types to int, so a uint8_t of 65 is written as 65 and not as the
  // character A.
  for (const T value : values) literals.push_back(std::to_string(value));
  return literals;
}

}  // namespace

std::string DataWriter::Float(float value) {
  // Infinity and NaN have no literal form, and WithPoint would turn "inf" into "inf.0".
  Require(std::isfinite(value), "a float to write is not finite");
  char digits[32];
  // Nine significant digits identify any float: 0.1f is written as 0.100000001f.
  std::snprintf(digits, sizeof digits, "%.9g", static_cast<double>(value));
  Require(std::strtof(digits, nullptr) == value, "a float does not read back");
  return WithPoint(digits) + "f";
}

std::string DataWriter::Double(double value) {
  Require(std::isfinite(value), "a double to write is not finite");
  char digits[40];
  // Seventeen significant digits are enough for any finite double to read back exactly.
  std::snprintf(digits, sizeof digits, "%.17g", value);
  return WithPoint(digits);
}

void DataWriter::Comment(const std::string& text) {
  size_t start = 0;
  // The exit is the break below: "A\n\nB" gives three lines, the middle a bare "//", and a final
  // '\n' adds one more bare line.
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? end : end - start);
    text_ += line.empty() ? "//\n" : "// " + line + "\n";
    if (end == std::string::npos) break;
    start = end + 1;
  }
}

void DataWriter::Array(const std::string& type, const std::string& name,
                       const std::vector<std::string>& literals, const std::string& comment) {
  // Comment would write a bare "//" for an empty text, hence the test.
  if (!comment.empty()) Comment(comment);
  // The array's size is taken from the literal count, so the two cannot disagree.
  text_ +=
      "inline constexpr " + type + " " + name + "[" + std::to_string(literals.size()) + "] = {";
  for (size_t i = 0; i < literals.size(); ++i) text_ += (i ? ", " : "") + literals[i];
  text_ += "};\n";
}

void DataWriter::Floats(const std::string& name, std::span<const float> values,
                        const std::string& comment) {
  std::vector<std::string> literals;
  for (const float value : values) literals.push_back(Float(value));
  Array("float", name, literals, comment);
}

void DataWriter::Doubles(const std::string& name, std::span<const double> values,
                         const std::string& comment) {
  std::vector<std::string> literals;
  for (const double value : values) literals.push_back(Double(value));
  Array("double", name, literals, comment);
}

void DataWriter::Int32s(const std::string& name, std::span<const int32_t> values,
                        const std::string& comment) {
  Array("int32_t", name, Literals(values), comment);
}

void DataWriter::Uint32s(const std::string& name, std::span<const uint32_t> values,
                         const std::string& comment) {
  Array("uint32_t", name, Literals(values), comment);
}

void DataWriter::Int16s(const std::string& name, std::span<const int16_t> values,
                        const std::string& comment) {
  Array("int16_t", name, Literals(values), comment);
}

void DataWriter::Uint16s(const std::string& name, std::span<const uint16_t> values,
                         const std::string& comment) {
  Array("uint16_t", name, Literals(values), comment);
}

void DataWriter::Bytes(const std::string& name, std::span<const uint8_t> values,
                       const std::string& comment) {
  Array("uint8_t", name, Literals(values), comment);
}

void DataWriter::Raw(const std::string& text) { text_ += text + "\n"; }

Registration::Registration(const char* name, const char* purpose, Generator generator) {
  Generators().push_back({name, purpose, generator});
}

std::vector<RegisteredGenerator>& Generators() {
  // Built on first use, so a Registration in another source file can add to it whatever order the
  // files' static objects are constructed in.
  static std::vector<RegisteredGenerator> generators;
  return generators;
}

}  // namespace synthetic
