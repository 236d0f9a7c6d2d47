/*
 * Checks that the library builds and CMYK has four channels.
 */
#include <gtest/gtest.h>
#include "icc/icc_base.h"
TEST(Smoke, Builds) { EXPECT_EQ(ChannelCount(icc::kSigCMYK), 4); }
