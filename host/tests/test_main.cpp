#include <QCoreApplication>
#include <gtest/gtest.h>

// Tests that deliver events or run worker commands need a Qt application
// object; one per process, made before any test runs.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
