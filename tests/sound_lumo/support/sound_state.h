// The sound state a test changes and puts back.
#pragma once

#include "scoped_env.h"

#include <gtest/gtest.h>

#include <memory>

struct SoundState;

/// Keeps what the sound tests change and puts it back when it goes: the SPU
/// emulator and its registers, the SPU library's state, the CD drive, the
/// fake kernel, LUMO_AUDIO_CLOCK, and the audio output (stopped, at full
/// volume and normal speed, as the process starts).
class SoundStateGuard
{
  public:
    SoundStateGuard();
    ~SoundStateGuard();
    SoundStateGuard(const SoundStateGuard &) = delete;
    SoundStateGuard &operator=(const SoundStateGuard &) = delete;

  private:
    std::unique_ptr<SoundState> m_saved;
    vqtest::EnvGuard m_env;
};

/// Fixture of every sound test: each test leaves the sound state as it found it.
class SoundTest : public ::testing::Test
{
  private:
    SoundStateGuard m_guard;
};
