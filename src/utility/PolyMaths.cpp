#include "utility/PolyMaths.h"

#include <algorithm>
#include <cmath>

#include "utility/Assert.h"

namespace {

// A factor quadratic of a quartic (or the quadratic left of a cubic) carries the error of
// square roots taken of values near 0, so a double root of the polynomial may reach it as a
// discriminant a little below 0 (in quartics built from double roots: up to 8e-6 of its
// terms for roots up to 5, 9e-5 for roots up to 100). Such a factor names a double root only
// when the polynomial itself confirms one within the pair's spread: a point where its slope
// vanishes and its value is 0 to within RESIDUAL_TOLERANCE of its terms (rounding leaves
// below 1e-16 there; the pair 1 +- 0.001i leaves 7.5e-8 beside the roots 3 and 4, 6e-14 when
// doubled). Otherwise the factor's roots are the complex pair its discriminant says.
constexpr double NEAR_DOUBLE_ROOT_WINDOW = 1e-4;
constexpr double RESIDUAL_TOLERANCE = 1e-14;
// How far below 0 the squares of Ferrari's e and f may fall by rounding alone.
constexpr double FACTOR_SQUARE_TOLERANCE = 1e-8;

// A polynomial by its coefficients, highest power first.
struct Polynomial {
  const double* coefficients;
  int degree;

  // Value, first and second derivative at x, and the sum of the terms' magnitudes.
  void evaluate(double x, double* value, double* slope, double* curve, double* magnitude) const {
    double v = 0.0, d1 = 0.0, d2 = 0.0, m = 0.0;
    const double ax = std::fabs(x);
    for (int i = 0; i <= degree; ++i) {
      d2 = d2 * x + 2.0 * d1;
      d1 = d1 * x + v;
      v = v * x + coefficients[i];
      m = m * ax + std::fabs(coefficients[i]);
    }
    *value = v;
    *slope = d1;
    *curve = d2;
    *magnitude = m;
  }
};

// Whether the polynomial has a double root within reach of x0; *root is where it lies.
bool confirmDoubleRoot(const Polynomial& poly, double x0, double reach, double* root) {
  double x = x0, value = 0.0, slope = 0.0, curve = 0.0, magnitude = 0.0;
  // Newton's steps on the derivative lead to the point where the slope vanishes.
  for (int step = 0; step < 32; ++step) {
    poly.evaluate(x, &value, &slope, &curve, &magnitude);
    if (slope == 0.0 || curve == 0.0 || !std::isfinite(curve)) break;
    const double next = x - slope / curve;
    if (!std::isfinite(next) || std::fabs(next - x0) > reach) break;
    const bool settled = std::fabs(next - x) <= 1e-15 * std::max(1.0, std::fabs(x));
    x = next;
    if (settled) break;
  }
  poly.evaluate(x, &value, &slope, &curve, &magnitude);
  if (!(std::fabs(value) <= RESIDUAL_TOLERANCE * magnitude)) return false;
  *root = x;
  return true;
}

// Real roots of a x^2 + b x + c = 0 (a != 0 unless linear), strictly by the sign of the
// discriminant: a double root given by exact coefficients gives exactly 0, as both products
// round the same value.
int realQuadraticRoots(double a, double b, double c, double* roots) {
  if (a == 0.0) {
    // Linear: b x + c = 0.
    if (b == 0.0) return 0;
    roots[0] = -c / b;
    return 1;
  }
  const double disc = b * b - 4.0 * a * c;
  if (disc < 0.0) return 0;
  const double w = std::sqrt(disc);
  const double k = 1.0 / (2.0 * a);
  roots[0] = (w - b) * k;
  roots[1] = (-b - w) * k;
  return 2;
}

// Real roots of the factor x^2 + g x + h of `whole`; a discriminant a little below 0 is a
// double root when `whole` confirms it (see NEAR_DOUBLE_ROOT_WINDOW).
int factorRoots(double g, double h, const Polynomial& whole, double* roots) {
  const double disc = g * g - 4.0 * h;
  const double terms = g * g + std::fabs(4.0 * h);
  if (disc < 0.0 && -disc <= NEAR_DOUBLE_ROOT_WINDOW * terms) {
    double root = 0.0;
    if (!confirmDoubleRoot(whole, -g / 2.0, std::sqrt(-disc), &root)) return 0;
    roots[0] = roots[1] = root;
    return 2;
  }
  return realQuadraticRoots(1.0, g, h, roots);
}

// Beyond this the intermediate powers of the cubic would overflow a double.
constexpr double CUBIC_LIMIT = 1.2e154;

// The one real root of the cubic with leading coefficient 0.
double solveCubicAsQuadratic(double p, double q, double r, unsigned char* pUsable) {
  double roots[2];
  if (realQuadraticRoots(p, q, r, roots) == 0) {
    *pUsable = 0;
    return 0.0;
  }
  return roots[0];
}

// All real roots of a x^3 + b x^2 + c x + d = 0 (a != 0): the cubic's root,
// then the roots of the quadratic left after dividing it out.
int solveCubicAllRoots(double a, double b, double c, double d, float* pSolutions) {
  unsigned char usable = 1;
  const double root = solveCubic(a, b, c, d, &usable);
  if (!usable) return 0;
  b /= a;
  c /= a;
  d /= a;
  const double linear = b + root;
  const double constant = c + root * linear;
  double roots[2];
  // The division carries the cubic root's error, as a quartic's factors do.
  const double monic[4] = {1.0, b, c, d};
  const int count = factorRoots(linear, constant, Polynomial{monic, 3}, roots);
  pSolutions[0] = static_cast<float>(root);
  for (int i = 0; i < count; ++i) pSolutions[1 + i] = static_cast<float>(roots[i]);
  return 1 + count;
}

// The other two roots of the monic cubic y^3 + p y^2 + q y + r that has the
// root y0: those of y^2 + (p + y0) y + (q + y0 (p + y0)). Writes the smallest
// real root of the three to out; false when the other two are complex.
bool smallestOtherResolventRoot(double p, double q, double r, double y0, double& out) {
  double roots[2];
  const double linear = p + y0;
  const double resolvent[4] = {1.0, p, q, r};
  if (factorRoots(linear, q + y0 * linear, Polynomial{resolvent, 3}, roots) < 2) return false;
  out = std::min({y0, roots[0], roots[1]});
  return true;
}

// The quartic's lower-degree fallback when a4 is 0.
int solveQuarticAsCubic(double a3, double a2, double a1, double a0, float* pSolutions) {
  if (a3 == 0.0) {
    int count = 0;
    solveQuadratic(a2, a1, a0, &count, pSolutions);
    return count;
  }
  return solveCubicAllRoots(a3, a2, a1, a0, pSolutions);
}

}  // namespace

