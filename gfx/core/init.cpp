// Library start-up.
#include "quorb_olvane.h"

QUORB_API(int32_t) Olvane_Init_Lib(void) { return 1; }
