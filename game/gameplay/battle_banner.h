// Battle scan and notice banners.
#pragma once

#include <cstdint>

struct FieldActor;

/// The actor the scan spell showed, or null. Game thread.
extern FieldActor *g_BattleScanPanel;
/// The scan banner's word: bits 0-7 countdown, 8-9 phase, 10-11 HP line,
/// 12-18 weakness lines pending. Game thread.
extern uint32_t g_BattleScanPanelWord;
