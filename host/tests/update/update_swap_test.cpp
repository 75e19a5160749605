// An update swapped in from a real .tar.gz by the program's own installer
// and started by the package's real launcher, with each of them killed
// (SIGKILL) after each step of the swap in turn: the next start runs the old
// version or the new one, whole, never neither and never a mix. And the
// copy on trial: kept with the previous one until it reaches its page, and
// replaced by the previous one when it fails to start twice in a row.
//
// The program in each copy is a small script that says which version it is
// and does what the app does at start and once its page is up.

#include "update_test_files.h"

#include <QDirIterator>
#include <QMap>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

extern char** environ;

namespace rv {
namespace {

constexpr char kOld[] = "1.0.0";
constexpr char kNew[] = "2.0.0";

using Tree = QMap<QString, QByteArray>;

QByteArray standIn(const QByteArray& version) {
  const QByteArray tool = "\"" UPDATE_INSTALLER_PATH "\"";
  return "#!/bin/sh\n"
         "here=$(dirname \"$0\")\n"
         "echo " + version + " >> \"$RAVELLE_TEST_STARTS\"\n" +
         tool + " settle \"$here\"\n"
         "[ \"${STAND_IN_FAILS:-}\" != " + version + " ] || exit 3\n"
         "[ -n \"${STAND_IN_NO_PAGE:-}\" ] || " + tool + " reached \"$here\" " + version + "\n";
}

// Every file and folder of a copy by its path inside it; folders as "/".
Tree copyOf(const QByteArray& version) {
  Tree tree{{"ravelle-dmx", testing::readAll(LAUNCHER_SCRIPT_PATH)},
            {"bin", "/"},
            {"bin/ravelle-dmx", standIn(version)},
            {"bin/helper", "helper " + version},
            {"share", "/"},
            {"share/doc", "/"},
            {"share/doc/notes.txt", "notes " + version},
            {"README.txt", "readme " + version}};
  if (version == kOld) {
    tree.insert("old-only", "/");
    tree.insert("old-only/gone.txt", "only in the old version");
  } else {
    tree.insert("lib", "/");
    tree.insert("lib/new-only.txt", "only in the new version");
  }
  return tree;
}

bool executable(const QString& path) { return path == "ravelle-dmx" || path.startsWith("bin/"); }

Tree readTree(const QString& root) {
  Tree tree;
  QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    const QString inside = QDir(root).relativeFilePath(path);
    tree.insert(inside, it.fileInfo().isDir() ? QByteArray("/") : testing::readAll(path));
  }
  return tree;
}

void writeCopy(const QString& root, const Tree& tree) {
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    if (it.value() == "/") {
      QDir().mkpath(root + "/" + it.key());
    } else {
      ASSERT_TRUE(testing::writeFile(root + "/" + it.key(), it.value(), executable(it.key())));
    }
  }
}

void writePackage(const QString& path, const QByteArray& top, const Tree& tree) {
  QList<testing::ArchiveEntry> entries{testing::ArchiveEntry::folder(top + "/")};
  for (auto it = tree.begin(); it != tree.end(); ++it) {
    const QByteArray name = top + "/" + it.key().toUtf8();
    entries.append(it.value() == "/" ? testing::ArchiveEntry::folder(name + "/")
                                     : testing::ArchiveEntry::file(name, it.value(), executable(it.key()) ? 0755 : 0644));
  }
  ASSERT_TRUE(testing::writeTarGz(path, entries));
}

struct Ended {
  bool stopped = false;
  int status = 0;  // as waitpid gives it
};

