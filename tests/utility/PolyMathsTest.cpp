// The closed-form solvers against an independent reference: polynomials built
// from known roots, and a Durand-Kerner iteration in long double for
// polynomials with random coefficients.
#include "utility/PolyMaths.h"
#include "support/AssertCapture.h"
#include "support/ScratchDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace poly_maths_test {

using testing_support::AssertCapture;
using testing_support::ScratchDir;

namespace {

using Complex = std::complex<long double>;

// ---- reference ---------------------------------------------------------------

// Coefficients, highest degree first.
using Poly = std::vector<long double>;

Complex evaluate(const Poly& p, Complex x) {
  Complex sum = 0;
  for (long double c : p) sum = sum * x + c;
  return sum;
}

Complex evaluateDerivative(const Poly& p, Complex x) {
  Complex sum = 0;
  const int degree = static_cast<int>(p.size()) - 1;
  for (int i = 0; i < degree; ++i) sum = sum * x + p[i] * static_cast<long double>(degree - i);
  return sum;
}

// All complex roots by the Weierstrass (Durand-Kerner) iteration, then a few
// Newton steps each.
std::vector<Complex> referenceRoots(Poly p) {
  const long double lead = p[0];
  for (long double& c : p) c /= lead;
  const int degree = static_cast<int>(p.size()) - 1;
  long double bound = 0;
  for (int i = 1; i <= degree; ++i) bound = std::max(bound, std::fabs(p[i]));
  bound += 1;

  std::vector<Complex> z(degree);
  for (int i = 0; i < degree; ++i) z[i] = std::pow(Complex(0.4L, 0.9L), i) * (bound / 2);
  for (int iteration = 0; iteration < 500; ++iteration) {
    long double change = 0;
    for (int i = 0; i < degree; ++i) {
      Complex denominator = 1;
      for (int j = 0; j < degree; ++j)
        if (j != i) denominator *= (z[i] - z[j]);
      if (std::abs(denominator) == 0) denominator = 1e-30L;
      const Complex step = evaluate(p, z[i]) / denominator;
      z[i] -= step;
      change = std::max(change, std::abs(step));
    }
    if (change <= 1e-17L * bound) break;
  }
  for (Complex& root : z) {
    for (int k = 0; k < 5; ++k) {
      const Complex d = evaluateDerivative(p, root);
      if (std::abs(d) == 0) break;
      root -= evaluate(p, root) / d;
    }
  }
  return z;
}

// The real roots among the reference roots, sorted; a root counts as real
// when its imaginary part is tiny against its size.
std::vector<double> realRoots(const std::vector<Complex>& roots, long double tolerance) {
  std::vector<double> out;
  for (const Complex& r : roots)
    if (std::fabs(r.imag()) <= tolerance * std::max<long double>(1, std::abs(r))) out.push_back(static_cast<double>(r.real()));
  std::sort(out.begin(), out.end());
  return out;
}

Poly fromRoots(double lead, const std::vector<Complex>& roots) {
  std::vector<Complex> c = {Complex(lead)};
  for (const Complex& r : roots) {
    std::vector<Complex> next(c.size() + 1, 0);
    for (std::size_t i = 0; i < c.size(); ++i) {
      next[i] += c[i];
      next[i + 1] -= c[i] * r;
    }
    c = next;
  }
  Poly p;
  for (const Complex& v : c) p.push_back(v.real());
  return p;
}

std::vector<double> sortedFloats(const float* values, int count) {
  std::vector<double> out(values, values + count);
  std::sort(out.begin(), out.end());
  return out;
}

std::string describe(const std::vector<double>& v) {
  std::ostringstream text;
  text << "{";
  for (double d : v) text << " " << d;
  text << " }";
  return text.str();
}

// Sorted lists agree when every pair agrees within the tolerance, scaled by the root's size.
bool rootsAgree(const std::vector<double>& got, const std::vector<double>& expected, double tolerance) {
  if (got.size() != expected.size()) return false;
  for (std::size_t i = 0; i < got.size(); ++i)
    if (std::fabs(got[i] - expected[i]) > tolerance * std::max(1.0, std::fabs(expected[i]))) return false;
  return true;
}

// ---- quadratic ---------------------------------------------------------------

TEST(SolveQuadratic, NamedCases) {
  struct Case {
    double a, b, c;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {1, -2, 1, {1, 1}},      // the double root twice
      {1, 0, 1, {}},           // complex pair
      {1, -3, 2, {1, 2}},      //
      {-2, 0, 8, {-2, 2}},     // negative leading coefficient
      {0, 2, -4, {2}},         // no square term: the linear root
      {0, 0, 1, {}},           // no x at all
      {0, 0, 0, {}},           //
      {1, 2, 1 + 1e-15, {}},   // a hair past the double root: a complex pair, no real root
  };
  for (const Case& c : cases) {
    int count = -1;
    float roots[2] = {};
    solveQuadratic(c.a, c.b, c.c, &count, roots);
    ASSERT_GE(count, 0);
    EXPECT_TRUE(rootsAgree(sortedFloats(roots, count), c.roots, 1e-6))
        << c.a << " " << c.b << " " << c.c << " gave " << describe(sortedFloats(roots, count));
  }
}

TEST(SolveQuadratic, RandomPolynomialsMatchTheReference) {
  std::mt19937 engine(21);
  std::uniform_real_distribution<double> coefficient(-10, 10);
  for (int i = 0; i < 2000; ++i) {
    const Poly p = {coefficient(engine), coefficient(engine), coefficient(engine)};
    int count = 0;
    float roots[2];
    solveQuadratic(static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]), &count, roots);
    const std::vector<double> expected = realRoots(referenceRoots(p), 1e-9L);
    EXPECT_TRUE(rootsAgree(sortedFloats(roots, count), expected, 1e-5))
        << i << " got " << describe(sortedFloats(roots, count)) << " expected " << describe(expected);
  }
}

