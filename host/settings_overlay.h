// The settings and pause overlay: its rows and actions and its modal prompts.
#pragma once

/// Asks for the image of disc `disc` (1 or 2): 1 added, 0 not available.
int Host_AddImage(int disc, int required);
/// Runs the action of row `row` on page `page` with step `step`.
void Host_ApplySettingsAction(int page, int row, int step);
/// The overlay's modal movie-skip prompt: 1 skip, 0 keep playing, -1 when the
/// overlay cannot show it.
int Host_OverlayShowSkipPrompt(void);
