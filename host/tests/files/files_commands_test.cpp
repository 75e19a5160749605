// The file commands as the page calls them: arguments, results and errors
// through the command layer, and the dialogs answered by the test.

#include "files/files_commands.h"

#include "app/commands.h"
#include "files/dialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <optional>
#include <thread>

namespace rv {
namespace {

// Answers the dialogs as the test says and notes what they were opened with.
class ScriptedDialogs : public Dialogs {
 public:
  // Records "folder:" plus the start folder, then answers at once with the scripted answer. An
  // unset answer plays a cancelled dialog, and the command turns that into a null value.
  void pickFolder(const QString& start, DialogAnswer done) override {
    asked << "folder:" + start;
    done(answer);
  }
  // Records the suggested name and the filter, joined by "|". The tests can then check both the
  // cleaned name and the filter the command chose from the name's extension.
  void saveFile(const QString& suggestedName, const QString& filter, DialogAnswer done) override {
    asked << "save:" + suggestedName + "|" + filter;
    done(answer);
  }

  // Set before each call that opens a dialog. Left unset, it means the user cancelled.
  std::optional<QString> answer;
  // Kept in the order the dialogs were opened, so last() is the most recent one.
  QStringList asked;
};

class FilesCommands : public ::testing::Test {
 protected:
  // The commands are registered against the scripted dialogs before any test runs. Every call then
  // goes through table_ as the page's calls do.
  void SetUp() override {
    ASSERT_TRUE(tmp_.isValid());
    registerFilesCommands(table_, dialogs_);
  }

