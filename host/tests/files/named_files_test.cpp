// The named files in a real folder: writing through the temporary file and
// the replace, reading, listing as the page sees a folder, and renaming
// that never writes over somebody else's file.

#include "files/named_files.h"

#include "files/file_names.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace rv {
namespace {

class NamedFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(tmp_.isValid()); }

  QString folder(const QString& sub = {}) const { return sub.isEmpty() ? tmp_.path() : tmp_.filePath(sub); }
  QString path(const QString& name) const { return tmp_.filePath(name); }

  void put(const QString& name, const QByteArray& bytes) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
    f.write(bytes);
  }
  QByteArray contents(const QString& name) const {
    QFile f(path(name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
  }
  // Sets a file's last-write time, in seconds since 1970.
  void dateAt(const QString& name, time_t seconds) const {
    const utimbuf times{seconds, seconds};
    ASSERT_EQ(::utime(QFile::encodeName(path(name)).constData(), &times), 0);
  }
  QStringList entries() const {
    return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                       QDir::Name);
  }

  QTemporaryDir tmp_;
};

TEST_F(NamedFiles, AWriteReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  ASSERT_EQ(writeNamedFile(folder(), "Main hall.json", "{\"v\": 1}"), "");
  ASSERT_EQ(writeNamedFile(folder(), "Main hall.json", "{\"v\": 2, \"name\": \"Scène\"}"), "");
  EXPECT_EQ(contents("Main hall.json"), "{\"v\": 2, \"name\": \"Scène\"}");
  EXPECT_EQ(entries(), QStringList{"Main hall.json"});

  const auto read = readNamedFile(folder(), "Main hall.json");
  ASSERT_TRUE(read.isOk());
  EXPECT_EQ(read.value(), "{\"v\": 2, \"name\": \"Scène\"}");
}

TEST_F(NamedFiles, AFolderThatIsNotThereYetIsMadeOnTheFirstWrite) {
  const QString deep = folder("Documents/Ravelle DMX/Rigs");
  ASSERT_EQ(writeNamedFile(deep, "a.json", "{}"), "");
  EXPECT_TRUE(QFile::exists(deep + "/a.json"));
}

TEST_F(NamedFiles, TheLongestAcceptedNamesAreWrittenReadListedAndRenamed) {
  const QString ascii = QString(kMaxNameBytes - 5, 'r') + ".json";
  const QString wide = QString(122, QChar(0x00E9)) + ".json";  // 249 bytes
  for (const QString& name : {ascii, wide}) {
    ASSERT_EQ(writeNamedFile(folder(), name, "first"), "") << name.toStdString();
    ASSERT_EQ(writeNamedFile(folder(), name, "second"), "") << name.toStdString();
    EXPECT_EQ(readNamedFile(folder(), name).value(), "second");
  }
  const auto listed = listNamedFiles(folder());
  ASSERT_TRUE(listed.isOk()) << listed.error().toStdString();
  ASSERT_EQ(listed.value().size(), 2u);
  const QString renamed = QString(kMaxNameBytes - 5, 's') + ".json";
  ASSERT_EQ(renameNamedFile(folder(), ascii, renamed), "");
  EXPECT_EQ(readNamedFile(folder(), renamed).value(), "second");
  EXPECT_EQ(entries().size(), 2) << "no temporary file left behind";
}

TEST_F(NamedFiles, FailuresSayWhatAndWhereAndLeaveTheOldFileWhole) {
  put("blocker", "a plain file where a folder should be");
  EXPECT_EQ(writeNamedFile(folder("blocker/Rigs"), "a.json", "{}"),
            "could not make the folder " + folder("blocker/Rigs") + ": Not a directory");

  // Something that is not a file holds the name: the rename onto it fails.
  ASSERT_TRUE(QDir(folder()).mkdir("taken.json"));
  EXPECT_EQ(writeNamedFile(folder(), "taken.json", "{}"),
            "could not write " + path("taken.json") + ": Is a directory");
  EXPECT_FALSE(QFile::exists(path(".taken.json.saving"))) << "the temporary file is removed when the rename fails";

  EXPECT_EQ(readNamedFile(folder(), "gone.json").error(),
            "could not read " + path("gone.json") + ": No such file or directory");
  EXPECT_EQ(readNamedFile(folder(), "taken.json").error(), "could not read " + path("taken.json") + ": Is a directory");
  // A pipe would hold the reading thread until something wrote to it.
  ASSERT_EQ(::mkfifo(QFile::encodeName(path("pipe.json")).constData(), 0600), 0);
  EXPECT_EQ(readNamedFile(folder(), "pipe.json").error(), "could not read " + path("pipe.json") + ": not a plain file");

  // The rules come first, before anything touches the disk.
  EXPECT_EQ(writeNamedFile("", "a.json", "{}"), "no folder chosen");
  EXPECT_EQ(writeNamedFile(folder(), "../a.json", "{}"), "\"../a.json\" has a character a file name can't hold");
  EXPECT_EQ(readNamedFile(folder(), "con.json").error(), "\"con.json\" is a name Windows keeps for itself");
}

