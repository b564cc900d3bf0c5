// Carries the version 5.1.2600.0: parts above 255 show whether both bytes are read.
#include "WersjaZasob.h"

WIRMAX_OSADZ_WERSJE(5, 1, 2600, 0)

int main() { return 0; }
