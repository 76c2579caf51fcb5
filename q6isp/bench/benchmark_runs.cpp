#include "q6isp/bench/benchmark_runs.h"

#include <cctype>
#include <cstdlib>

namespace q6isp_bench {
namespace {

/// A run's name without what a fixed count or a clock adds to it.
std::string BareName(std::string name) {
  for (std::string_view suffix : {"/iterations:", "/real_time", "/manual_time"}) {
    name = name.substr(0, name.find(suffix));
  }
  return name;
}

/// Just enough JSON for a benchmark report: objects, arrays, strings, numbers and words.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool ok() const { return ok_; }

  /// Reads the report's top object and answers its runs.
  std::vector<BenchmarkRun> Runs() {
    std::vector<BenchmarkRun> runs;
    if (!Expect('{')) return {};
    while (ok_ && !Take('}')) {
      const std::string key = String();
      Expect(':');
      if (key == "benchmarks") {
        Expect('[');
        while (ok_ && !Take(']')) {
          runs.push_back(Run());
          Take(',');
        }
      } else {
        SkipValue();
      }
      Take(',');
    }
    return ok_ ? runs : std::vector<BenchmarkRun>{};
  }

 private:
  BenchmarkRun Run() {
    BenchmarkRun run;
    Expect('{');
    while (ok_ && !Take('}')) {
      const std::string key = String();
      Expect(':');
      Space();
      if (Peek() == '"') {
        const std::string value = String();
        if (key == "name") run.name = BareName(value);
        if (key == "time_unit") run.time_unit = value;
        if (key == "error_message") run.error = value;
      } else if (Peek() == '-' || std::isdigit(static_cast<unsigned char>(Peek()))) {
        run.numbers[key] = Number();
      } else {
        SkipValue();
      }
      Take(',');
    }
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
        SkipValue();
        Take(',');
      }
    } else {
      // A number, true, false or null.
      const size_t start = at_;
      while (at_ < text_.size() && !std::isspace(static_cast<unsigned char>(text_[at_])) &&
             text_[at_] != ',' && text_[at_] != '}' && text_[at_] != ']')
        ++at_;
      ok_ = ok_ && at_ > start;
    }
  }

  std::string String() {
    std::string value;
    if (!Expect('"')) return value;
    while (at_ < text_.size() && text_[at_] != '"') {
      if (text_[at_] == '\\' && at_ + 1 < text_.size()) ++at_;
      value += text_[at_++];
    }
    ok_ = ok_ && Take('"');
    return value;
  }

  double Number() {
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
  bool Take(char c) {
    Space();
    if (Peek() != c) return false;
    ++at_;
    return true;
  }
  bool Expect(char c) {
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
  if (found == numbers.end()) return std::nullopt;
  return found->second;
}

std::optional<double> BenchmarkRun::RealMicroseconds() const {
  const std::optional<double> time = Number("real_time");
  if (!time) return std::nullopt;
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

}  // namespace q6isp_bench
