// Entity drawing, fades and vertex lighting.
#pragma once

/// A placeholder step of the frame loop and the garbage collection; does nothing.
void Render_Noop(void);
