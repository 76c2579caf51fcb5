/*
 * Turns the JSON reports of benchmarks and tests into lists of BenchmarkRun, and converts a run's
 * time to microseconds. One cursor moves forward through the text: Fields and Items walk objects
 * and arrays and hand each key or element to a callback, which must consume the value or have it
 * skipped. The first syntax error clears a flag that is never set again; it ends the loops, and
 * the report then yields an empty list instead of a partial one.
 */
#include "q6isp/bench/benchmark_runs.h"

#include <cctype>
#include <cstdlib>

namespace q6isp_bench {
namespace {

/// A run's name without what a fixed count or a clock adds to it.
std::string BareName(std::string name) {
  // Each suffix cuts the name at its first occurrence, and a missing one leaves it whole:
  // "Sort/64/iterations:100/real_time" becomes "Sort/64".
  for (std::string_view suffix : {"/iterations:", "/real_time", "/manual_time"}) {
    name = name.substr(0, name.find(suffix));
  }
  return name;
}

/// A test that runs only when asked for by name.
constexpr std::string_view kDisabled = "DISABLED_";

/// Just enough JSON for a benchmark report: objects, arrays, strings, numbers and words.
class Reader {
 public:
  // Only a view is kept, so the text must outlive the reader.
  explicit Reader(std::string_view text) : text_(text) {}

  bool ok() const { return ok_; }

  /// Reads a benchmark report's top object and answers its runs.
  std::vector<BenchmarkRun> Runs() {
    std::vector<BenchmarkRun> runs;
    Fields([&](const std::string& key) {
      if (key != "benchmarks") return false;
      Items([&] { runs.push_back(Run()); });
      return true;
    });
    return ok_ ? runs : std::vector<BenchmarkRun>{};
  }

  /// Reads a test report's top object and answers a run a test, named "Suite.Test".
  std::vector<BenchmarkRun> Tests() {
    std::vector<BenchmarkRun> runs;
    Fields([&](const std::string& key) {
      if (key != "testsuites") return false;
      Items([&] {
        // Tests sit two arrays deep, in the "testsuite" array of each "testsuites" element; the
        // other fields of a suite are skipped.
        Fields([&](const std::string& field) {
          if (field != "testsuite") return false;
          Items([&] { runs.push_back(Test()); });
          return true;
        });
      });
      return true;
    });
    return ok_ ? runs : std::vector<BenchmarkRun>{};
  }

 private:
  /// Reads an object, giving each key to `read`, which reads its value or answers false to have
  /// it skipped.
  template <typename Read>
  void Fields(Read read) {
    if (!Expect('{')) return;
    while (ok_ && !Take('}')) {
      const std::string key = String();
      Expect(':');
      // A callback that answers false must not have consumed any of the value, since SkipValue
      // starts from its first character.
      if (!read(key)) SkipValue();
      // Commas are accepted but not required. The loop still ends on truncated text, because
      // reading the next key then fails and clears ok_.
      Take(',');
    }
  }
  /// Reads an array, `item` reading each element.
  template <typename Item>
  void Items(Item item) {
    if (!Expect('[')) return;
    while (ok_ && !Take(']')) {
      item();
      Take(',');
    }
  }
  bool AtNumber() {
    Space();
    return Peek() == '-' || std::isdigit(static_cast<unsigned char>(Peek()));
  }

  BenchmarkRun Run() {
    BenchmarkRun run;
    Fields([&](const std::string& key) {
      // AtNumber also skips the white space, which lets the Peek in the next branch see the
      // value's first character.
      if (AtNumber()) {
        run.numbers[key] = Number();
      } else if (Peek() == '"') {
        const std::string value = String();
        if (key == "name") run.name = BareName(value);
        if (key == "time_unit") run.time_unit = value;
        if (key == "error_message") run.error = value;
      } else {
        // Objects, arrays, true, false and null are left to SkipValue.
        return false;
      }
      return true;
    });
    return run;
  }

