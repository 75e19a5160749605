// SystemState with a real settings folder: the tray setting is changed only
// once it is on disk, a failure says why and changes nothing, and the
// placement file round-trips.

#include "system/system_state.h"

#include "system/system_commands.h"
#include "app/commands.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace rv {
namespace {

// Each test gets a fresh temporary folder, and the settings folder sits two levels below it, so
// SystemState must create both "config" and its child before the first write.
class SystemStateTest : public ::testing::Test {
 protected:
  // Without a temporary folder, every path below would be meaningless, so the test stops here.
  void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

  QString folder() const { return tmp_.filePath("config/com.ravelle.dmx"); }
  // Returns "<missing>" when the file cannot be opened, so an absent file stands out in a failed
  // comparison.
  QByteArray file(const QString& name) const {
    QFile f(QDir(folder()).filePath(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }

  QTemporaryDir tmp_;
};

// Checks the exact bytes on disk and that no ".tmp" file is left after the write. It also checks
// that a second SystemState loading the same folder sees the saved value.
TEST_F(SystemStateTest, TheTraySettingIsSavedAndReadAtTheNextStart) {
  SystemState state;
  state.load(folder());
  EXPECT_FALSE(state.settings().minimizeToTray) << "first start: the default";
  const auto saved = state.setMinimizeToTray(true);
  ASSERT_TRUE(saved.isOk()) << saved.error().toStdString();
  EXPECT_TRUE(saved.value().minimizeToTray);
  EXPECT_EQ(file("system.json"), "{\n  \"minimizeToTray\": true\n}\n");
  EXPECT_FALSE(QFile::exists(QDir(folder()).filePath("system.json.tmp")));

  SystemState next;
  next.load(folder());
  EXPECT_TRUE(next.settings().minimizeToTray);
}

// Three failures are checked, each for its message and for the setting staying false: no folder at
// all, a plain file named "config" so the folder cannot be created, and a directory holding the
// "system.json" name so the file cannot be written. The messages end with the system's reason
// text.
TEST_F(SystemStateTest, AChangeThatCannotBeSavedSaysWhyAndChangesNothing) {
  SystemState none;
  none.load(std::nullopt);
  EXPECT_EQ(none.setMinimizeToTray(true).error(), "no settings folder");
  EXPECT_FALSE(none.settings().minimizeToTray);

  // A plain file where the settings folder's parent should be.
  QFile blocker(tmp_.filePath("config"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  SystemState blocked;
  blocked.load(folder());
  EXPECT_EQ(blocked.setMinimizeToTray(true).error(), "could not create " + folder() + ": Not a directory");
  EXPECT_FALSE(blocked.settings().minimizeToTray);
  // The blocker is removed so the next case can create the folder and fail only at the write step.
  ASSERT_TRUE(QFile::remove(tmp_.filePath("config")));

  // Something that is not a file holds the name.
  ASSERT_TRUE(QDir().mkpath(QDir(folder()).filePath("system.json")));
  SystemState unwritable;
  unwritable.load(folder());
  EXPECT_EQ(unwritable.setMinimizeToTray(true).error(),
            "could not write " + QDir(folder()).filePath("system.json") + ": Is a directory");
  EXPECT_FALSE(unwritable.settings().minimizeToTray);
}

// A placement that fails the range check (width 150) is refused and the last good one is still
// returned. With no folder, nothing can be saved.
TEST_F(SystemStateTest, ThePlacementRoundTripsAndAnOutOfRangeOneIsNotWritten) {
  SystemState state;
  state.load(folder());
  EXPECT_FALSE(state.savedPlacement()) << "first start: nothing saved";
  const Placement p{10, 20, 1200, 700, true};
  EXPECT_TRUE(state.savePlacement(p));
  EXPECT_EQ(state.savedPlacement(), p);

  EXPECT_FALSE(state.savePlacement({10, 20, 150, 700, false}));
  EXPECT_EQ(state.savedPlacement(), p) << "the last good placement stays";

  SystemState none;
  none.load(std::nullopt);
  EXPECT_FALSE(none.savePlacement(p));
}

TEST_F(SystemStateTest, TheCommandsAnswerTheSettingsAsSaved) {
  SystemState state;
  state.load(folder());
  QThreadPool pool;
  CommandTable table(pool);
  registerSystemCommands(table, state);
  // Returns the outcome only if the callback fired during call itself; an answer delivered later
  // shows up as the "no answer at once" failure.
  auto call = [&](const QString& name, const QJsonObject& args) {
    std::optional<CommandOutcome> answer;
    table.call({name, args, {}}, [&](const CommandOutcome& o) { answer = o; });
    return answer.value_or(CommandOutcome::fail("no answer at once"));
  };
  EXPECT_EQ(call("system_settings", {}).value.toObject(), (QJsonObject{{"minimizeToTray", false}}));
  EXPECT_EQ(call("system_set_minimize_to_tray", {{"on", true}}).value.toObject(), (QJsonObject{{"minimizeToTray", true}}));
  EXPECT_EQ(call("system_settings", {}).value.toObject(), (QJsonObject{{"minimizeToTray", true}}));
  // A non-boolean "on" is refused with a message naming both the command and the argument.
  EXPECT_EQ(call("system_set_minimize_to_tray", {{"on", "yes"}}).error,
            "system_set_minimize_to_tray: argument \"on\" must be a boolean");
}

}  // namespace
}  // namespace rv
