// The stock programs' colour tracks (keys colour and frames; the last colour
// is the end colour).
#include "game/effects/stock_fx_data.h"

// Defines one colour track per stock effect part, plus a tint, and rewinds the tracks at start-up.
// In a key the first three numbers are red, green and blue and the fourth is its length in frames,
// so the lengths add up to the time at which the end colour is due. Handlers pass their own age,
// or a scaled age, as the time, which ties a track's total to the life of what it colours. The
// tracks are writable globals shared by the instances of an effect, and StockFx_RewindTracks must
// know each of them through STOCKFX_TRACKS.
const uint8_t g_FieldFxGlowFountainTint[4] = {128, 80, 80, 0};

// Lengths 24, 16 and 8 make 48 frames down to black; the next two tracks keep the same timing with
// other colours.
StockFxColorTrack g_FallingSpriteColorTrack0 = {
    {0, 0},
    {{64, 128, 128, 24, 0, 0}, {0, 64, 128, 16, 0, 0}, {0, 0, 120, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_FallingSpriteColorTrack1 = {
    {0, 0},
    {{160, 110, 0, 24, 0, 0}, {120, 120, 0, 16, 0, 0}, {40, 10, 0, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_BouncingSpriteColorTrack2 = {
    {0, 0},
    {{0, 128, 0, 24, 0, 0}, {0, 64, 10, 16, 0, 0}, {0, 0, 80, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RotatingEffectColorTrack = {
    {0, 0},
    {{0, 0, 0, 8, 0, 0}, {0, 200, 255, 8, 0, 0}, {0, 20, 190, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_PulsingStarFanColorTrack0 = {
    {0, 0}, {{0, 0, 0, 8, 0, 0}, {0, 255, 0, 8, 0, 0}, {0, 40, 100, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_PulsingStarFanColorTrack1 = {
    {0, 0},
    {{0, 0, 0, 8, 0, 0}, {255, 190, 5, 8, 0, 0}, {120, 100, 5, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_CosineSparkColorTrack = {
    {0, 0},
    {{0, 0, 0, 2, 0, 0}, {100, 200, 255, 4, 0, 0}, {0, 10, 120, 6, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RisingSpriteColorTrack = {{0, 0},
                                              {{0, 0, 200, 4, 0, 0},
                                               {200, 200, 200, 4, 0, 0},
                                               {0, 100, 255, 8, 0, 0},
                                               {0, 0, 128, 8, 0, 0},
                                               {0, 0, 0, 0, 0, 0}}};
// The orbit and helical trail tracks below use the same colours with 2 and 4 frames a key instead
// of 6. They are separate objects, so sampling one leaves the heads of the others alone.
StockFxColorTrack g_EmberColorTrack = {
    {0, 0},
    {{200, 160, 16, 6, 0, 0}, {100, 64, 70, 6, 0, 0}, {255, 80, 0, 6, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_ArcingEffectColorTrack = {{0, 0},
                                              {{0, 0, 0, 4, 0, 0},
                                               {250, 200, 200, 4, 0, 0},
                                               {200, 0, 0, 8, 0, 0},
                                               {100, 0, 170, 8, 0, 0},
                                               {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_ArcingSparkColorTrack = {{0, 0},
                                             {{50, 0, 0, 8, 0, 0},
                                              {250, 200, 0, 16, 0, 0},
                                              {100, 50, 0, 16, 0, 0},
                                              {60, 0, 70, 10, 0, 0},
                                              {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_OrbitTrailColorTrack = {
    {0, 0},
    {{200, 160, 16, 2, 0, 0}, {100, 64, 70, 2, 0, 0}, {255, 80, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_VerticalEffectColorTrack = {{0, 0},
                                                {{0, 0, 0, 6, 0, 0},
                                                 {0, 80, 160, 6, 0, 0},
                                                 {0, 160, 0, 6, 0, 0},
                                                 {0, 80, 80, 6, 0, 0},
                                                 {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_HelicalTrailColorTrack = {
    {0, 0},
    {{200, 160, 16, 4, 0, 0}, {100, 64, 70, 4, 0, 0}, {255, 80, 0, 4, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_DampedSparkColorTrack = {
    {0, 0},
    {{200, 160, 160, 6, 0, 0}, {120, 110, 60, 6, 0, 0}, {0, 160, 0, 6, 0, 0}, {0, 0, 0, 0, 0, 0}}};
// Unlike most tracks here this one ends on a light colour, not black, so it does not fade its
// effect out by itself.
StockFxColorTrack g_CosineEffectColorTrack = {
    {0, 0},
    {{0, 0, 0, 8, 0, 0}, {0, 100, 0, 8, 0, 0}, {0, 160, 100, 8, 0, 0}, {160, 200, 160, 0, 0, 0}}};
StockFxColorTrack g_SineSweepColorTrack = {{0, 0},
                                           {{0, 0, 0, 16, 0, 0},
                                            {0, 200, 0, 16, 0, 0},
                                            {0, 160, 100, 16, 0, 0},
                                            {160, 200, 160, 8, 0, 0},
                                            {0, 200, 0, 8, 0, 0},
                                            {0, 0, 0, 0, 0, 0}}};
// The keys begin at frames 0, 24, 26 and 40 and the end is at 72, the life of
// FieldFx_DiamondEmitter. The first two keys are equal to hold the colour while the outline
// spirals in, and white arrives just after it has settled.
StockFxColorTrack g_DiamondParticleColorTrack = {{0, 0},
                                                 {{200, 140, 0, 24, 0, 0},
                                                  {200, 140, 0, 2, 0, 0},
                                                  {255, 255, 255, 14, 0, 0},
                                                  {200, 140, 0, 32, 0, 0},
                                                  {0, 0, 0, 0, 0, 0}}};
// Eight frames in total, as in the inner track below, to match the eight frames FieldFx_RingFlash
// lives.
StockFxColorTrack g_RingFlashColorTrack = {
    {0, 0}, {{200, 200, 200, 4, 0, 0}, {0, 100, 250, 4, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_RingFlashInnerColorTrack = {
    {0, 0}, {{200, 200, 200, 4, 0, 0}, {200, 0, 200, 4, 0, 0}, {0, 0, 0, 0, 0, 0}}};
// 6 + 10 + 16 gives the 32 frames of one FieldFx_JitterSprite.
StockFxColorTrack g_JitterSpriteColorTrack = {
    {0, 0},
    {{0, 0, 0, 6, 0, 0}, {100, 100, 100, 10, 0, 0}, {60, 0, 100, 16, 0, 0}, {0, 0, 0, 0, 0, 0}}};
// Keys begin at 0, 6, 18, 24, 26 and 32 and the end is at 64, when FieldFx_TwinModelEffect
// finishes. With the end key this uses seven of the eight key places.
StockFxColorTrack g_TwinModelColorTrack = {{0, 0},
                                           {{0, 0, 0, 6, 0, 0},
                                            {0, 80, 0, 12, 0, 0},
                                            {50, 128, 0, 6, 0, 0},
                                            {50, 128, 0, 2, 0, 0},
                                            {200, 200, 200, 6, 0, 0},
                                            {100, 100, 100, 32, 0, 0},
                                            {0, 0, 0, 0, 0, 0}}};
// 2 + 6 + 6 gives the 14 frames of one FieldFx_RisingJitterSprite.
StockFxColorTrack g_RisingJitterColorTrack = {
    {0, 0},
    {{0, 0, 0, 2, 0, 0}, {0, 120, 100, 6, 0, 0}, {100, 50, 0, 6, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_DriftingEffectColorTrack = {{0, 0},
                                                {{0, 0, 0, 6, 0, 0},
                                                 {0, 0, 140, 5, 0, 0},
                                                 {150, 150, 150, 5, 0, 0},
                                                 {0, 120, 50, 16, 0, 0},
                                                 {0, 0, 0, 0, 0, 0}}};
// Four keys of 16 frames make 64. Both the emitter's rings and the separate sprites sample this
// track, each by its own age.
StockFxColorTrack g_TiltingSpriteColorTrack = {{0, 0},
                                               {{0, 0, 0, 16, 0, 0},
                                                {0, 100, 200, 16, 0, 0},
                                                {0, 200, 50, 16, 0, 0},
                                                {0, 100, 0, 16, 0, 0},
                                                {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_StarFanRingGlowColorTrack = {
    {0, 0},
    {{0, 0, 0, 16, 0, 0}, {200, 200, 170, 32, 0, 0}, {128, 128, 80, 16, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_StarFanRingGlowSpinColorTrack = {
    {0, 0}, {{0, 0, 0, 8, 0, 0}, {250, 250, 250, 56, 0, 0}, {0, 0, 0, 0, 0, 0}}};
StockFxColorTrack g_ConvergingSpriteColorTrack = {
    {0, 0},
    {{0, 0, 0, 8, 0, 0}, {0, 64, 128, 24, 0, 0}, {128, 128, 0, 16, 0, 0}, {0, 0, 0, 0, 0, 0}}};
// The 64 frames are squeezed into a 28-frame flight: FieldFx_SettlingSprite samples at age * 64 /
// 28, so age 14 reads time 32.
StockFxColorTrack g_SettlingSpriteColorTrack = {{0, 0},
                                                {{0, 0, 0, 8, 0, 0},
                                                 {200, 0, 0, 12, 0, 0},
                                                 {128, 128, 0, 32, 0, 0},
                                                 {200, 128, 0, 12, 0, 0},
                                                 {0, 0, 0, 0, 0, 0}}};
// The keys last 90 frames but the emitter ends at age 86, so the glow is still bright when it
// stops and the final colour is not reached.
StockFxColorTrack g_SettlingEmitterColorTrack = {
    {0, 0}, {{0, 0, 0, 64, 0, 0}, {200, 80, 80, 26, 0, 0}, {255, 224, 200, 0, 0, 0}}};
// Sixteen frames, sampled at two speeds by FieldFx_FlashBurst: directly for the model and ring,
// and stretched over 24 frames for the star fan.
StockFxColorTrack g_FlashBurstColorTrack = {
    {0, 0}, {{255, 255, 255, 8, 0, 0}, {200, 80, 0, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};
// 8 + 8 + 8 gives the 24 frames of the particles of mode 2 in FieldFx_FadeParticle.
StockFxColorTrack g_FadeParticleColorTrack = {
    {0, 0},
    {{80, 80, 80, 8, 0, 0}, {128, 40, 20, 8, 0, 0}, {96, 0, 70, 8, 0, 0}, {0, 0, 0, 0, 0, 0}}};

void StockFx_RewindTracks(void)
{
// The macro becomes one rewind call per entry of STOCKFX_TRACKS. It supplies its own semicolon,
// which is why the list below is expanded without one.
#define STOCKFX_REWIND(name) FieldFx_RewindColorTrack(&name.head);
    STOCKFX_TRACKS(STOCKFX_REWIND)
#undef STOCKFX_REWIND
}
