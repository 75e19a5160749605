// The update settings and the manifest: which addresses may be used, which
// keys and manifests are read, and which version counts as newer.

#include "update/update_config.h"
#include "update/update_manifest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace rv {
namespace {

// The key file of a real minisign key pair, base64: 152 characters.
constexpr char kKey[] =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXkgNEM3MUUxM0U0MjhERDVDOApSV1RJMVkxQ1B1RnhUSHVpN0VLUnAyWUJNa2"
    "E5cFowNFBtZTBxM28yWmVDT05BUVhHOEtaUlAvZgo=";

TEST(UpdateConfig, AddressesAreHttpsOrPlainHttpOnThisMachine) {
  const struct {
    const char* url;
    bool allowed;
  } cases[] = {
      {"https://updates.example.org/dmx-controller/latest.json", true},
      {"http://127.0.0.1:8080/dmx-controller/latest.json", true},
      {"http://127.8.9.10/latest.json", true},
      {"http://[::1]:9000/latest.json", true},
      {"http://localhost:9000/latest.json", true},
      {"http://updates.example.org/latest.json", false},
      {"http://192.168.1.10/latest.json", false},
      {"http://127.0.0.1.example.org/latest.json", false},
      {"ftp://127.0.0.1/latest.json", false},
      {"file:///tmp/latest.json", false},
      {"/dmx-controller/latest.json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isAllowedUpdateUrl(QUrl(c.url)), c.allowed) << c.url;
}

TEST(UpdateConfig, TheEnvironmentOverridesTheBuildSettings) {
  // Builds an environment holding only the two update variables and asks for a config with running
  // version 0.3.6; the result is an error, no updater, or a config.
  const auto make = [](const QString& endpoint, const QString& key) {
    QProcessEnvironment env;
    env.insert("RAVELLE_UPDATE_ENDPOINT", endpoint);
    env.insert("RAVELLE_UPDATE_PUBKEY", key);
    return updateConfigFrom(env, "0.3.6");
  };
  const auto local = make("http://127.0.0.1:9/dmx-controller/latest.json", kKey);
  ASSERT_TRUE(local.isOk()) << local.error().toStdString();
  ASSERT_TRUE(local.value().has_value());
  // The endpoint is kept as given, and the running version and this build's platform name are
  // carried into the config.
  EXPECT_EQ(local.value()->endpoint, QUrl("http://127.0.0.1:9/dmx-controller/latest.json"));
  EXPECT_EQ(local.value()->runningVersion, "0.3.6");
  EXPECT_EQ(local.value()->platform, updatePlatformName());

  const auto off = make("", kKey);
  // An empty endpoint is not an error: the result is ok but holds no config.
  ASSERT_TRUE(off.isOk());
  EXPECT_FALSE(off.value().has_value()) << "an empty endpoint means no updater";

  // A disallowed address is an error that quotes the address.
  EXPECT_EQ(make("http://updates.example.org/latest.json", kKey).error(),
            "the update address http://updates.example.org/latest.json is not an HTTPS address (plain HTTP only on "
            "this machine)");
  // Each bad key gets the same message: an empty string, text that is not base64, the first 100 of
  // the key's 152 characters, and base64 of a short two-line text.
  for (const QString& badKey : {QString(), QString("not base64 at all"), QString(kKey).left(100),
                                QString::fromLatin1(QByteArray("untrusted comment: x\nRWQ=\n").toBase64())}) {
    EXPECT_EQ(make("https://updates.example.org/latest.json", badKey).error(),
              "the public key is not a minisign public key")
        << badKey.toStdString();
  }
}

// compareVersions only promises a sign, so results are folded to -1, 0 or 1 first. The rows show
// that parts compare as numbers, not text (10 beats 9), and that "1.0" equals "1.0.0".
TEST(UpdateManifest, VersionsCompareAsDottedNumbers) {
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"0.3.7", "0.3.6", 1}, {"0.3.6", "0.3.6", 0}, {"0.3.10", "0.3.9", 1}, {"0.4", "0.3.99", 1},
      {"1.0", "1.0.0", 0},   {"0.3.5", "0.3.6", -1}, {"10.0.0", "9.9.9", 1},
  };
  for (const auto& c : cases) {
    const int got = compareVersions(c.a, c.b);
    EXPECT_EQ((got > 0) - (got < 0), c.sign) << c.a << " vs " << c.b;
  }
  // isVersionText refuses empty text, a leading letter, a suffix after a part, an empty part, five
  // parts and a trailing space.
  for (const char* bad : {"", "v0.3.7", "0.3.7-beta", "0..3", "1.2.3.4.5", "0.3.7 "}) EXPECT_FALSE(isVersionText(bad)) << bad;
}

TEST(UpdateManifest, OffersOnlyANewerVersionWithAPackageForThisPlatform) {
  // Serializes a JSON object into the bytes readManifest parses; full holds a version, notes, a
  // date and one linux-x86_64 package with an https url and a signature.
  const auto manifest = [](QJsonObject fields) { return QJsonDocument(fields).toJson(); };
  const QJsonObject package{{"url", "https://updates.example.org/ravelle-dmx-0.3.7-linux-x86_64.tar.gz"},
                            {"signature", "untrusted comment: x\n..."}};
  const QJsonObject full{{"version", "0.3.7"},
                         {"notes", "Faster fades."},
                         {"date", "2026-05-01T18:00:00Z"},
                         {"platforms", QJsonObject{{"linux-x86_64", package}}}};

  // Running 0.3.6 on the listed platform gives an offer carrying the manifest's version, notes and
  // package url.
  const auto offer = readManifest(manifest(full), "linux-x86_64", "0.3.6");
  ASSERT_TRUE(offer.isOk()) << offer.error().toStdString();
  ASSERT_TRUE(offer.value().has_value());
  EXPECT_EQ(offer.value()->version, "0.3.7");
  EXPECT_EQ(offer.value()->notes, "Faster fades.");
  EXPECT_EQ(offer.value()->url, QUrl("https://updates.example.org/ravelle-dmx-0.3.7-linux-x86_64.tar.gz"));

  // An equal running version, written with or without a trailing ".0", gives ok with no offer
  // rather than an error.
  for (const char* running : {"0.3.7", "0.3.7.0"}) {
    const auto none = readManifest(manifest(full), "linux-x86_64", running);
    ASSERT_TRUE(none.isOk());
    EXPECT_FALSE(none.value().has_value()) << running;
  }
  // An older version is a going back, which a forged manifest would offer.
  for (const char* running : {"0.3.8", "1.0"}) {
    // A running version newer than the manifest's is an error rather than a quiet no-offer, and
    // the message names both versions.
    EXPECT_EQ(readManifest(manifest(full), "linux-x86_64", running).error(),
              QStringLiteral("the update server offers version 0.3.7, which is older than this one (%1); it is not "
                             "installed")
                  .arg(QLatin1String(running)));
  }
  // A manifest without the asked platform gives ok with no offer, not an error.
  const auto otherPlatform = readManifest(manifest(full), "linux-aarch64", "0.3.6");
  ASSERT_TRUE(otherPlatform.isOk());
  EXPECT_FALSE(otherPlatform.value().has_value());

  // Each copy of full breaks exactly one rule: an http package url, no version, numeric notes, or
  // a package with a url but no signature.
  QJsonObject plainHttp = full;
  plainHttp["platforms"] = QJsonObject{{"linux-x86_64", QJsonObject{{"url", "http://updates.example.org/p.tar.gz"},
                                                                    {"signature", "s"}}}};
  QJsonObject noVersion = full;
  noVersion.remove("version");
  QJsonObject numberNotes = full;
  numberNotes["notes"] = 3;
  QJsonObject noSignature = full;
  noSignature["platforms"] = QJsonObject{{"linux-x86_64", QJsonObject{{"url", package["url"]}}}};
  const struct {
    QByteArray json;
    const char* error;
  } broken[] = {
      {"<html>Not found</html>", "the update information is not readable (not a JSON object)"},
      {"[1, 2]", "the update information is not readable (not a JSON object)"},
      {manifest(noVersion), "the update information is not readable (no version)"},
      {manifest(numberNotes), "the update information is not readable (notes is not text)"},
      {manifest(plainHttp),
       "the update information is not readable (the linux-x86_64 package's address is not an HTTPS address)"},
      {manifest(noSignature), "the update information is not readable (the linux-x86_64 package has no url or signature)"},
  };
  // Every shape error shares the "not readable" prefix, with the specific reason in brackets, so
  // each row pins both the check and its wording.
  for (const auto& c : broken) EXPECT_EQ(readManifest(c.json, "linux-x86_64", "0.3.6").error(), c.error) << c.json.constData();
}

TEST(UpdateManifest, ASignatureCountsOnlyForTheVersionAndFileItNames) {
  // The offer needs only a version and a url here; the other members stay empty.
  const UpdateOffer offer{"0.3.7", {}, {}, QUrl("https://updates.example.org/d/ravelle-dmx-0.3.7-linux-x86_64.tar.gz"), {}};
  // The expected trusted comment is a name, the version and the package file name, separated by
  // single spaces; that file name is also the last part of the offer's url.
  const QByteArray right = "ravelle-dmx 0.3.7 ravelle-dmx-0.3.7-linux-x86_64.tar.gz";
  EXPECT_EQ(releaseTrustedComment("0.3.7", "ravelle-dmx-0.3.7-linux-x86_64.tar.gz"), right);
  // names keeps its %1 for the comment actually found, and each row fills it with arg.
  const QString names = QStringLiteral("the signature is for another release (it names \"%1\", this update is \"") +
                        QString::fromLatin1(right) + QStringLiteral("\")");
  const struct {
    const char* name;
    QByteArray comment;
    const char* running;
    QString error;
  } cases[] = {
      {"the right release", right, "0.3.6", {}},
      {"an older release's signature", "ravelle-dmx 0.3.5 ravelle-dmx-0.3.5-linux-x86_64.tar.gz", "0.3.6",
       names.arg("ravelle-dmx 0.3.5 ravelle-dmx-0.3.5-linux-x86_64.tar.gz")},
      {"the right version of another file", "ravelle-dmx 0.3.7 ravelle-dmx-0.3.7-linux-aarch64.tar.gz", "0.3.6",
       names.arg("ravelle-dmx 0.3.7 ravelle-dmx-0.3.7-linux-aarch64.tar.gz")},
      {"the version alone", "ravelle-dmx 0.3.7", "0.3.6", names.arg("ravelle-dmx 0.3.7")},
      {"more after the file", right + " extra", "0.3.6", names.arg(QString::fromLatin1(right + " extra"))},
      {"another program's release", "timestamp:1700000000\tfile:ravelle-dmx-0.3.7-linux-x86_64.tar.gz", "0.3.6",
       names.arg("timestamp:1700000000 file:ravelle-dmx-0.3.7-linux-x86_64.tar.gz")},
      {"the running version", right, "0.3.7", "version 0.3.7 is not newer than this one (0.3.7); it is not installed"},
      {"a version behind the running one", right, "0.4", "version 0.3.7 is not newer than this one (0.4); it is not installed"},
  };
  // Matching must be exact: a bare version, trailing text, another version or another file's name
  // all fail, and a tab in the found comment shows as a space in the message. Even a matching
  // comment fails when 0.3.7 is not newer than the running version, with a message of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(signedReleaseProblem(c.comment, offer, QString::fromLatin1(c.running)), c.error);
  }
}

}  // namespace
}  // namespace rv