// ---- cubic -------------------------------------------------------------------

TEST(SolveCubic, NamedCases) {
  struct Case {
    double a, p, q, r;
    double root;
  };
  const Case cases[] = {
      {1, -6, 11, -6, 3},    // roots 1, 2, 3: the largest when p < 0
      {1, 6, 11, 6, -3},     // roots -1, -2, -3: the smallest when p >= 0
      {1, 0, 0, -1, 1},      // one real root
      {2, -12, 22, -12, 3},  // scaled
      {1, 0, -3, 2, -2},     // double root 1 and -2
      {1, 0, 0, 0, 0},       // triple root at 0
      {1, 1e200, 0, 0, -1e200},
  };
  for (const Case& c : cases) {
    unsigned char usable = 1;
    const double root = solveCubic(c.a, c.p, c.q, c.r, &usable);
    EXPECT_EQ(usable, 1);
    EXPECT_NEAR(root, c.root, 1e-9 * std::max(1.0, std::fabs(c.root))) << c.p << " " << c.q << " " << c.r;
  }
}

TEST(SolveCubic, RandomPolynomialsGiveARealRootOfTheDocumentedRank) {
  std::mt19937 engine(22);
  std::uniform_real_distribution<double> coefficient(-10, 10);
  int threeRealRoots = 0;
  for (int i = 0; i < 2000; ++i) {
    const Poly p = {coefficient(engine), coefficient(engine), coefficient(engine), coefficient(engine)};
    unsigned char usable = 1;
    const double root = solveCubic(static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                                   static_cast<double>(p[3]), &usable);
    ASSERT_EQ(usable, 1);
    const std::vector<double> real = realRoots(referenceRoots(p), 1e-9L);
    ASSERT_FALSE(real.empty());
    if (real.size() == 3) {
      // With three real roots: the largest when the shifted term p/3 is negative, else the smallest.
      ++threeRealRoots;
      const double expected = (p[1] / p[0] < 0) ? real.back() : real.front();
      EXPECT_NEAR(root, expected, 1e-6 * std::max(1.0, std::fabs(expected))) << i;
    } else {
      EXPECT_NEAR(root, real[0], 1e-6 * std::max(1.0, std::fabs(real[0]))) << i;
    }
  }
  EXPECT_GT(threeRealRoots, 100);
}

TEST(SolveCubic, ZeroLeadingCoefficientSolvesTheQuadratic) {
  unsigned char usable = 1;
  const double root = solveCubic(0, 1, -3, 2, &usable);  // x^2 - 3x + 2
  EXPECT_EQ(usable, 1);
  EXPECT_TRUE(std::fabs(root - 1) < 1e-9 || std::fabs(root - 2) < 1e-9) << root;

  EXPECT_DOUBLE_EQ(solveCubic(0, 0, 2, -5, &usable), 2.5);  // linear
  EXPECT_EQ(usable, 1);

  solveCubic(0, 1, 0, 1, &usable);  // x^2 + 1: no real root
  EXPECT_EQ(usable, 0);
}

