// Writes the crash-safety test's files over and over through the program's
// own write, until it is killed:
//   crash_writer <folder> <first generation>
// Prints "ready" once every file has been written once.

#include "crash_content.h"
#include "files/named_files.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: crash_writer <folder> <first generation>\n");
    return 2;
  }
  const QString folder = QString::fromLocal8Bit(argv[1]);
  std::uint64_t generation = std::strtoull(argv[2], nullptr, 10);
  const QStringList names = rv::crashtest::fileNames();
  for (bool first = true;; first = false) {
    for (const QString& name : names) {
      const QString error = rv::writeNamedFile(folder, name, rv::crashtest::contents(generation++));
      if (!error.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
      }
    }
    if (first) {
      std::printf("ready\n");
      std::fflush(stdout);
    }
  }
}