  /// A test: its name, its recorded properties that are numbers, and its first failure.
  BenchmarkRun Test() {
    BenchmarkRun run;
    std::string suite, test;
    Fields([&](const std::string& key) {
      if (key == "failures") {
        Items([&] {
          Fields([&](const std::string& field) {
            if (field != "failure") return false;
            const std::string failure = String();
            // Later failures are still read, to move the cursor past them, but do not replace the
            // first message.
            if (run.error.empty()) run.error = failure;
            return true;
          });
        });
        return true;
      }
      Space();
      if (Peek() != '"') return false;
      const std::string value = String();
      if (key == "name") test = value;
      if (key == "classname") suite = value;
      char* end = nullptr;
      const double number = std::strtod(value.c_str(), &end);
      // Properties arrive as strings and count as numbers only if strtod consumes all of the text:
      // "12.5" is kept, "0.5s" is not.
      if (!value.empty() && end == value.c_str() + value.size()) run.numbers[key] = number;
      return true;
    });
    // Only the test's own name loses the prefix, so a disabled test is listed under the name it
    // would have when enabled.
    if (test.starts_with(kDisabled)) test.erase(0, kDisabled.size());
    // Joined after the whole object is read, as the name and the class name may come in either
    // order.
    run.name = suite + "." + test;
    return run;
  }

  void SkipValue() {
    Space();
    const char c = Peek();
    if (c == '"') {
      String();
    } else if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++at_;
      while (ok_ && !Take(close)) {
        if (c == '{') {
          String();
          Expect(':');
        }
        // Nested values recurse, one call for each level of depth.
        SkipValue();
        Take(',');
      }
    } else {
      // A number, true, false or null.
      const size_t start = at_;
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
             text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']')
        ++at_;
      // An empty word means the end of the text or a stray delimiter. Failing here stops the
      // enclosing loops, which would otherwise not advance.
      ok_ = ok_ && at_ > start;
    }
  }

  std::string String() {
    std::string value;
    if (!Expect('"')) return value;
    while (at_ < text_.size() && text_[at_] != '"') {
      // The backslash is dropped and the next character is taken as it stands, so an escaped quote
      // does not end the string.
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
      value += text_[at_++];
    }
    ok_ = ok_ && Take('"');
    return value;
  }

  double Number() {
    // strtod needs a terminated string, which a view does not promise. Copying at most 40
    // characters avoids duplicating the rest of the report for each number.
    const std::string digits(text_.substr(at_, 40));
    char* end = nullptr;
    const double value = std::strtod(digits.c_str(), &end);
    if (end == digits.c_str()) ok_ = false;
    at_ += static_cast<size_t>(end - digits.c_str());
    return value;
  }

  void Space() {
    while (at_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[at_]))) ++at_;
  }
  char Peek() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  // Skips white space, then consumes the character only if it matches. A mismatch is no error,
  // which suits optional commas and closing brackets.
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool Expect(char c) {
    // After an error the short circuit keeps the cursor where it is and the answer false.
    ok_ = ok_ && Take(c);
    return ok_;
  }

  std::string_view text_;
  size_t at_ = 0;
  bool ok_ = true;
};

}  // namespace

std::optional<double> BenchmarkRun::Number(std::string_view field) const {
  const auto found = numbers.find(field);
  // An absent field stays distinct from a recorded 0.
  if (found == numbers.end()) return std::nullopt;
  return found->second;
}

std::optional<double> BenchmarkRun::RealMicroseconds() const {
  const std::optional<double> time = Number("real_time");
  if (!time) return std::nullopt;
  // 2500 ns become 2.5. A missing or unknown unit gives no time rather than a wrongly scaled one.
  if (time_unit == "ns") return *time / 1e3;
  if (time_unit == "us") return *time;
  if (time_unit == "ms") return *time * 1e3;
  if (time_unit == "s") return *time * 1e6;
  return std::nullopt;
}

std::vector<BenchmarkRun> ParseBenchmarkReport(std::string_view report) {
  Reader reader(report);
  return reader.Runs();
}

std::vector<BenchmarkRun> ParseTestReport(std::string_view report) {
  Reader reader(report);
  return reader.Tests();
}

}  // namespace q6isp_bench
