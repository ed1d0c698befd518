#include "ZELcalculationform.h"

// Placeholder: the run controls come next.
void ZELcalculationform::cmdStep_Click() {}
void ZELcalculationform::cmdPause_Click() {}
void ZELcalculationform::cmdNGroups_Click() {}
void ZELcalculationform::cmdHelp_Click() {}
void ZELcalculationform::cmdQuit_Click() {}