double cubeRoot(double x) { return x >= 0.0 ? std::pow(x, 1.0 / 3.0) : -std::pow(-x, 1.0 / 3.0); }

double cosThirdAcos(double x) {
  // Callers pass values in [-1, 1] up to rounding; acos is NaN just outside.
  return std::cos(std::acos(std::clamp(x, -1.0, 1.0)) / 3.0);
}

void solveQuadratic(double a, double b, double c, int* pNumSolutions, float* pSolutions) {
  double roots[2];
  const int count = realQuadraticRoots(a, b, c, roots);
  for (int i = 0; i < count; ++i) pSolutions[i] = static_cast<float>(roots[i]);
  *pNumSolutions = count;
}

double solveCubic(double a, double p, double q, double r, unsigned char* pUsable) {
  if (a == 0.0) return solveCubicAsQuadratic(p, q, r, pUsable);
  if (a != 1.0) {
    p /= a;
    q /= a;
    r /= a;
  }

  if (std::fabs(p) > CUBIC_LIMIT) return -p;
  if (std::fabs(q) > CUBIC_LIMIT) return q > 0.0 ? -r / q : -std::sqrt(-q);
  if (std::fabs(r) > CUBIC_LIMIT) return -cubeRoot(r);

  // With x = y - po3 the cubic becomes y^3 + 3 uo3 y + v = 0.
  const double po3 = p / 3.0;
  const double po3sq = po3 * po3;
  if (po3sq > CUBIC_LIMIT) return -p;
  const double v = po3 * (2.0 * po3sq - q) + r;
  if (std::fabs(v) > CUBIC_LIMIT) return -p;

  const double uo3 = q / 3.0 - po3sq;
  const double disc = v * v + 4.0 * uo3 * uo3 * uo3;

  if (disc > 0.0) {
    // One real root (Cardano), in the form that avoids cancellation.
    const double m = (v <= 0.0) ? (std::sqrt(disc) - v) / 2.0 : (-v - std::sqrt(disc)) / 2.0;
    const double w = cubeRoot(m);
    return (w == 0.0) ? -po3 : w - uo3 / w - po3;
  }
  if (uo3 >= 0.0) return cubeRoot(v) - po3;

  // Three real roots (trigonometric form).
  const double s3 = std::sqrt(-uo3);
  const double t3 = -uo3 * s3;
  if (t3 == 0.0) {
    *pUsable = 0;
    return 0.0;
  }
  const double c = cosThirdAcos(-v / (2.0 * t3));
  if (po3 < 0.0) return 2.0 * s3 * c - po3;  // the largest root
  const double q2 = 1.0 - c * c;
  if (q2 > 0.0) return (-c - std::sqrt(q2) * std::sqrt(3.0)) * s3 - po3;  // the smallest root
  return -c * s3 - po3;
}

