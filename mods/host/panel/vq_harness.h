// The mods panel and the mods' screens as the headless automation harness
// sees them: its `row` and `rows` commands and its "mod_screen" member.
// Game thread only.
#pragma once

#include <stdio.h>

/// `row PATH` accepts the row whose vq_mods.ini key is PATH as the panel's
/// Enter does; `row PATH=VALUE` steps a toggle, choice or int (a live row
/// through its setter) until its text is VALUE (a toggle also takes 1 or 0,
/// a choice its option number).
/// Writes {"event":"row","path","ok","text"} and a line break to out; text is
/// the row's value text afterwards, null when no row has the path. The
/// settings are then written as when the panel closes.
void vq_harness_row(const char *argument, FILE *out);
/// Writes {"event":"rows","page","rows":[{"label","text"}]} and a line break:
/// the rows of exactly that page in panel order (none for an unknown page).
void vq_harness_rows(const char *page, FILE *out);
/// Writes null, or {"mod","rows","cursor"} while a mod's screen is open.
void vq_harness_mod_screen(FILE *out);

/// The open screen: 1 with the mod that opened it (NULL when unknown), its
/// list's row count and cursor row; 0 while none is open.
int vq_screen_describe(const char **mod, int *rows, int *cursor);
