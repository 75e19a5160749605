// A writer killed at any moment leaves every file whole: the old contents or
// the new, never a part of either, and never no file at all. The writer is a
// separate process running the program's own write in a loop; it is killed
// with SIGKILL at a random moment, many times over.
//
// The normal run lasts a few seconds; a longer soak sets
// RAVELLE_FILE_SOAK_SECONDS (bench/soak-files).

#include "crash_content.h"
#include "files/named_files.h"
#include "platform/durable_files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

namespace rv {
namespace {

// Starts the writer; its pid, and the read end of its output.
std::pair<pid_t, int> startWriter(const QString& folder, std::uint64_t firstGeneration) {
  int out[2];
  if (::pipe(out) != 0) return {-1, -1};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::close(out[0]);
    ::close(out[1]);
    const QByteArray dir = QFile::encodeName(folder);
    const std::string generation = std::to_string(firstGeneration);
    ::execl(CRASH_WRITER_PATH, CRASH_WRITER_PATH, dir.constData(), generation.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  return {pid, out[0]};
}

bool waitForReady(int fd) {
  std::string seen;
  char c;
  while (seen.find("ready\n") == std::string::npos) {
    const ssize_t n = ::read(fd, &c, 1);
    if (n <= 0) return false;
    seen += c;
  }
  return true;
}

double soakSeconds() {
  const char* set = std::getenv("RAVELLE_FILE_SOAK_SECONDS");
  return set ? std::atof(set) : 3.0;
}

TEST(CrashSafety, AWriterKilledMidWriteLeavesEveryFileWholeOldOrWholeNew) {
  QTemporaryDir tmp;
  ASSERT_TRUE(tmp.isValid());
  const QString folder = tmp.filePath("Rigs");
  const QStringList names = crashtest::fileNames();
  const std::set<QString> wanted(names.cbegin(), names.cend());

  const unsigned seed = std::random_device{}();
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> killAfterUs(0, 40000);
  SCOPED_TRACE("seed " + std::to_string(seed));

  std::map<QString, std::uint64_t> held;
  int rounds = 0;
  int killedMidWrite = 0;
  QElapsedTimer clock;
  clock.start();
  // On a busy machine rounds are slower: it goes on past the set time until
  // a few kills have come in the middle of a write, or a long while passed.
  const double setMs = soakSeconds() * 1000;
  const double longestMs = std::max(setMs, 60000.0);
  while ((clock.elapsed() < setMs || killedMidWrite < 3) && clock.elapsed() < longestMs) {
    const auto [pid, out] = startWriter(folder, std::uint64_t(rounds + 1) * 1000000);
    ASSERT_GT(pid, 0);
    const bool ready = waitForReady(out);
    ::usleep(static_cast<useconds_t>(killAfterUs(random)));
    ::kill(pid, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(out);
    ASSERT_TRUE(ready) << "the writer ended before it had written every file once";
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ended by itself";
    ++rounds;

    for (const QString& name : names) {
      const auto bytes = platform::readWholeFile(QDir(folder).filePath(name), kMaxNamedFileBytes);
      ASSERT_TRUE(bytes.isOk()) << "round " << rounds << ": " << name.toStdString() << " missing";
      const auto generation = crashtest::wholeGeneration(QString::fromUtf8(bytes.value()));
      ASSERT_TRUE(generation) << "round " << rounds << ": " << name.toStdString() << " is torn ("
                              << bytes.value().size() << " bytes)";
      ASSERT_GE(*generation, held[name]) << "round " << rounds << ": " << name.toStdString() << " went back";
      held[name] = *generation;
    }
    // A temporary file left behind shows the kill came in the middle of a
    // write; it never shows among the named files.
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    if (all.size() > names.size()) ++killedMidWrite;
    std::set<QString> listed;
    const auto listing = listNamedFiles(folder);
    ASSERT_TRUE(listing.isOk()) << listing.error().toStdString();
    for (const ListedFile& f : listing.value()) listed.insert(f.name);
    ASSERT_EQ(listed, wanted) << "round " << rounds;
  }
  // Without a kill inside a write this test would prove nothing.
  EXPECT_GT(killedMidWrite, 0) << "in " << rounds << " rounds";
  std::printf("%d rounds, %d killed in the middle of a write\n", rounds, killedMidWrite);
}

}  // namespace
}  // namespace rv
