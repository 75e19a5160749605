// The host's settings files: what is read from them (anything broken gives
// the defaults or no placement) and exactly what is written.

#include "system/settings_files.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

// Only a JSON object whose minimizeToTray is a real boolean gives that value, and other members
// are ignored; a string "true", the number 1, a missing member, a top-level array, truncated text
// and empty input all give false.
TEST(SettingsFiles, TheTraySettingIsReadWhenItIsABooleanAndDefaultsOtherwise) {
  struct Row {
    QByteArray json;
    bool minimizeToTray;
  };
  const Row rows[] = {
      {R"({"minimizeToTray": true})", true},
      {R"({"minimizeToTray": false, "other": 1})", false},
      {R"({"minimizeToTray": "true"})", false},
      {R"({"minimizeToTray": 1})", false},
      {R"({})", false},
      {R"([true])", false},
      {R"({"minimizeToTray": tr)", false},
      {"", false},
  };
  // The row's JSON goes into the failure message so a failing row can be told apart from the
  // others.
  for (const Row& row : rows) EXPECT_EQ(readSystemSettings(row.json).minimizeToTray, row.minimizeToTray) << row.json.data();
}

// The rows fix the ranges: x of -100000, y of 100000, width 200 and height 150 pass, while width
// 150, height 149, x 200000 and width 100001 fail. Member order is free, but all five members must
// be present with the right JSON type; a fraction, a quoted number, a missing or numeric
// maximized, 1e300 and cut-off text each give nullopt.
TEST(SettingsFiles, APlacementIsReadOnlyWhenWholeAndInRange) {
  const Placement fine{-1920, 40, 1440, 900, true};
  struct Row {
    QByteArray json;
    std::optional<Placement> placement;
  };
  const Row rows[] = {
      {R"({"x": -1920, "y": 40, "width": 1440, "height": 900, "maximized": true})", fine},
      {R"({"maximized": false, "height": 150, "width": 200, "y": 100000, "x": -100000})",
       Placement{-100000, 100000, 200, 150, false}},
      {R"({"x": 0, "y": 0, "width": 150, "height": 900, "maximized": false})", std::nullopt},
      {R"({"x": 200000, "y": 0, "width": 1440, "height": 900, "maximized": true})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 1440, "height": 149, "maximized": false})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 100001, "height": 900, "maximized": false})", std::nullopt},
      {R"({"x": 0.5, "y": 0, "width": 1440, "height": 900, "maximized": false})", std::nullopt},
      {R"({"x": "0", "y": 0, "width": 1440, "height": 900, "maximized": false})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 1440, "height": 900})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 1440, "height": 900, "maximized": 1})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 1e300, "height": 900, "maximized": false})", std::nullopt},
      {R"({"x": 0, "y": 0, "width": 1440, "hei)", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(readPlacement(row.json), row.placement) << row.json.data();
}

// The writer uses a two-space indent, members in the struct's order and a trailing newline.
// Writing then reading gives back the same value, and the temporary name is the settings name with
// ".tmp" appended.
TEST(SettingsFiles, FilesAreWrittenWithTwoSpacesInMemberOrderAndReadBack) {
  EXPECT_EQ(systemSettingsJson({true}), "{\n  \"minimizeToTray\": true\n}\n");
  const Placement p{-12, 34, 1440, 900, false};
  EXPECT_EQ(placementJson(p),
            "{\n  \"x\": -12,\n  \"y\": 34,\n  \"width\": 1440,\n  \"height\": 900,\n  \"maximized\": false\n}\n");
  EXPECT_EQ(readPlacement(placementJson(p)), p);
  EXPECT_EQ(readSystemSettings(systemSettingsJson({true})).minimizeToTray, true);
  EXPECT_EQ(temporaryNameForSettings("system.json"), "system.json.tmp");
  EXPECT_EQ(temporaryNameForSettings("window.json"), "window.json.tmp");
}

}  // namespace
}  // namespace rv
