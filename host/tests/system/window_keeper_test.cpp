// Where a saved window comes back: where it was while enough of it is on a
// screen that is there, else in the middle of the primary screen.

#include "system/window_keeper.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

TEST(WindowKeeper, AWindowComesBackOnAScreenThatIsThere) {
  const QList<QRect> oneScreen{QRect(0, 0, 1600, 1000)};
  const QList<QRect> twoScreens{QRect(0, 0, 1600, 1000), QRect(1600, 0, 1920, 1080)};
  struct Row {
    const char* what;
    QRect saved;
    QList<QRect> screens;
    QRect restored;
  };
  const Row rows[] = {
      {"on the screen", {100, 80, 1200, 800}, oneScreen, {100, 80, 1200, 800}},
      {"partly off, still easy to take hold of", {1400, 900, 1200, 800}, oneScreen, {1400, 900, 1200, 800}},
      {"on the second screen", {1700, 50, 1440, 900}, twoScreens, {1700, 50, 1440, 900}},
      {"on a second screen that is gone", {1700, 50, 1440, 900}, oneScreen, {80, 50, 1440, 900}},
      {"a sliver left on screen", {1560, 50, 800, 600}, oneScreen, {400, 200, 800, 600}},
      {"larger than the screen left", {2000, 0, 3000, 2000}, oneScreen, {0, 0, 1600, 1000}},
      {"no screens known", {5000, 5000, 800, 600}, {}, {5000, 5000, 800, 600}},
  };
  for (const Row& row : rows) EXPECT_EQ(keepOnScreen(row.saved, row.screens), row.restored) << row.what;
}

}  // namespace
}  // namespace rv
