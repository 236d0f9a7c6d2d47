#include <gtest/gtest.h>

#include "monitor/language_monitor.h"

TEST(PortFlags, ClearedAtStartDocAreTheDocumentBits) {
  EXPECT_EQ(LMF_CLEAR_AT_STARTDOC & (LMF_PORT_OPEN | LMF_STATUS_ALIVE | LMF_LAUNCHER_ALIVE), 0u);
}