// Runs a program with extra environment; when it stops itself, kills it
// there with SIGKILL.
Ended runKillingAtStop(const QStringList& args, const QStringList& extraEnv) {
  std::vector<std::string> argStrings;
  for (const QString& a : args) argStrings.push_back(a.toStdString());
  std::vector<std::string> envStrings;
  for (char** e = environ; *e; ++e) envStrings.emplace_back(*e);
  for (const QString& e : extraEnv) envStrings.push_back(e.toStdString());
  std::vector<char*> argv, envp;
  for (auto& s : argStrings) argv.push_back(s.data());
  for (auto& s : envStrings) envp.push_back(s.data());
  argv.push_back(nullptr);
  envp.push_back(nullptr);

  Ended run;
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
    ADD_FAILURE() << "could not start " << argStrings[0];
    return run;
  }
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, WUNTRACED), pid);
  if (WIFSTOPPED(status)) {
    run.stopped = true;
    kill(pid, SIGKILL);
    EXPECT_EQ(waitpid(pid, &status, 0), pid);
  }
  run.status = status;
  return run;
}

class UpdateSwapTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

  // A copy of the old version in a fresh folder, and the new version's package.
  void installOld(const QString& name) {
    parent_ = dir_.filePath(name);
    root_ = parent_ + "/ravelle-dmx";
    writeCopy(root_, copyOf(kOld));
    package_ = parent_ + "-package.tar.gz";
    writePackage(package_, "ravelle-dmx-2.0.0-linux-x86_64", copyOf(kNew));
    starts_ = parent_ + "-starts.txt";
  }

  Ended install(const QStringList& env) {
    return runKillingAtStop({UPDATE_INSTALLER_PATH, "install", root_ + "/bin", package_, kNew}, env);
  }

  Ended launch(QStringList env) {
    env << "RAVELLE_TEST_STARTS=" + starts_;
    return runKillingAtStop({root_ + "/ravelle-dmx"}, env);
  }

  QStringList started() const {
    return QString::fromUtf8(testing::readAll(starts_)).split('\n', Qt::SkipEmptyParts);
  }

  // The next start after a kill: it runs, and runs one whole version; that
  // version.
  QString nextStartRunsOneWholeVersion() {
    QFile::remove(starts_);
    const Ended next = launch({});
    EXPECT_FALSE(next.stopped);
    EXPECT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << "status " << next.status;
    const QStringList ran = started();
    EXPECT_EQ(ran.size(), 1) << ran.join(',').toStdString();
    const QString version = ran.value(0);
    EXPECT_TRUE(version == kOld || version == kNew) << version.toStdString();
    EXPECT_EQ(readTree(root_), copyOf(version.toUtf8())) << "the tree at the copy's place is " << version.toStdString();
    return version;
  }

  bool besideExists(const char* suffix) const { return QFileInfo::exists(parent_ + "/.ravelle-dmx" + suffix); }

  QTemporaryDir dir_;
  QString parent_;
  QString root_;
  QString package_;
  QString starts_;
};

TEST_F(UpdateSwapTest, AKillAtAnyStepOfTheSwapLeavesOneWholeVersion) {
  for (const bool exchange : {true, false}) {
    const QString road = exchange ? "exchange" : "entry by entry";
    const QStringList roadEnv = exchange ? QStringList{} : QStringList{"RAVELLE_INSTALL_NO_EXCHANGE=1"};
    // The installer's steps, then (entry by entry) the launcher's at the restart.
    for (const QString stopVar : {"RAVELLE_INSTALL_STOP_AT", "RAVELLE_LAUNCH_STOP_AT"}) {
      const bool installerStops = stopVar == "RAVELLE_INSTALL_STOP_AT";
      bool newSeen = false;
      for (int step = 1;; ++step) {
        SCOPED_TRACE((road + ", " + stopVar + "=" + QString::number(step)).toStdString());
        ASSERT_LT(step, 60) << "the swap never ran to its end";
        installOld(QStringLiteral("%1-%2-%3").arg(int(exchange)).arg(stopVar).arg(step));
        const QString stopAt = stopVar + "=" + QString::number(step);
        const Ended installed = install(roadEnv + (installerStops ? QStringList{stopAt} : QStringList{}));
        bool killed = installed.stopped;
        if (!killed) {
          ASSERT_TRUE(WIFEXITED(installed.status) && WEXITSTATUS(installed.status) == 0);
          // The restart into the launcher.
          if (!installerStops) killed = launch({stopAt}).stopped;
        }
        const QString ran = nextStartRunsOneWholeVersion();
        std::cout << "[ kill point ] " << road.toStdString() << ", " << stopAt.toStdString() << ": "
                  << (killed ? "killed, next start ran " : "ran to its end, next start ran ") << ran.toStdString()
                  << "\n";
        if (ran == kNew) newSeen = true;
        EXPECT_TRUE(!newSeen || ran == kNew) << "once the new version is in, a later kill never brings the old back";
        if (!killed) {
          EXPECT_EQ(ran, kNew);
          EXPECT_FALSE(besideExists(".previous")) << "the new version reached its page";
          EXPECT_FALSE(besideExists(".trial"));
          break;
        }
      }
      // Exchanged in one step, nothing is left for the launcher to do.
      if (exchange) break;
    }
  }
}

