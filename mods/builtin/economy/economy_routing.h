// Junk routing and the Diraz hand-in of vq_economy: the frame state the loot
// tick and the item hooks share. Game thread only.
#pragma once

#include <stddef.h>
#include <stdint.h>

struct VqRouting {
    int last_toggle = -1; /* -1 before the first tick */
    uint32_t frame = 0;   /* ticks so far */
    int was_in_battle = 0;
    uint32_t pending = 0; /* the Junk the reward list's Junk entry stands for */
    int bag_junk = 0;     /* bag Junk when that entry was added */
    int junk_left = 0;    /* the list was seen with the entry still in it */
    int steal = 0;        /* the next item add is a steal */
    int highlight = 0;    /* stolen item to mark in the message, 0 none */
    uint32_t highlight_frame = 0;
    /* Diraz */
    int scene = 0, after_scene = 0, counter_dropped = 0, swapped = 0, saved_limit = 0;
    uint16_t last_counter = 0;
    uint32_t virtual_count = 0; /* Junk still lendable in this scene */
    uint32_t stamp = 0;         /* frame of the last hand-in activity */
    int free_frames = 0;
};
extern VqRouting g_vq_routing;

/// The "Diraz hand-in" choice (0 "Next gun", 1 "All Junk") and the debug
/// "Empty steal Junk" amount.
extern int g_vq_handin_choice;
extern int g_vq_steal_debug;

/// A reward row's text: the name (up to its end byte, at most 16 bytes,
/// whole letters), a space and x in game letters, the amount's digits, 0xFF.
/// The bytes written before the 0xFF, or -1 when size is too small.
int vq_junk_row_text(uint8_t *out, size_t size, const uint8_t *name, uint32_t amount);
