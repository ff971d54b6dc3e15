// The last step of every module's output: the result times the output's level plus its offset, in
// double, rounded to a float once. Kernels take it as two numbers, so that their block loops can
// write finished samples without knowing the port they are written to.
#pragma once

struct SyOutputScale {
  double level = 1.0;
  double offset = 0.0;

  float operator()(double y) const { return float(y * level + offset); }
};
