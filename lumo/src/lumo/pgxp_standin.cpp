// Stands in for the precise-vertex copy until the GTE's PGXP lands: no
// precise vertices exist yet, so there is nothing to carry. Remove on integration.
#include "lumo/pgxp.h"

void Lumo_GteCopyQueuedPgxpSxy(const void *, void *, int32_t) {}
