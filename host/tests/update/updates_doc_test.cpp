// The manifest example on the publishers' page is one the app reads.

#include "update/minisign.h"
#include "update/update_manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace rv {
namespace {

// Takes the first ```json block of updates.md (the lazy match stops at the first closing fence)
// and reads it as a manifest for linux-x86_64 while running 0.3.6. It must offer 0.3.7, with a
// signature that parses with algorithm "ED" and a trusted comment for which signedReleaseProblem
// returns an empty string.
TEST(UpdatesDoc, TheManifestExampleReads) {
  QFile page(QStringLiteral(DOCS_DIR "/updates.md"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  const auto block = QRegularExpression(QStringLiteral("```json\\n(.*?)```"),
                                        QRegularExpression::DotMatchesEverythingOption).match(text);
  ASSERT_TRUE(block.hasMatch());

  const auto offer = readManifest(block.captured(1).toUtf8(), "linux-x86_64", "0.3.6");
  ASSERT_TRUE(offer.isOk()) << offer.error().toStdString();
  ASSERT_TRUE(offer.value().has_value());
  EXPECT_EQ(offer.value()->version, "0.3.7");
  const auto signature = parseMinisignSignature(offer.value()->signature);
  ASSERT_TRUE(signature.isOk()) << signature.error().toStdString();
  EXPECT_EQ(signature.value().algorithm, "ED");
  EXPECT_EQ(signedReleaseProblem(signature.value().trustedComment, *offer.value(), "0.3.6"), QString());
}

// Takes the file name after -m and the quoted text after -t. The version is the digits and dots
// between "ravelle-dmx-" and the next hyphen, so ravelle-dmx-0.3.7-linux-x86_64.tar.gz gives
// 0.3.7. The quoted comment must equal releaseTrustedComment for that version and file.
TEST(UpdatesDoc, TheSigningCommandWritesTheReleaseComment) {
  QFile page(QStringLiteral(DOCS_DIR "/updates.md"));
  ASSERT_TRUE(page.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(page.readAll());
  const auto command = QRegularExpression(QStringLiteral("minisign -S -s \\S+ -m (ravelle-dmx-\\S+) -t \"([^\"]*)\"")).match(text);
  ASSERT_TRUE(command.hasMatch());
  const QString file = command.captured(1);
  const QString version = QRegularExpression(QStringLiteral("^ravelle-dmx-([0-9.]+)-")).match(file).captured(1);
  ASSERT_FALSE(version.isEmpty()) << file.toStdString();
  EXPECT_EQ(command.captured(2).toUtf8(), releaseTrustedComment(version, file));
}

}  // namespace
}  // namespace rv
