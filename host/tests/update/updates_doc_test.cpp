// The manifest example on the publishers' page is one the app reads.

#include "update/minisign.h"
#include "update/update_manifest.h"

#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace rv {
namespace {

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
  EXPECT_EQ(signature.value().trustedComment, "ravelle-dmx 0.3.7");
}

}  // namespace
}  // namespace rv
