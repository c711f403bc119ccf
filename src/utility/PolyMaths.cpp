#include "utility/PolyMaths.h"

#include <algorithm>
#include <cmath>

#include "utility/Assert.h"

namespace {

// A discriminant this close to 0 against the size of its terms is taken as 0:
// the roots are a double root that rounding has pushed into the complex plane.
// Plain quadratics only carry the rounding of the discriminant itself; the
// factors of a quartic carry the error of a square root taken of a value near
// 0 (a double root of the quartic), which is far larger.
constexpr double ROUNDING_TOLERANCE = 1e-14;
constexpr double QUARTIC_FACTOR_TOLERANCE = 1e-5;
// How far below 0 the squares of Ferrari's e and f may fall by rounding alone.
constexpr double FACTOR_SQUARE_TOLERANCE = 1e-8;

// Real roots of a x^2 + b x + c = 0 in double precision; see solveQuadratic.
int realQuadraticRoots(double a, double b, double c, double* roots, double tolerance = ROUNDING_TOLERANCE) {
  if (a == 0.0) {
    // Linear: b x + c = 0.
    if (b == 0.0) return 0;
    roots[0] = -c / b;
    return 1;
  }
  double disc = b * b - 4.0 * a * c;
  if (disc < 0.0 && -disc <= tolerance * (b * b + std::fabs(4.0 * a * c))) disc = 0.0;
  if (disc < 0.0) return 0;
  const double w = std::sqrt(disc);
  const double k = 1.0 / (2.0 * a);
  roots[0] = (w - b) * k;
  roots[1] = (-b - w) * k;
  return 2;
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
  const double linear = b + root;
  const double constant = c + root * linear;
  double roots[2];
  // The division carries the cubic root's error, as a quartic's factors do.
  const int count = realQuadraticRoots(1.0, linear, constant, roots, QUARTIC_FACTOR_TOLERANCE);
  pSolutions[0] = static_cast<float>(root);
  for (int i = 0; i < count; ++i) pSolutions[1 + i] = static_cast<float>(roots[i]);
  return 1 + count;
}

// The other two roots of the monic cubic y^3 + p y^2 + q y + r that has the
// root y0: those of y^2 + (p + y0) y + (q + y0 (p + y0)). Writes the smallest
// real root of the three to out; false when the other two are complex.
bool smallestOtherResolventRoot(double p, double q, double y0, double& out) {
  double roots[2];
  const double linear = p + y0;
  if (realQuadraticRoots(1.0, linear, q + y0 * linear, roots, QUARTIC_FACTOR_TOLERANCE) < 2) return false;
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
    if (!smallestOtherResolventRoot(resolventP, resolventQ, y, y) || formsComplexFactors(y)) {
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
  const int first = realQuadraticRoots(1.0, g2, h2, roots, QUARTIC_FACTOR_TOLERANCE);
  const int second = realQuadraticRoots(1.0, g1, h1, roots + first, QUARTIC_FACTOR_TOLERANCE);
  for (int i = 0; i < first + second; ++i) pSolutions[i] = static_cast<float>(roots[i]);
  *pNumSolutions = first + second;
}