TEST_F(NamedFiles, AStaleTemporaryFileOrALinkInItsPlaceIsNeverWrittenThrough) {
  put("outside", "not to be touched");
  ASSERT_EQ(::symlink(QFile::encodeName(path("outside")).constData(),
                      QFile::encodeName(path(".a.json.saving")).constData()),
            0);
  ASSERT_EQ(writeNamedFile(folder(), "a.json", "new"), "");
  EXPECT_EQ(contents("a.json"), "new");
  EXPECT_EQ(contents("outside"), "not to be touched");
}

TEST_F(NamedFiles, ListingShowsValidPlainFilesNewestFirstThenByName) {
  put("old.json", "1");
  dateAt("old.json", 1000000000);
  put("b tie.json", "2");
  dateAt("b tie.json", 1700000000);
  put("B tie.json", "2");  // byte order: "B" before "a" before "b"
  dateAt("B tie.json", 1700000000);
  put("a tie.json", "2");
  dateAt("a tie.json", 1700000000);
  put("new.json", "3");
  dateAt("new.json", 1750000000);
  put("linked target.txt", "4");
  dateAt("linked target.txt", 1600000000);
  ASSERT_EQ(::symlink("linked target.txt", QFile::encodeName(path("link.json")).constData()), 0);

  // Left out: other extensions and cases, hidden and temporary files,
  // device names, folders and links to them, broken links, names that are
  // not UTF-8, files dated before 1970.
  put("notes.txt", "x");
  put("upper.JSON", "x");
  put(".a.json.saving", "x");
  put("nul.json", "x");
  ASSERT_TRUE(QDir(folder()).mkdir("folder.json"));
  ASSERT_EQ(::symlink("folder.json", QFile::encodeName(path("dirlink.json")).constData()), 0);
  ASSERT_EQ(::symlink("nowhere", QFile::encodeName(path("broken.json")).constData()), 0);
  ASSERT_EQ(::symlink("loop.json", QFile::encodeName(path("loop.json")).constData()), 0);
  {
    const QByteArray latin1 = QFile::encodeName(tmp_.path()) + "/caf\xe9.json";
    FILE* raw = std::fopen(latin1.constData(), "w");
    ASSERT_NE(raw, nullptr);
    std::fclose(raw);
  }
  put("before 1970.json", "x");
  dateAt("before 1970.json", -86400);

  const auto listing = listNamedFiles(folder());
  ASSERT_TRUE(listing.isOk()) << "links that lead nowhere are left out, not a failure: " << listing.error().toStdString();
  const std::vector<ListedFile>& listed = listing.value();
  QStringList names;
  for (const ListedFile& f : listed) names << f.name;
  EXPECT_EQ(names, (QStringList{"new.json", "B tie.json", "a tie.json", "b tie.json", "link.json", "old.json"}));

  EXPECT_EQ(listed.front().modifiedMs, 1750000000000LL);
  const QJsonArray json = toJson(listed);
  EXPECT_EQ(json.at(0).toObject().value("name").toString(), "new.json");
  EXPECT_EQ(json.at(0).toObject().value("modified").toDouble(), 1750000000000.0);
  // Qt cannot name it, so it would keep the temporary folder from going.
  ::unlink((QFile::encodeName(tmp_.path()) + "/caf\xe9.json").constData());
}

TEST_F(NamedFiles, AFolderNotThereYetListsAsEmpty) {
  const auto listed = listNamedFiles(folder("not there/Rigs"));
  ASSERT_TRUE(listed.isOk()) << listed.error().toStdString();
  EXPECT_TRUE(listed.value().empty());
}

