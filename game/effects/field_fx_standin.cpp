// STAND-IN for the field effects engine: the task-program interpreter does
// not exist yet, so binding checks the program number and its entry as the
// engine will and keeps nothing in the instance.
#include "game/effects/field_fx.h"

#include "game/runtime/pm_runner.h"

#include <cstdio>

int FieldFx_BindTaskProgram(PmInstance *, int program)
{
    if (program < 0 || program >= PM_TASK_PROGRAMS) return -1;
    if (!g_FieldFxTaskPrograms[program]) {
        std::printf("TS No Thread No.%d\n", program);
        return -1;
    }
    return 0;
}
