// Which copies are the system package manager's to update: the one the
// Debian package installed, not a copy unpacked from the .tar.gz nor one run
// from a build folder.

#include "platform/package_installer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rv::platform {
namespace {

TEST(SystemPackageTest, OnlyTheDebianPackagesCopyIsTheSystems) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString unpacked = folder.filePath("ravelle-dmx-0.3.6-linux-x86_64");
  ASSERT_TRUE(QDir().mkpath(unpacked + "/bin"));
  QFile launcher(unpacked + "/ravelle-dmx");
  ASSERT_TRUE(launcher.open(QIODevice::WriteOnly));
  launcher.write("#!/bin/sh\n");
  launcher.close();
  ASSERT_TRUE(launcher.setPermissions(launcher.permissions() | QFileDevice::ExeOwner));

  const struct {
    const char* name;
    QString programDir;
    bool system;
  } cases[] = {
      {"installed from the .deb", "/usr/bin", true},
      {"unpacked from the .tar.gz", unpacked + "/bin", false},
      {"run from a build folder", folder.filePath("build"), false},
      {"installed by hand elsewhere", "/opt/ravelle-dmx/bin", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(isSystemPackage(c.programDir), c.system);
  }
}

}  // namespace
}  // namespace rv::platform