TEST_F(UpdateSwapTest, TheReplacedCopyIsKeptUntilTheNewOneReachesItsPage) {
  installOld("kept");
  ASSERT_FALSE(install({}).stopped);
  EXPECT_EQ(readTree(root_), copyOf(kNew));
  EXPECT_EQ(readTree(parent_ + "/.ravelle-dmx.previous"), copyOf(kOld));

  // Started and closed before its page was up, then started again by the
  // app's own start-up clean-up: the previous copy stays.
  const Ended closedEarly = launch({"STAND_IN_NO_PAGE=1"});
  EXPECT_TRUE(WIFEXITED(closedEarly.status) && WEXITSTATUS(closedEarly.status) == 0);
  EXPECT_EQ(started(), QStringList{kNew});
  EXPECT_EQ(readTree(parent_ + "/.ravelle-dmx.previous"), copyOf(kOld));
  EXPECT_TRUE(besideExists(".trial"));

  const Ended shown = launch({});
  EXPECT_TRUE(WIFEXITED(shown.status) && WEXITSTATUS(shown.status) == 0);
  EXPECT_EQ(started(), (QStringList{kNew, kNew}));
  EXPECT_FALSE(besideExists(".previous"));
  EXPECT_FALSE(besideExists(".trial"));
  EXPECT_FALSE(besideExists(".reached"));
  EXPECT_EQ(readTree(root_), copyOf(kNew));
}

TEST_F(UpdateSwapTest, ANewCopyThatFailsToStartTwiceGivesWayToThePreviousOne) {
  const QStringList failing{"STAND_IN_FAILS=2.0.0"};
  for (int step = 0;; ++step) {
    SCOPED_TRACE("RAVELLE_LAUNCH_STOP_AT=" + std::to_string(step));
    ASSERT_LT(step, 60);
    installOld(QStringLiteral("back-%1").arg(step));
    ASSERT_FALSE(install({}).stopped);
    const Ended first = launch(failing + (step > 0 ? QStringList{QStringLiteral("RAVELLE_LAUNCH_STOP_AT=%1").arg(step)}
                                                 : QStringList{}));
    if (first.stopped) {
      // Killed while going back: the next start finishes going back.
      QFile::remove(starts_);
      EXPECT_FALSE(launch(failing).stopped);
      EXPECT_EQ(started(), QStringList{kOld});
      EXPECT_EQ(readTree(root_), copyOf(kOld));
      continue;
    }
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 0);
    EXPECT_EQ(started(), (QStringList{kNew, kNew, kOld}));
    EXPECT_EQ(readTree(root_), copyOf(kOld));
    for (const char* left : {".previous", ".trial", ".failed", ".broken", ".swap"}) EXPECT_FALSE(besideExists(left)) << left;
    if (step > 0) break;
  }
}

}  // namespace
}  // namespace rv
