// The field effects engine: the task-program class that runs effect types
// 85 to 188.
#pragma once

struct PmInstance;

/// Binds task program `program` (below 104) to an effect-module instance: 0,
/// or -1 ("TS No Thread No.%d") when the program number is out of range or
/// its entry is empty.
int FieldFx_BindTaskProgram(PmInstance *instance, int program);