  // The table may answer on a pool thread. The outcome is stored under the mutex and polled every
  // 2 ms. After 10 s with no answer, the test gets a "no answer" failure instead of hanging.
  CommandOutcome call(const CommandCall& c) {
    std::optional<CommandOutcome> answer;
    std::mutex m;
    table_.call(c, [&](const CommandOutcome& o) {
      const std::lock_guard lock(m);
      answer = o;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
      {
        const std::lock_guard lock(m);
        if (answer) return *answer;
      }
      if (std::chrono::steady_clock::now() > end) return CommandOutcome::fail("no answer");
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  // The arguments travel as a JSON object with no headers.
  CommandOutcome json(const QString& name, const QJsonObject& args) { return call({name, args, {}}); }
  // save_file takes raw bytes as its body, and the file name travels in the "x-name" header.
  CommandOutcome save(const QByteArray& body, QHash<QString, QString> headers) {
    return call({QStringLiteral("save_file"), body, std::move(headers)});
  }

  QTemporaryDir tmp_;
  // pool_ must be declared before table_, because table_ is built with it and members are made in
  // declaration order.
  QThreadPool pool_;
  CommandTable table_{pool_};
  ScriptedDialogs dialogs_;
};

// The "modified" check uses a threshold that only a count of milliseconds since 1970 can pass for
// a file written now, so a count in seconds fails it.
TEST_F(FilesCommands, WriteListReadAndRenameThroughTheCommandLayer) {
  const QString dir = tmp_.filePath("Rigs");
  EXPECT_TRUE(json("files_write", {{"dir", dir}, {"name", "A.json"}, {"data", "{\"a\":1}"}}).isOk);
  const auto listed = json("files_list", {{"dir", dir}});
  ASSERT_TRUE(listed.isOk);
  ASSERT_EQ(listed.value.toArray().size(), 1);
  EXPECT_EQ(listed.value.toArray().at(0).toObject().value("name").toString(), "A.json");
  EXPECT_GT(listed.value.toArray().at(0).toObject().value("modified").toDouble(), 1.6e12);

  // A successful rename answers with a null value.
  EXPECT_TRUE(json("files_rename", {{"dir", dir}, {"from", "A.json"}, {"to", "B.json"}}).value.isNull());
  const auto read = json("files_read", {{"dir", dir}, {"name", "B.json"}});
  ASSERT_TRUE(read.isOk) << read.error.toStdString();
  EXPECT_EQ(read.value.toString(), "{\"a\":1}");

  // A folder of only spaces counts as no folder at all.
  EXPECT_EQ(json("files_read", {{"dir", "  "}, {"name", "B.json"}}).error, "no folder chosen");
  EXPECT_EQ(json("files_write", {{"dir", dir}, {"name", "B.json"}}).error, "files_write: missing argument \"data\"");
  // A folder that does not exist yet lists as empty. The next check shows that a path that is a
  // file is an error instead.
  EXPECT_EQ(json("files_list", {{"dir", tmp_.filePath("nowhere")}}).value.toArray().size(), 0);
  // A folder that fails is an error the page can show, not an empty list.
  EXPECT_EQ(json("files_list", {{"dir", tmp_.filePath("Rigs/B.json")}}).error,
            "could not read the folder " + tmp_.filePath("Rigs/B.json") + ": Not a directory");
}

TEST_F(FilesCommands, TheDefaultFoldersAreInTheDocumentsFolder) {
  const auto dirs = json("files_default_dirs", {});
  ASSERT_TRUE(dirs.isOk) << dirs.error.toStdString();
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  EXPECT_EQ(dirs.value.toObject(), (QJsonObject{{"rigs", documents + "/Ravelle DMX/Rigs"},
                                                {"scenes", documents + "/Ravelle DMX/Scenes"}}));
}

TEST_F(FilesCommands, TheFolderPickerAnswersTheFolderOrNull) {
  dialogs_.answer = tmp_.path();
  // The start folder reaches the dialog unchanged, and the chosen folder comes back as the value.
  EXPECT_EQ(json("files_pick_folder", {{"start", "/somewhere/Rigs"}}).value.toString(), tmp_.path());
  dialogs_.answer.reset();
  // A null start reaches the dialog as an empty string, so it is recorded as "folder:".
  EXPECT_TRUE(json("files_pick_folder", {{"start", QJsonValue::Null}}).value.isNull());
  EXPECT_EQ(dialogs_.asked, (QStringList{"folder:/somewhere/Rigs", "folder:"}));
  // A missing "start" key is an error, unlike a null one.
  EXPECT_EQ(json("files_pick_folder", {}).error, "files_pick_folder: missing argument \"start\"");
}

TEST_F(FilesCommands, SaveFileOpensTheDialogWithACleanNameAndWritesTheBytes) {
  // The explicit length keeps the NUL byte and what follows it, which a plain C string would cut
  // off.
  const QByteArray bytes("{\"rig\":true}\n\xff\x00 raw", 18);
  const QString chosen = tmp_.filePath("exported rig.json");
  dialogs_.answer = chosen;
  // Worked case: "../rigs/Main: hall\\.json" loses its slashes, the colon and the backslash, but
  // keeps the dots, which gives "..rigsMain hall.json".
  const auto saved = save(bytes, {{"x-name", "../rigs/Main: hall\\.json"}});
  ASSERT_TRUE(saved.isOk) << saved.error.toStdString();
  EXPECT_EQ(saved.value.toString(), chosen);
  QFile f(chosen);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), bytes);
  EXPECT_EQ(dialogs_.asked.last(), "save:..rigsMain hall.json|JSON (*.json)");

  // The filter follows the extension: .pdf gives "PDF (*.pdf)".
  save("x", {{"x-name", "setup-sheet.pdf"}});
  EXPECT_EQ(dialogs_.asked.last(), "save:setup-sheet.pdf|PDF (*.pdf)");
  // A name with no extension gets an empty filter.
  save("x", {{"x-name", "README"}});
  EXPECT_EQ(dialogs_.asked.last(), "save:README|");

  // A name outside ASCII travels as a MIME encoded word.
  const QString wide = QStringLiteral("Scène d’été/2.json");
  // An "=?UTF-8?B?…?=" header is decoded from base64 before cleaning, so the slash inside it is
  // dropped like any other.
  save("x", {{"x-name", "=?UTF-8?B?" + QString::fromLatin1(wide.toUtf8().toBase64()) + "?="}});
  EXPECT_EQ(dialogs_.asked.last(), "save:Scène d’été2.json|JSON (*.json)");
}

TEST_F(FilesCommands, SaveFileAnswersNullWhenCancelledAndSaysWhyWhenItCannotWrite) {
  dialogs_.answer.reset();
  const auto cancelled = save("x", {{"x-name", "a.json"}});
  EXPECT_TRUE(cancelled.isOk);
  EXPECT_TRUE(cancelled.value.isNull());

  // The dialog picks a path in a folder that does not exist. save_file does not make the folder,
  // and the error names the path and the system's reason.
  const QString inMissingFolder = tmp_.filePath("no such folder/a.json");
  dialogs_.answer = inMissingFolder;
  EXPECT_EQ(save("x", {{"x-name", "a.json"}}).error,
            "could not write " + inMissingFolder + ": No such file or directory");
}

TEST_F(FilesCommands, SaveFileNeedsRawBytesAndAPlainAsciiName) {
  dialogs_.answer = tmp_.filePath("a.json");
  struct Row {
    const char* what;
    CommandCall call;
    QString error;
  };
  // Only a JSON body gives "expected raw bytes". Every unusable name, including none at all, gives
  // the same header error.
  const Row rows[] = {
      {"JSON body", {"save_file", QJsonValue(QJsonObject{{"name", "a.json"}}), {{"x-name", "a.json"}}},
       "expected raw bytes"},
      {"no header", {"save_file", QByteArray("x"), {}}, "missing x-name header"},
      {"a name outside ASCII", {"save_file", QByteArray("x"), {{"x-name", "Scène.json"}}}, "missing x-name header"},
      {"a control character", {"save_file", QByteArray("x"), {{"x-name", "a\tb.json"}}}, "missing x-name header"},
      {"an encoded word that is not UTF-8", {"save_file", QByteArray("x"), {{"x-name", "=?UTF-8?B?/w==?="}}},
       "missing x-name header"},
  };
  for (const Row& row : rows) EXPECT_EQ(call(row.call).error, row.error) << row.what;
  // Refused calls never reach the dialog, so the checks run before anything is asked of the user.
  EXPECT_TRUE(dialogs_.asked.isEmpty()) << "no dialog for a refused call";
}

}  // namespace
}  // namespace rv