TEST(SolveCubic, HelperFunctions) {
  EXPECT_DOUBLE_EQ(cubeRoot(27.0), 3.0);
  EXPECT_DOUBLE_EQ(cubeRoot(-8.0), -2.0);
  EXPECT_EQ(cubeRoot(0.0), 0.0);
  EXPECT_DOUBLE_EQ(cosThirdAcos(1.0), 1.0);
  EXPECT_NEAR(cosThirdAcos(-1.0), 0.5, 1e-15);
  EXPECT_NEAR(cosThirdAcos(0.0), std::cos(std::acos(0.0) / 3), 1e-15);
  // Rounding may hand it a value a step outside [-1, 1].
  EXPECT_DOUBLE_EQ(cosThirdAcos(std::nextafter(1.0, 2.0)), 1.0);
  EXPECT_NEAR(cosThirdAcos(std::nextafter(-1.0, -2.0)), 0.5, 1e-15);
}

// ---- quartic -----------------------------------------------------------------

TEST(SolveQuartic, NamedCases) {
  struct Case {
    double a4, a3, a2, a1, a0;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {1, 0, 0, 0, -1, {-1, 1}},               // (x-1)(x+1)(x^2+1)
      {1, -10, 35, -50, 24, {1, 2, 3, 4}},     // four distinct roots
      {2, -4, 0, 0, 0, {0, 0, 0, 2}},          // 2x^4 - 4x^3
      {1, 0, 0, 0, 1, {}},                     // no real root
      {1, 0, -2, 0, 1, {-1, -1, 1, 1}},        // two double roots
      {1, -4, 6, -4, 1, {1, 1, 1, 1}},         // (x-1)^4
      {1, 0, -4, 0, 100, {}},                  // biquadratic without real roots
      {1, 0, -5, 0, 4, {-2, -1, 1, 2}},        // biquadratic with four
      {1, -2, 2, -2, 1, {1, 1}},               // (x-1)^2 (x^2+1)
      // (x^2-2x+1.000001)(x^2-7x+12): the pair 1 +- 0.001i is no double root at 1
      {1, -9, 27.000001, -31.000007, 12.000012, {3, 4}},
      {2, -18, 54.000002, -62.000014, 24.000024, {3, 4}},   // the same, scaled
      {1, -2, 2.000001, -2, 1.000001, {}},                  // (x^2-2x+1.000001)(x^2+1)
      {1, -4, 6.000002, -4.000004, 1.000002000001, {}},    // (x^2-2x+1.000001)^2
      {1, -6, 12, -10, 3, {1, 1, 1, 3}},                    // (x-1)^3 (x-3)
  };
  for (const Case& c : cases) {
    int count = -1;
    float roots[4] = {};
    solveQuartic(c.a4, c.a3, c.a2, c.a1, c.a0, &count, roots);
    ASSERT_GE(count, 0);
    ASSERT_LE(count, 4);
    EXPECT_TRUE(rootsAgree(sortedFloats(roots, count), c.roots, 1e-3))
        << c.a4 << " " << c.a3 << " " << c.a2 << " " << c.a1 << " " << c.a0 << " gave "
        << describe(sortedFloats(roots, count));
  }
}

struct RootPattern {
  const char* name;
  int realCount;     // real roots, the rest come in complex pairs
  bool doubleRoot;   // the first two real roots coincide
  bool twoDoubles;   // and the last two as well
};

class QuarticFromRoots : public ::testing::TestWithParam<RootPattern> {};

