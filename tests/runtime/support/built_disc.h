// A disc made by the builder once per suite and, for each test, bound as the
// CD drive with the game archive open. The suite names its disc:
//   class Suite : public rt::BuiltDiscTest<Suite> {
//     public:
//       static constexpr const char *kDiscTag = "...";  // temporary folder
//       static constexpr const char *kDiscArgs = "..."; // builder options
//   };
// A suite's own SetUp calls this one first and stops on its fatal failure.
#pragma once

#include "game/runtime/loading/game_disc.h"
#include "host/disc/disc_image.h"
#include "host/game_areas.h"
#include "support/fixtures.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

#include <string>

namespace rt
{

template <class Suite> class BuiltDiscTest : public ::testing::Test
{
  protected:
    static void SetUpTestSuite()
    {
        dir_ = vqtest::NewTempDir(Suite::kDiscTag);
        path_ = vqtest::BuildDisc(dir_ + "/disc", Suite::kDiscArgs);
    }
    void SetUp() override
    {
        ASSERT_FALSE(path_.empty());
        ASSERT_EQ(Host_BindGameAreas(), 0);
        ASSERT_TRUE(vq_disc_open(&image_, path_.c_str()));
        CdRom_BindImage(&image_, nullptr);
        ASSERT_EQ(Asset_OpenVqImage(), 0);
    }
    void TearDown() override
    {
        CdRom_BindImage(nullptr, nullptr);
        vq_disc_close(&image_);
    }
    DiscImage image_{};
    static inline std::string dir_, path_;
};

} // namespace rt
