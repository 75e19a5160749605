// The page interface script tells the page whether there is an updater and
// whether this copy is the system package manager's to update.

#include "app/page_interface_script.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace rv {
namespace {

TEST(PageInterfaceScriptTest, CarriesTheUpdaterAndWhetherTheCopyIsASystemPackage) {
  const struct {
    const char* name;
    bool withUpdater;
    bool systemPackage;
  } cases[] = {
      {"no updater", false, false},
      {"an updater for a copy that replaces itself", true, false},
      {"an updater for the Debian package's copy", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString script = pageInterfaceScript(QStringLiteral("main"), c.withUpdater, c.systemPackage);
    EXPECT_TRUE(script.contains(QStringLiteral("const withUpdater = %1;").arg(c.withUpdater ? "true" : "false")));
    EXPECT_TRUE(script.contains(QStringLiteral("const systemPackage = %1;").arg(c.systemPackage ? "true" : "false")));
    // The page reads it off the updater object it is given.
    EXPECT_TRUE(script.contains(QRegularExpression(QStringLiteral("const updater = Object\\.freeze\\(\\{\\s*systemPackage,"))));
  }
}

}  // namespace
}  // namespace rv
