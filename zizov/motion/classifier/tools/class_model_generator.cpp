// Fits the classifier's stand-in class model to the synthetic traces and writes it as the
// source of the model's data:
//
//   class_model_generator zizov/motion/classifier/TZClassModelData.cpp
//
// The projection is the linear discriminant of the 25 features (standardised) onto 8 values; each
// class is a Gaussian there, with its inverse covariance and a weight that normalises it. The
// eigenproblem and the inverses are LAPACK's.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "zizov/motion/classifier/tools/class_traces.h"

extern "C" {
// LAPACK routines follow the Fortran convention: every argument is passed by address, matrices are
// column-major, and results overwrite the inputs. dsygv leaves the eigenvectors in a and a
// Cholesky factor in b.
void dsygv_(const int* itype, const char* jobz, const char* uplo, const int* n, double* a,
            const int* lda, double* b, const int* ldb, double* w, double* work, const int* lwork,
            int* info);
void dpotrf_(const char* uplo, const int* n, double* a, const int* lda, int* info);
void dpotri_(const char* uplo, const int* n, double* a, const int* lda, int* info);
}

namespace tz::tools {
namespace {

constexpr size_t kWindows = 120;  ///< Per class.
constexpr uint32_t kSeed = 1;
constexpr double kRidge = 1e-3;  ///< Of the within-class scatter and the covariances, relative.
// These are int because LAPACK takes the address of an int for each dimension.
constexpr int kF = static_cast<int>(kFeatureCount), kP = static_cast<int>(kProjected);

using Matrix = std::vector<double>;  // Column-major, symmetric where used.

// The projection here applies to raw features, since the standardising scale is already multiplied
// into it.
struct Fit {
  std::array<std::array<float, kFeatureCount>, kProjected> projection{};
  std::array<TZClassGaussian, kClassCount> classes{};
};

// Adds a small share of the mean diagonal, so the strength follows the scale of the matrix: a
// trace of 50 over 25 rows adds 0.002 to each diagonal element. The floor of 1e-12 keeps an
// all-zero matrix positive definite too, which the Cholesky factorisations require.
void AddRidge(Matrix& m, int n) {
  double trace = 0;
  for (int i = 0; i < n; ++i) trace += m[i * n + i];
  const double ridge = kRidge * std::max(trace / n, 1e-12);
  for (int i = 0; i < n; ++i) m[i * n + i] += ridge;
}

/// The discriminant directions, standardised features in, largest separation first.
Matrix Discriminant(const std::vector<std::vector<std::array<double, kFeatureCount>>>& data) {
  std::array<double, kFeatureCount> mean{};
  size_t total = 0;
  for (const auto& c : data) {
    for (const auto& v : c) {
      for (int i = 0; i < kF; ++i) mean[i] += v[i];
      ++total;
    }
  }
  for (double& m : mean) m /= static_cast<double>(total);
  // Scatter of the samples about their class means, and of the class means about the overall mean,
  // weighted by class size. Nine class means about their common mean span at most 8 dimensions, so
  // no more than 8 directions can separate the classes.
  Matrix within(kF * kF, 0), between(kF * kF, 0);
  for (const auto& c : data) {
    std::array<double, kFeatureCount> cm{};
    for (const auto& v : c)
      for (int i = 0; i < kF; ++i) cm[i] += v[i] / static_cast<double>(c.size());
    for (int i = 0; i < kF; ++i) {
      for (int j = 0; j < kF; ++j) {
        between[j * kF + i] +=
            static_cast<double>(c.size()) * (cm[i] - mean[i]) * (cm[j] - mean[j]);
        for (const auto& v : c) within[j * kF + i] += (v[i] - cm[i]) * (v[j] - cm[j]);
      }
    }
  }
  // A feature that never varies leaves a zero row and column in this matrix, and dsygv fails on a
  // matrix that is not positive definite. The ridge must therefore be added before the solve.
  AddRidge(within, kF);
  // Type 1 solves between x = lambda within x. The workspace must hold at least 3n - 1 values, 74
  // for 25 features; 200 leaves room for blocking.
  const int itype = 1, lwork = 8 * kF;
  int info = 0;
  std::vector<double> w(kF), work(lwork);
  dsygv_(&itype, "V", "U", &kF, between.data(), &kF, within.data(), &kF, w.data(), work.data(),
         &lwork, &info);
  if (info != 0) std::fprintf(stderr, "dsygv: %d\n", info), std::exit(1);
  return between;  // Eigenvectors in columns, ascending.
}

/// The inverse and the log-determinant of a symmetric positive matrix.
double Invert(Matrix& m, int n) {
  // The matrix is replaced by its inverse, and the value returned is the log-determinant of the
  // matrix as it was passed in.
  int info = 0;
  dpotrf_("U", &n, m.data(), &n, &info);
  if (info != 0) std::fprintf(stderr, "dpotrf: %d\n", info), std::exit(1);
  double log_det = 0;
  // The determinant is the squared product of the Cholesky diagonal. It has to be read now,
  // because dpotri overwrites the factor with the inverse.
  for (int i = 0; i < n; ++i) log_det += 2 * std::log(m[i * n + i]);
  dpotri_("U", &n, m.data(), &n, &info);
  // LAPACK fills only the upper triangle, while the caller copies out every element.
  for (int j = 0; j < n; ++j)
    for (int i = j + 1; i < n; ++i) m[j * n + i] = m[i * n + j];  // Upper to lower.
  return log_det;
}

Fit FitModel() {
  std::vector<std::vector<std::array<double, kFeatureCount>>> data(kClassCount);
  // Both hold plain sums at first; the division by the count comes when the scale is derived.
  std::array<double, kFeatureCount> mean{}, square{};
  size_t total = 0;
  for (size_t k = 0; k < kClassCount; ++k) {
    for (const TZFeatureVector& f : ClassWindows(k, kWindows, kSeed)) {
      std::array<double, kFeatureCount> v;
      for (int i = 0; i < kF; ++i) v[i] = f[i], mean[i] += f[i], square[i] += f[i] * f[i];
      data[k].push_back(v);
      ++total;
    }
  }
  std::array<double, kFeatureCount> scale{};
  for (int i = 0; i < kF; ++i) {
    const double m = mean[i] / static_cast<double>(total);
    const double var = square[i] / static_cast<double>(total) - m * m;
    // A constant feature gets scale 0, which removes it from the data and from the projection
    // instead of dividing by zero.
    scale[i] = var > 1e-20 ? 1 / std::sqrt(var) : 0;
  }
  for (auto& c : data)
    for (auto& v : c)
      for (int i = 0; i < kF; ++i) v[i] *= scale[i];
  const Matrix vectors = Discriminant(data);
  Fit fit;
  for (int r = 0; r < kP; ++r) {
    // Eigenvalues come in ascending order, so the strongest directions are the last columns: row 0
    // takes column 24 and row 7 takes column 17.
    const int column = kF - 1 - r;
    for (int i = 0; i < kF; ++i)
      fit.projection[r][i] = static_cast<float>(vectors[column * kF + i] * scale[i]);
  }
  std::array<double, kClassCount> log_dets{};
  for (size_t k = 0; k < kClassCount; ++k) {
    std::vector<std::array<double, kProjected>> ys;
    std::array<double, kProjected> ym{};
    for (const auto& v : data[k]) {
      // The vectors are applied here to features already scaled, which gives the same values as
      // the stored projection applied to raw features. The features are scaled but not centred, so
      // the offset ends up in the class means and the classifier has nothing to subtract first.
      std::array<double, kProjected> y{};
      for (int r = 0; r < kP; ++r)
        for (int i = 0; i < kF; ++i) y[r] += vectors[(kF - 1 - r) * kF + i] * v[i];
      for (int r = 0; r < kP; ++r) ym[r] += y[r] / static_cast<double>(data[k].size());
      ys.push_back(y);
    }
    Matrix cov(kP * kP, 0);
    for (const auto& y : ys)
      for (int i = 0; i < kP; ++i)
        for (int j = 0; j < kP; ++j)
          cov[j * kP + i] += (y[i] - ym[i]) * (y[j] - ym[j]) / static_cast<double>(ys.size());
    AddRidge(cov, kP);
    // Invert returns the log-determinant of the covariance; that of its inverse is the negative.
    log_dets[k] = -Invert(cov, kP);  // Of the inverse covariance.
    for (int i = 0; i < kP; ++i) {
      fit.classes[k].mean[i] = static_cast<float>(ym[i]);
      for (int j = 0; j < kP; ++j)
        fit.classes[k].inverse_covariance[i][j] = static_cast<float>(cov[j * kP + i]);
    }
  }
  // A Gaussian's normalising factor is the root of the determinant of its inverse covariance,
  // times a constant that is the same for all classes and is left out. Taking weights relative to
  // the largest avoids overflow: log-determinants of 10 and 6 give weights of 1 and exp(-2), about
  // 0.135. The floor keeps a very broad class from rounding to a zero weight.
  const double top = *std::max_element(log_dets.begin(), log_dets.end());
  for (size_t k = 0; k < kClassCount; ++k)
    fit.classes[k].weight =
        static_cast<float>(std::max(std::exp(0.5 * (log_dets[k] - top)), 1e-30));
  return fit;
}

/// A float literal that reads back as the same float.
void Put(std::FILE* out, const char* before, float value) {
  // Nine significant digits are enough to restore any float. A value printed as a bare integer,
  // such as 1, needs the added .0 because 1f is not a valid literal, while 1e-30f is.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  const bool plain = std::strpbrk(text, ".en") == nullptr;
  std::fprintf(out, "%s%s%sf", before, text, plain ? ".0" : "");
}

// The designated initialisers must appear in the order in which TZClassModelData declares its
// members, so reordering that struct means reordering this output. Codes, classes and priors all
// use the same class index. The prior is written as the literal text 1.f / 9 and so sums to one
// only with nine classes.
void Write(std::FILE* out, const Fit& fit) {
  std::fprintf(
      out,
      "// SYNTHETIC STAND-IN class model, written by class_model_generator: a linear\n"
      "// discriminant and a Gaussian per class fitted to made-up traces (see\n"
      "// tools/class_traces.cpp). It exercises every path of the classifier; it does not\n"
      "// recognise real activity. Replace this file with a model fitted to recorded\n"
      "// traces; no code changes are needed.\n"
      "#include \"zizov/motion/classifier/TZClassModel.h\"\n\nnamespace tz {\n"
      "namespace {\n\n// clang-format off\nconstexpr TZClassModelData kStandIn{\n"
      "    .codes = {");
  for (size_t k = 0; k < kClassCount; ++k)
    std::fprintf(out, "%s0x%X", k ? ", " : "", kClassCodes[k]);
  std::fprintf(out, "},\n    .projection = {{\n");
  for (const auto& row : fit.projection) {
    std::fprintf(out, "        {");
    for (size_t i = 0; i < row.size(); ++i) Put(out, i ? ", " : "", row[i]);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "    }},\n    .classes = {{\n");
  for (const TZClassGaussian& g : fit.classes) {
    std::fprintf(out, "        {.mean = {");
    for (size_t i = 0; i < kProjected; ++i) Put(out, i ? ", " : "", g.mean[i]);
    std::fprintf(out, "},\n         .inverse_covariance = {{");
    for (size_t i = 0; i < kProjected; ++i) {
      std::fprintf(out, "%s{", i ? ",\n                                 " : "");
      for (size_t j = 0; j < kProjected; ++j) Put(out, j ? ", " : "", g.inverse_covariance[i][j]);
      std::fprintf(out, "}");
    }
    Put(out, "}},\n         .weight = ", g.weight);
    std::fprintf(out, "},\n");
  }
  std::fprintf(out, "    }},\n    .default_prior = {");
  for (size_t k = 0; k < kClassCount; ++k) std::fprintf(out, "%s1.f / 9", k ? ", " : "");
  std::fprintf(out,
               "},\n    .transition = nullptr,\n};\n// clang-format on\n\n}  // namespace\n\n"
               "const TZClassModelData& ShippedClassModel() { return kStandIn; }\n\n"
               "}  // namespace tz\n");
}

}  // namespace
}  // namespace tz::tools

// Returns 2 for wrong usage and 1 when the output cannot be opened or closed; a failed
// factorisation exits with 1 from within the fit.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp\n", argv[0]);
    return 2;
  }
  std::FILE* out = std::fopen(argv[1], "w");
  if (out == nullptr) return 1;
  tz::tools::Write(out, tz::tools::FitModel());
  // Output is buffered, so a full disk may show only when the last data is flushed here.
  return std::fclose(out) == 0 ? 0 : 1;
}
