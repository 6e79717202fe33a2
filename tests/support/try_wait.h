#pragma once
// Waits for a condition while the event loop runs, and fails the GoogleTest test when it does not
// come. QTest's QTRY_ macros report to a QTest run, which a GoogleTest program has not: a wait
// of theirs that times out returns from the test, which then passes.
#include <gtest/gtest.h>

#include <QTest>

// What a wait allows before it fails: a loaded machine is slow to paint, list and map, and the
// whole of it is spent only when the condition never comes.
inline constexpr int kTryWaitMs = 30000;

#define VELMORA_TRY_VERIFY_WITH_TIMEOUT(condition, ms)                           \
  ASSERT_TRUE(QTest::qWaitFor([&] { return static_cast<bool>(condition); }, ms)) \
      << "still false after " << (ms) << " ms: " #condition

#define VELMORA_TRY_VERIFY(condition) VELMORA_TRY_VERIFY_WITH_TIMEOUT(condition, kTryWaitMs)

#define VELMORA_TRY_COMPARE(actual, expected)                                   \
  do {                                                                          \
    if (!QTest::qWaitFor([&] { return (actual) == (expected); }, kTryWaitMs)) { \
      ASSERT_EQ(actual, expected);                                              \
    }                                                                           \
  } while (false)
