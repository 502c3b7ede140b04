#include <gtest/gtest.h>

#include "VolumeScale.h"

TEST(VolumeScale, MapsTheControlRangeOntoSixteenBits)
{
    const TVolumeScale scale(-10, 90); // a range that does not start at 0
    const std::pair<uint32_t, long> cases[] = {{0, -10}, {65535, 90}, {32768, 40}, {70000, 90}};
    for (auto [value, raw] : cases)
        EXPECT_EQ(scale.ToRaw(value), raw) << value;
    EXPECT_EQ(scale.FromRaw(-10), 0u);
    EXPECT_EQ(scale.FromRaw(90), 65535u);
    EXPECT_EQ(scale.FromRaw(40), 32768u);
    EXPECT_EQ(scale.FromRaw(-50), 0u); // a driver reporting outside its own range
    EXPECT_EQ(scale.FromRaw(200), 65535u);
}

TEST(VolumeScale, CoarseControlKeepsTheLevelSet)
{
    // 88 steps: level 10 (40960) lands on raw 54, which on its own reads back as 40677,
    // that is level 9.
    TVolumeScale scale(0, 87);
    ASSERT_EQ(scale.ToRaw(40960), 54);
    ASSERT_EQ(scale.FromRaw(54) >> 12, 9u);
    scale.Set(40960);
    EXPECT_EQ(scale.FromRaw(54), 40960u);
    // Someone else moved the control: its own value counts again.
    EXPECT_EQ(scale.FromRaw(53), 39924u);
    // Every level set reads back as itself.
    for (uint32_t level = 0; level <= 15; ++level) {
        scale.Set(level << 12);
        EXPECT_EQ(scale.FromRaw(scale.ToRaw(level << 12)) >> 12, level);
    }
}
