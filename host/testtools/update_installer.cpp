// The program's own update installer, run on its own so that a test can kill
// it part-way through a swap (RAVELLE_INSTALL_STOP_AT makes it stop there):
//   update_installer install <program folder> <package .tar.gz> <version>
//     installs the package over the copy whose program is in that folder and
//     prints the program to start next
//   update_installer reached <program folder> <version>
//     what the app does once its page is up
//   update_installer settle <program folder>
//     what the app does at start

#include "platform/package_installer.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
  const auto arg = [&](int i) { return QString::fromLocal8Bit(argv[i]); };
  if (argc == 5 && std::strcmp(argv[1], "install") == 0) {
    auto installer = rv::platform::makePackageInstaller(arg(2));
    const auto folder = installer->prepare();
    if (!folder.isOk()) {
      std::fprintf(stderr, "%s\n", qPrintable(folder.error()));
      return 1;
    }
    const QString package = folder.value() + QStringLiteral("/package.tar.gz");
    if (!QFile::copy(arg(3), package)) {
      std::fprintf(stderr, "could not copy %s\n", argv[3]);
      return 1;
    }
    const auto program = installer->install(package, arg(4));
    if (!program.isOk()) {
      installer->discard();
      std::fprintf(stderr, "%s\n", qPrintable(program.error()));
      return 1;
    }
    std::printf("%s\n", qPrintable(program.value()));
    return 0;
  }
  if (argc == 4 && std::strcmp(argv[1], "reached") == 0) {
    rv::platform::noteReachedPage(arg(2), arg(3));
    return 0;
  }
  if (argc == 3 && std::strcmp(argv[1], "settle") == 0) {
    rv::platform::cleanUpAfterUpdate(arg(2));
    return 0;
  }
  std::fprintf(stderr, "usage: update_installer install <program folder> <package> <version> | reached <program folder> "
                       "<version> | settle <program folder>\n");
  return 2;
}
