// The title screen's effects: seven task programs run as effect types 108
// to 114.
#pragma once

/// Resets the title effects' shared state and binds their seven task
/// programs as programs 108 to 114 of g_FieldFxTaskPrograms. Game thread.
void TitleFx_BindTaskPrograms(void);
