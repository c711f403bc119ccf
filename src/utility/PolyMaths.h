#pragma once
// Closed-form polynomial solvers. They work in double precision and hand back
// the roots as floats. A zero leading coefficient falls back to the polynomial
// of the next lower degree.

// Real roots of a x^2 + b x + c = 0. Two roots (a double root twice) or none;
// with a = 0 the root of the linear equation, or none when b is 0 as well.
void solveQuadratic(double a, double b, double c, int* pNumSolutions, float* pSolutions);

// One real root of a x^3 + p x^2 + q x + r = 0. *pUsable is cleared when no
// root could be formed and left alone otherwise, so callers set it first.
double solveCubic(double a, double p, double q, double r, unsigned char* pUsable);

// Real roots of a4 x^4 + a3 x^3 + a2 x^2 + a1 x + a0 = 0 by Ferrari's method:
// 0, 2 or 4 roots, repeated roots as often as the factor quadratics give them,
// unsorted. Up to 4 roots are written.
void solveQuartic(double a4, double a3, double a2, double a1, double a0, int* pNumSolutions, float* pSolutions);

double cubeRoot(double x);      // real cube root, also of negative values
double cosThirdAcos(double x);  // cos(acos(x) / 3)
