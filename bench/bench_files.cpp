// The cost of a named file's write: the program's durable write (temporary
// file, flushed, renamed over the old one, folder flushed) beside a plain
// overwrite in place, for a rig-sized and a scene-set-sized file, in a
// folder under the build folder (on the disk the program's files would be
// on, not a memory file system). Prints figures; see README.md.
//   bench_files [--writes N]

#include "files/named_files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double p50;
  double p99;
  double max;
};

Figures measure(int writes, const std::function<void(int)>& write) {
  std::vector<double> ms;
  ms.reserve(writes);
  for (int i = 0; i < writes; ++i) {
    const auto start = Clock::now();
    write(i);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[std::min(ms.size() - 1, ms.size() * 99 / 100)], ms.back()};
}

QString fileOf(int bytes, int generation) {
  QString text = QStringLiteral("{\"generation\": %1, \"body\": \"").arg(generation);
  text += QString(bytes, QLatin1Char('x'));
  return text + QStringLiteral("\"}\n");
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int writes = 200;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::strcmp(argv[i], "--writes") == 0) writes = std::max(10, std::atoi(argv[i + 1]));
  }
  QTemporaryDir tmp(QDir::currentPath() + QStringLiteral("/bench-files-XXXXXX"));
  if (!tmp.isValid()) {
    std::fprintf(stderr, "could not make a folder here\n");
    return 1;
  }
  const QString folder = tmp.path();
  std::printf("%d writes of each; milliseconds per write, p50 / p99 / max\n\n", writes);
  std::printf("%-18s %-31s %-28s %s\n", "file", "durable (temp, fsync, rename)", "plain overwrite, no fsync",
              "p50 ratio");
  for (const auto& [label, bytes] : {std::pair{"rig, 20 KB", 20 * 1024}, std::pair{"scene set, 300 KB", 300 * 1024}}) {
    const Figures durable = measure(writes, [&](int i) {
      const QString error = rv::writeNamedFile(folder, QStringLiteral("durable.json"), fileOf(bytes, i));
      if (!error.isEmpty()) std::fprintf(stderr, "%s\n", qPrintable(error));
    });
    const Figures plain = measure(writes, [&](int i) {
      QFile file(QDir(folder).filePath(QStringLiteral("plain.json")));
      if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(fileOf(bytes, i).toUtf8());
    });
    char a[64];
    char b[64];
    std::snprintf(a, sizeof a, "%.2f / %.2f / %.2f", durable.p50, durable.p99, durable.max);
    std::snprintf(b, sizeof b, "%.2f / %.2f / %.2f", plain.p50, plain.p99, plain.max);
    std::printf("%-18s %-31s %-28s %.1f\n", label, a, b, durable.p50 / plain.p50);
  }
  return 0;
}
