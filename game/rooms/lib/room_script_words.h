// Command words of the slot-script machine, for the room classes that
// write their scripts out: constexpr builders, so a script reads as what
// it does.
#pragma once

#include <cstdint>

namespace scriptword
{

/// Starts a slot of type t.
constexpr uint32_t Start(int t)
{
    return 0x00010000u | uint32_t(t & 0xFF);
}
/// Ends the call and skips the next n calls.
constexpr uint32_t Wait(int n)
{
    return 0x00020000u | uint32_t(n & 0xFFFF);
}
/// Register r := v.
constexpr uint32_t Set(int r, int v)
{
    return 0x00100000u | uint32_t(r & 0xF) << 16 | uint32_t(v & 0xFFFF);
}
/// Register r += v.
constexpr uint32_t Add(int r, int v)
{
    return 0x00200000u | uint32_t(r & 0xF) << 16 | uint32_t(v & 0xFFFF);
}
/// Register r := variable n.
constexpr uint32_t FromVar(int r, int n)
{
    return 0x00400000u | uint32_t(r & 0xF) << 16 | uint32_t(n & 0xFFFF);
}
/// Variable n := register r.
constexpr uint32_t ToVar(int n, int r)
{
    return 0x00500000u | uint32_t(r & 0xF) << 16 | uint32_t(n & 0xFFFF);
}
/// Skips `skip` words when register r equals v.
constexpr uint32_t SkipIfEq(int r, int v, int skip)
{
    return 0x10000000u | uint32_t(r & 0xF) << 24 | uint32_t(skip & 0xFF) << 16 |
           uint32_t(v & 0xFFFF);
}
/// Skips `skip` words when register r differs from v.
constexpr uint32_t SkipIfNe(int r, int v, int skip)
{
    return 0x20000000u | uint32_t(r & 0xF) << 24 | uint32_t(skip & 0xFF) << 16 |
           uint32_t(v & 0xFFFF);
}
/// Moves by `skip` words (negative: back; -1 runs this word again).
constexpr uint32_t Jump(int skip)
{
    return 0x30000000u | uint32_t(skip & 0xFF) << 16;
}

} // namespace scriptword
