// STAND-IN support: the record of the calls that the stand-ins of later modules (battle,
// items, menus, movies, script sprites) receive, and the answers they give,
// so tests can see what the script opcodes asked of them. Game thread.
#pragma once

#include <string>

/// Answers the stand-ins give; tests set them, Standin_Reset restores them.
struct StandinReplies {
    int anim_event = 1; // Entity_TriggerAnimEvent
};
/// The stand-ins' answers. Game thread.
extern StandinReplies g_StandinReplies;

/// Appends one call, printf-formatted ("Battle_StartEncounter(7)").
void Standin_Record(const char *format, ...) __attribute__((format(printf, 1, 2)));
/// The calls recorded since the last take, joined by "; ", and forgets them.
std::string Standin_TakeCalls(void);
/// Forgets the calls and restores the default answers.
void Standin_Reset(void);
