// The headless scene shared by the software and GPU scene tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vqtest
{

/// The bytes of a file (empty when it cannot be read).
std::vector<uint8_t> ReadBytes(const std::string &path);
/// Uploads the textures, draws the scene through the SDK and shows it.
void DrawSceneFrame();
/// Compares 16-bit pixels and names the first differences.
void ExpectSamePixels(const uint16_t *got, const uint16_t *want, int width, int height);
/// Runs tools/fixtures/gpu_scene_fixture.py into `dir`.
void RunFixtureBuilder(const std::string &dir);

} // namespace vqtest
