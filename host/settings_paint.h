// The three overlay screens painted into the overlay surface at scale s:
// the settings panel, the movie-skip prompt and the screenshot dialog.
#pragma once

void OverlayPaint(float s);
void OverlayPaintPrompt(float s);
void OverlayPaintScreenshot(float s);
