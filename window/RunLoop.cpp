#include "ZELcalculationform.h"

// Placeholder: the run loop comes next.
void ZELcalculationform::cmdRun_Click() {}
void ZELcalculationform::TimedWait(double /*seconds*/) {}
