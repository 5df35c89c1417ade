// A library status in a test assertion: ASSERT_TRUE(succeeded(loadephemerides())) fails with the status's code
// and message.
#pragma once

#include <gtest/gtest.h>

#include "platform/status.h"

inline ::testing::AssertionResult succeeded(const Tstatus& status) {
  if (status.ok()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "code " << status.code << ": " << status.message;
}
