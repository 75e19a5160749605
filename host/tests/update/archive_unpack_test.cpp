// Unpacking a package: a good one lands whole with its executables; a
// hostile one is refused and nothing of it lands outside the folder.

#include "update/archive_unpack.h"
#include "update_test_files.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rv {
namespace {

using testing::ArchiveEntry;
using Kind = testing::ArchiveEntry::Kind;

// Shorthand that keeps the case lists below readable.
ArchiveEntry file(const char* name, const char* content) { return ArchiveEntry::file(name, content); }

// Every path below dir, relative to it.
QStringList treeOf(const QString& dir) {
  QStringList out;
  // Hidden and System entries are listed too, so dotfiles, broken links and special files left by
  // an unpack are seen. The sort makes the result independent of iteration order.
  QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) out.append(QDir(dir).relativeFilePath(it.next()));
  out.sort();
  return out;
}

// An empty returned string means success. The executable bit must survive on both launcher files
// but not on the readme.
TEST(ArchiveUnpack, PutsEveryFileInPlaceWithItsExecutableBit) {
  QTemporaryDir dir;
  const QString archive = dir.filePath("package.tar.gz");
  ASSERT_TRUE(testing::writeTarGz(archive, testing::appPackage("ravelle-dmx-0.3.7", "new program")));
  const QString into = dir.filePath("into");
  QDir().mkpath(into);

  EXPECT_EQ(unpackArchive(archive, into), QString());
  EXPECT_EQ(testing::readAll(into + "/ravelle-dmx-0.3.7/bin/ravelle-dmx"), "new program");
  EXPECT_TRUE(QFileInfo(into + "/ravelle-dmx-0.3.7/bin/ravelle-dmx").isExecutable());
  EXPECT_TRUE(QFileInfo(into + "/ravelle-dmx-0.3.7/ravelle-dmx").isExecutable());
  EXPECT_FALSE(QFileInfo(into + "/ravelle-dmx-0.3.7/README.txt").isExecutable());
}

// Each case unpacks into "deep/into", two levels below its own temporary folder. An escape by one
// or two ".." steps would then land inside that folder, where the search for "escaped" below can
// find it.
TEST(ArchiveUnpack, RefusesWhatWouldReachOutsideTheFolder) {
  struct Case {
    const char* name;
    QList<ArchiveEntry> entries;
    const char* error;
  };
  const Case cases[] = {
      {"a parent folder", {file("app/../../escaped", "x")},
       "the package holds a path outside its folder (app/../../escaped)"},
      {"dot-dot alone", {file("../escaped", "x")}, "the package holds a path outside its folder (../escaped)"},
      {"an absolute path", {file("/tmp/ravelle-escaped", "x")},
       "the package holds a path outside its folder (/tmp/ravelle-escaped)"},
      {"a symbolic link", {ArchiveEntry::link(Kind::Symlink, "app/link", "/etc")},
       "the package holds a link or special file (app/link)"},
      {"a file written through a link",
       {ArchiveEntry::link(Kind::Symlink, "app/link", ".."), file("app/link/escaped", "x")},
       "the package holds a link or special file (app/link)"},
      {"a hard link", {file("app/a", "x"), ArchiveEntry::link(Kind::Hardlink, "app/b", "app/a")},
       "the package holds a link or special file (app/b)"},
      {"a file listed twice", {file("app/a", "first"), file("app/a", "second")}, "the package lists app/a twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString archive = dir.filePath("package.tar.gz");
    ASSERT_TRUE(testing::writeTarGz(archive, c.entries));
    const QString into = dir.filePath("deep/into");
    QDir().mkpath(into);

    EXPECT_EQ(unpackArchive(archive, into), QString::fromUtf8(c.error));
    // Any path in the whole temporary folder containing "escaped" means a refused entry was
    // written somewhere anyway.
    EXPECT_EQ(treeOf(dir.path()).filter(QStringLiteral("escaped")), QStringList());
    EXPECT_FALSE(QFileInfo::exists("/tmp/ravelle-escaped"));
    // Whatever the unpack left before refusing must hold no symbolic link.
    for (const QString& path : treeOf(into)) EXPECT_FALSE(QFileInfo(into + '/' + path).isSymLink()) << path.toStdString();
  }
}

// 4096 bytes of 'j' are not a gzip stream, so only the message's start is fixed.
TEST(ArchiveUnpack, RefusesWhatIsNotAnArchiveAndHoldsTheLimits) {
  QTemporaryDir dir;
  const QString junk = dir.filePath("junk.tar.gz");
  ASSERT_TRUE(testing::writeFile(junk, QByteArray(4096, 'j')));
  EXPECT_TRUE(unpackArchive(junk, dir.path()).startsWith("the package is"));

  const QString big = dir.filePath("big.tar.gz");
  ASSERT_TRUE(testing::writeTarGz(
      big, {ArchiveEntry::file("app/a", QByteArray(600, 'a')), ArchiveEntry::file("app/b", QByteArray(600, 'b'))}));
  QDir().mkpath(dir.filePath("big"));
  // With limits {1000, 100}, the two 600-byte files total 1200 bytes and trip the size limit. With
  // {1 << 20, 1}, the size fits but two files exceed a count of one.
  EXPECT_EQ(unpackArchive(big, dir.filePath("big"), {1000, 100}), "the package unpacks to more than it may");
  QDir().mkpath(dir.filePath("many"));
  EXPECT_EQ(unpackArchive(big, dir.filePath("many"), {1 << 20, 1}), "the package holds too many files");
}

}  // namespace
}  // namespace rv