// A folder that is there but cannot be read must not pass for an empty one:
// autosave would take every name as free. Each row breaks a real folder
// that holds a file, and the listing must fail naming the folder and why.
TEST_F(NamedFiles, AFolderThatCannotBeReadIsAnErrorNotAnEmptyList) {
  const bool root = ::geteuid() == 0;
  struct Row {
    const char* what;
    // Root reads and searches any folder whatever its mode, so the mode
    // rows only run as an ordinary user; the others fail for root too.
    bool needsUser;
    std::function<void(const QString& dir)> breakIt;
    QString reason;
  };
  const auto chmodTo = [](mode_t mode) {
    return [mode](const QString& dir) { ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), mode), 0); };
  };
  const Row rows[] = {
      {"no rights at all (mode 000)", true, chmodTo(0), "Permission denied"},
      {"readable but not searchable (mode 444)", true, chmodTo(0444), "Permission denied"},
      {"the folder replaced by a file", false,
       [](const QString& dir) {
         ASSERT_TRUE(QDir(dir).removeRecursively());
         QFile f(dir);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
       },
       "Not a directory"},
      {"the folder replaced by a link to itself", false,
       [](const QString& dir) {
         ASSERT_TRUE(QDir(dir).removeRecursively());
         ASSERT_EQ(::symlink(QFile::encodeName(dir).constData(), QFile::encodeName(dir).constData()), 0);
       },
       "Too many levels of symbolic links"},
  };
  for (const Row& row : rows) {
    if (row.needsUser && root) continue;
    QTemporaryDir base;
    const QString dir = base.filePath("Rigs");
    ASSERT_EQ(writeNamedFile(dir, "Main hall.json", "{}"), "") << row.what;
    ASSERT_TRUE(listNamedFiles(dir).isOk()) << row.what;
    row.breakIt(dir);
    const auto listed = listNamedFiles(dir);
    EXPECT_FALSE(listed.isOk()) << row.what << ": listed " << (listed.isOk() ? listed.value().size() : 0) << " files";
    EXPECT_EQ(listed.error(), "could not read the folder " + dir + ": " + row.reason) << row.what;
    ::chmod(QFile::encodeName(dir).constData(), 0700);  // so the temporary folder can go
  }
  EXPECT_EQ(listNamedFiles("").error(), "no folder chosen");
  EXPECT_EQ(listNamedFiles("relative/folder").error(), "the folder \"relative/folder\" is not a full path");
}

// A file is only read up to a size no rig or scene set comes near; a huge
// one is refused before it is read. Sparse files, so the test costs no disk.
TEST_F(NamedFiles, AFileOverTheSizeLimitIsRefusedUnread) {
  struct Row {
    const char* name;
    std::int64_t size;
    bool readable;
  };
  const Row rows[] = {
      {"at the limit.json", kMaxNamedFileBytes, true},
      {"one byte over.json", kMaxNamedFileBytes + 1, false},
      {"two gigabytes.json", 2LL * 1024 * 1024 * 1024, false},
  };
  for (const Row& row : rows) {
    put(row.name, "");
    ASSERT_EQ(::truncate(QFile::encodeName(path(row.name)).constData(), row.size), 0) << row.name;
    const auto read = readNamedFile(folder(), row.name);
    if (row.readable) {
      ASSERT_TRUE(read.isOk()) << row.name << ": " << read.error().toStdString();
      EXPECT_EQ(read.value().size(), row.size) << row.name;
    } else {
      EXPECT_EQ(read.error(), "could not read " + path(row.name) + ": the file is larger than 16 MB") << row.name;
    }
  }
  // The listing still shows them: the name is taken even if the file cannot be opened.
  const auto listed = listNamedFiles(folder());
  ASSERT_TRUE(listed.isOk());
  QStringList names;
  for (const ListedFile& f : listed.value()) names << f.name;
  names.sort();
  EXPECT_EQ(names, (QStringList{"at the limit.json", "one byte over.json", "two gigabytes.json"}));
}

TEST_F(NamedFiles, RenamingNeverWritesOverAnotherFile) {
  struct Row {
    const char* what;
    QStringList before;  // files present, each holding its own name
    QString from;
    QString to;
    QString error;
    QStringList after;
  };
  const Row rows[] = {
      {"a plain rename leaves no copy behind", {"A.json"}, "A.json", "B.json", "", {"B.json"}},
      {"a change of letter case only", {"main hall.json"}, "main hall.json", "Main hall.json", "", {"Main hall.json"}},
      {"the same name", {"A.json"}, "A.json", "A.json", "", {"A.json"}},
      {"somebody else's file", {"A.json", "B.json"}, "A.json", "B.json",
       "there is already a file called B.json", {"A.json", "B.json"}},
      // Here the two names are two files: the other one is never replaced.
      {"another file that differs only in case", {"a.json", "A.json"}, "a.json", "A.json",
       "there is already a file called A.json", {"A.json", "a.json"}},
      {"a missing file", {}, "gone.json", "B.json",
       "could not rename gone.json to B.json: No such file or directory", {}},
      {"a bad new name", {"A.json"}, "A.json", "B.txt", "the file name must end in .json", {"A.json"}},
      {"a bad old name", {"A.json"}, "aux.json", "B.json", "\"aux.json\" is a name Windows keeps for itself",
       {"A.json"}},
  };
  for (const Row& row : rows) {
    QTemporaryDir dir;
    for (const QString& name : row.before) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(name.toUtf8());
    }
    EXPECT_EQ(renameNamedFile(dir.path(), row.from, row.to), row.error) << row.what;
    const QStringList after = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    EXPECT_EQ(after, row.after) << row.what;
    // A file that stayed holds what it held; a renamed one what its old name held.
    for (const QString& name : after) {
      QFile f(dir.filePath(name));
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QString held = QString::fromUtf8(f.readAll());
      EXPECT_TRUE(held == name || (name == row.to && held == row.from)) << row.what << ": " << name.toStdString();
    }
  }
  EXPECT_EQ(renameNamedFile("", "A.json", "B.json"), "no folder chosen");
}

}  // namespace
}  // namespace rv