void solveQuartic(double a4, double a3, double a2, double a1, double a0, int* pNumSolutions, float* pSolutions) {
  ASSERT(a4 != 0.0);
  if (a4 == 0.0) {
    *pNumSolutions = solveQuarticAsCubic(a3, a2, a1, a0, pSolutions);
    return;
  }
  if (a4 != 1.0) {
    a3 /= a4;
    a2 /= a4;
    a1 /= a4;
    a0 /= a4;
  }
  // x^4 + a x^3 + b x^2 + c x + d
  const double a = a3, b = a2, c = a1, d = a0;

  // Ferrari: x^4 + ... = (x^2 + ha x - hy)^2 - (e x + f)^2 for a root y of the resolvent cubic.
  const double ha = a / 2.0;
  const double resolventP = b, resolventQ = a * c - 4.0 * d, resolventR = (ha * ha - b) * 4.0 * d + c * c;
  unsigned char usable = 1;
  double y = solveCubic(1.0, resolventP, resolventQ, resolventR, &usable);
  if (!usable) {
    *pNumSolutions = 0;
    return;
  }

  // e2 and f2 are the squares of e and f. A clearly negative one makes e or f
  // imaginary: this root of the resolvent pairs the quartic's roots into
  // complex factors, whose real roots would be no roots of the quartic at all
  // (x^4 - 4x^2 + 100 would show four). That happens beside a complex pair
  // when the other two roots are a double root, or in a biquadratic; the
  // smallest root of the resolvent always pairs them into real factors.
  auto formsComplexFactors = [&](double root) {
    const double hr = root / 2.0;
    const double e2r = ha * ha - b - root;
    const double f2r = hr * hr - d;
    return e2r < -FACTOR_SQUARE_TOLERANCE * (ha * ha + std::fabs(b) + std::fabs(root)) ||
           f2r < -FACTOR_SQUARE_TOLERANCE * (hr * hr + std::fabs(d));
  };
  if (formsComplexFactors(y)) {
    if (!smallestOtherResolventRoot(resolventP, resolventQ, resolventR, y, y) || formsComplexFactors(y)) {
      *pNumSolutions = 0;
      return;
    }
  }
  const double hy = y / 2.0;
  const double e2 = ha * ha - b - y;
  const double f2 = hy * hy - d;
  const double g = -(a * y / 4.0 + c / 2.0);

  // e*e = e2, f*f = f2, e*f = g. Take the better conditioned square root and
  // derive the other by division, but only from a positive radicand: a zero
  // or rounded-negative one would give a NaN or an infinite factor.
  double e = 0.0, f = 0.0;
  bool chosen = false;
  if (a * y * c >= 0.0) {
    if (b < 0.0 && y < 0.0 && e2 > 0.0) {
      e = std::sqrt(e2);
      f = g / e;
      chosen = true;
    } else if (d < 0.0 && f2 > 0.0) {
      f = std::sqrt(f2);
      e = g / f;
      chosen = true;
    }
  }
  if (!chosen) {
    e = e2 > 0.0 ? std::sqrt(e2) : 0.0;
    f = f2 > 0.0 ? std::sqrt(f2) : 0.0;
    if (g < 0.0) f = -f;
  }

  // Factors x^2 + g2 x + h2 and x^2 + g1 x + h1, with g1 g2 = b + y and
  // h1 h2 = d used to avoid cancellation in the smaller coefficient.
  double g2 = ha + e, g1 = ha - e;
  double h2 = f - hy, h1 = -hy - f;
  if (b * y > 0.0) {
    if (a * e > 0.0) {
      g1 = (b + y) / g2;
    } else if (a * e < 0.0) {
      g2 = (b + y) / g1;
    }
  }
  if (f * y < 0.0) {
    h1 = d / h2;
  } else if (f * y > 0.0) {
    h2 = d / h1;
  }

  double roots[4];
  const double monic[5] = {1.0, a, b, c, d};
  const Polynomial quartic{monic, 4};
  const int first = factorRoots(g2, h2, quartic, roots);
  const int second = factorRoots(g1, h1, quartic, roots + first);
  for (int i = 0; i < first + second; ++i) pSolutions[i] = static_cast<float>(roots[i]);
  *pNumSolutions = first + second;
}
