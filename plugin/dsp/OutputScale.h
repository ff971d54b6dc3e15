// An output port's level and offset as a kernel's block loop applies them to what it computed:
// y x level + offset in double, rounded to a 32-bit float as it is stored. The loops take it by
// value, so that the two numbers stay in registers.
#pragma once

struct OutputScale {
  double level = 1.0;
  double offset = 0.0;

  float operator()(double y) const { return float(y * level + offset); }
};