TEST_P(QuarticFromRoots, FindsEveryRealRoot) {
  const RootPattern pattern = GetParam();
  std::mt19937 engine(23);
  // Roots on a grid of 1/8 keep the coefficients exact, so a double root is truly double.
  std::uniform_int_distribution<int> grid(-40, 40);
  auto gridValue = [&] { return grid(engine) / 8.0; };
  int failures = 0;
  for (int i = 0; i < 1000; ++i) {
    std::vector<Complex> roots;
    std::vector<double> expected;
    for (int k = 0; k < pattern.realCount; ++k) {
      double r = gridValue();
      if (k == 1 && pattern.doubleRoot) r = expected[0];
      if (k == 3 && pattern.twoDoubles) r = expected[2];
      roots.push_back(r);
      expected.push_back(r);
    }
    while (roots.size() < 4) {
      const double re = gridValue(), im = std::max(0.25, std::fabs(gridValue()));
      roots.push_back(Complex(re, im));
      roots.push_back(Complex(re, -im));
    }
    std::sort(expected.begin(), expected.end());
    const double lead = std::uniform_int_distribution<int>(1, 4)(engine) * (i % 2 ? -1.0 : 1.0);
    const Poly p = fromRoots(lead, roots);

    int count = 0;
    float got[4];
    solveQuartic(static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                 static_cast<double>(p[3]), static_cast<double>(p[4]), &count, got);
    // A double root costs half the digits, and Ferrari's square roots lose more.
    const double tolerance = pattern.doubleRoot ? 2e-3 : 1e-5;
    if (!rootsAgree(sortedFloats(got, count), expected, tolerance)) {
      ++failures;
      ADD_FAILURE() << pattern.name << " case " << i << ": got " << describe(sortedFloats(got, count))
                    << " expected " << describe(expected) << " for " << describe({static_cast<double>(p[0]),
                    static_cast<double>(p[1]), static_cast<double>(p[2]), static_cast<double>(p[3]),
                    static_cast<double>(p[4])});
      if (failures > 5) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, QuarticFromRoots,
                         ::testing::Values(RootPattern{"four real", 4, false, false},
                                           RootPattern{"two real, one pair", 2, false, false},
                                           RootPattern{"two pairs", 0, false, false},
                                           RootPattern{"double root and two real", 4, true, false},
                                           RootPattern{"double root and a pair", 2, true, false},
                                           RootPattern{"two double roots", 4, true, true}),
                         [](const ::testing::TestParamInfo<RootPattern>& info) {
                           std::string name = info.param.name;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

TEST(SolveQuartic, RandomCoefficientsMatchDurandKerner) {
  std::mt19937 engine(24);
  std::uniform_real_distribution<double> coefficient(-10, 10);
  int withRealRoots = 0;
  for (int i = 0; i < 3000; ++i) {
    const Poly p = {coefficient(engine), coefficient(engine), coefficient(engine), coefficient(engine),
                    coefficient(engine)};
    const std::vector<Complex> all = referenceRoots(p);
    // Skip the rare near-coincident roots, where neither side is accurate.
    bool clustered = false;
    for (std::size_t a = 0; a < all.size(); ++a)
      for (std::size_t b = a + 1; b < all.size(); ++b) clustered = clustered || std::abs(all[a] - all[b]) < 1e-3L;
    if (clustered) continue;
    const std::vector<double> expected = realRoots(all, 1e-9L);
    withRealRoots += !expected.empty();

    int count = 0;
    float got[4];
    solveQuartic(static_cast<double>(p[0]), static_cast<double>(p[1]), static_cast<double>(p[2]),
                 static_cast<double>(p[3]), static_cast<double>(p[4]), &count, got);
    EXPECT_TRUE(rootsAgree(sortedFloats(got, count), expected, 1e-4))
        << i << ": got " << describe(sortedFloats(got, count)) << " expected " << describe(expected);
  }
  EXPECT_GT(withRealRoots, 1000);
}

TEST(SolveQuartic, ZeroLeadingCoefficientFallsBackToTheCubicAndAsserts) {
  ScratchDir dir;
  AssertCapture capture;
  struct Case {
    double a3, a2, a1, a0;
    std::vector<double> roots;
  };
  const Case cases[] = {
      {1, -6, 11, -6, {1, 2, 3}},   // three real roots
      {2, 0, 0, -16, {2}},          // one real root
      {0, 1, 0, -4, {-2, 2}},       // down to a quadratic
      {0, 0, 3, -6, {2}},           // down to a line
      {1, 0, -3, 2, {-2, 1, 1}},    // double root in the remaining quadratic
      {1, -5, 7.000001, -3.000003, {3}},  // (x-3)(x^2-2x+1.000001): no double root at 1
  };
  for (const Case& c : cases) {
    capture.clear();
    int count = -1;
    float roots[4] = {};
    solveQuartic(0, c.a3, c.a2, c.a1, c.a0, &count, roots);
    EXPECT_TRUE(capture.sawExpression("a4 != 0.0"));
    EXPECT_TRUE(rootsAgree(sortedFloats(roots, count), c.roots, 1e-5))
        << c.a3 << " " << c.a2 << " " << c.a1 << " " << c.a0 << " gave " << describe(sortedFloats(roots, count));
  }
}

}  // namespace

}  // namespace poly_maths_test
