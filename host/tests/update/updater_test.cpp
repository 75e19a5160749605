// The updater against a local update server: what a check finds, and an
// install that downloads, checks the signature made by the real minisign
// and swaps the folders, or refuses and leaves the running copy untouched.

#include "update/updater.h"

#include "event_loop.h"
#include "update_test_files.h"
#include "update_test_server.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

namespace rv {
namespace {

using namespace std::chrono_literals;
using testing::TestResponse;

constexpr char kManifestPath[] = "/dmx-controller/latest.json";
// Top folder inside the test package; it differs from the installed folder name, ravelle-dmx.
constexpr char kTop[] = "ravelle-dmx-0.3.7-linux-x86_64";

// What installNow gathers: each event passed to the progress callback, and the string passed to
// the completion callback. Success is that callback with an empty string, which is why the install
// test compares error with QString().
struct Installed {
  QList<QJsonObject> events;
  std::optional<QString> error;
};

class UpdaterTest : public ::testing::Test {
 protected:
  // Keys are made once for the whole suite, since each makes a minisign process run; the temporary
  // folder holding the key files lives until TearDownTestSuite.
  static void SetUpTestSuite() {
    minisign_ = new testing::Minisign;
    makerKey_ = new QString(minisign_->makeKey("maker"));
    otherKey_ = new QString(minisign_->makeKey("other"));
  }
  static void TearDownTestSuite() {
    delete minisign_;
    delete makerKey_;
    delete otherKey_;
  }

  // Each test starts with an installed copy at apps/ravelle-dmx whose program reads "old program"
  // and a package whose program reads "new program"; comparing file contents with these two
  // strings shows whether a swap happened.
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    QDir().mkpath(dir_.filePath("apps"));
    root_ = testing::installApp(dir_.filePath("apps"), "old program");
    package_ = dir_.filePath("package.tar.gz");
    ASSERT_TRUE(testing::writeTarGz(package_, testing::appPackage(kTop, "new program")));
  }

  // The manifest offering a package at path with a signature.
  void publish(const QByteArray& version, const QByteArray& packagePath, const QByteArray& signature) {
    // Only the current platform's name is given a url and signature, and the url points back at
    // this server so downloads show in requests().
    const QJsonObject manifest{
        {"version", QString::fromLatin1(version)},
        {"notes", "Faster fades."},
        {"date", "2026-05-01T18:00:00Z"},
        {"platforms", QJsonObject{{updatePlatformName(), QJsonObject{{"url", QString::fromLatin1(server_.url(packagePath))},
                                                                      {"signature", QString::fromLatin1(signature)}}}}}};
    // Republishing replaces the previous manifest, so one updater can be checked against several
    // manifests in turn.
    server_.serve(kManifestPath, TestResponse::ok(QJsonDocument(manifest).toJson()));
  }

  // Publishes the package as it is, signed by the maker's key.
  void publishGoodPackage() {
    // The signature is made over the local file whose bytes are then served, with the default
    // trusted comment naming 0.3.7 and package.tar.gz.
    publish("0.3.7", "/package.tar.gz", minisign_->sign("maker", package_));
    server_.serve("/package.tar.gz", TestResponse::ok(testing::readAll(package_)));
  }

  // The updater believes it runs 0.3.6, so a manifest for 0.3.7 is an offer, 0.3.6 is nothing new
  // and 0.3.5 is older. An empty programDir means the installed copy's bin folder.
  std::unique_ptr<Updater> makeUpdater(const QString& programDir = {}) {
    const auto key = parseMinisignPublicKey(*makerKey_);
    EXPECT_TRUE(key.isOk());
    UpdateConfig config{QUrl(QString::fromLatin1(server_.url(kManifestPath))), key.value(), updatePlatformName(),
                        "0.3.6"};
    UpdaterLimits limits;
    // A 400 ms stall limit keeps the stalling cases well inside the 10-second pump limits.
    limits.stallMs = 400;
    return std::make_unique<Updater>(config,
                                     platform::makePackageInstaller(programDir.isEmpty() ? root_ + "/bin" : programDir),
                                     limits);
  }

  // Pumps the event loop until the callback has run, for at most 10 s; on timeout a failure is
  // recorded and a "no answer" result is returned so the caller's checks still have a value to
  // compare.
  static Result<std::optional<UpdateOffer>> checkNow(Updater& updater) {
    std::optional<Result<std::optional<UpdateOffer>>> outcome;
    updater.check([&](const Result<std::optional<UpdateOffer>>& r) { outcome.emplace(r); });
    EXPECT_TRUE(testing::pumpUntil([&] { return outcome.has_value(); }, 10s));
    return outcome.value_or(Result<std::optional<UpdateOffer>>::fail("no answer"));
  }

  static Installed installNow(Updater& updater, const QString& version) {
    Installed out;
    updater.install(
        version, [&](const QJsonObject& event) { out.events.append(event); },
        [&](const QString& error) { out.error = error; });
    // Waiting ends once the completion callback has run, including on success, since success
    // arrives as an empty string.
    EXPECT_TRUE(testing::pumpUntil([&] { return out.error.has_value(); }, 10s));
    return out;
  }

  // The running copy as it was installed, and nothing left beside it.
  void expectUntouched() {
    EXPECT_EQ(testing::readAll(root_ + "/bin/ravelle-dmx"), "old program");
    // Hidden is needed because the folders the swap leaves beside the copy start with a dot; a
    // refused install must leave only ravelle-dmx.
    EXPECT_EQ(QDir(dir_.filePath("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{"ravelle-dmx"});
  }

  static testing::Minisign* minisign_;
  static QString* makerKey_;
  static QString* otherKey_;
  QTemporaryDir dir_;
  QString root_;
  QString package_;
  testing::UpdateTestServer server_;
};

testing::Minisign* UpdaterTest::minisign_ = nullptr;
QString* UpdaterTest::makerKey_ = nullptr;
QString* UpdaterTest::otherKey_ = nullptr;

// One updater sees three manifests in turn: newer gives an offer, equal gives none, older gives an
// error. The 0.3.5 signature is genuine, yet the install must still be refused without fetching
// the package.
TEST_F(UpdaterTest, ACheckFindsANewerVersionOrNothing) {
  auto updater = makeUpdater();
  publish("0.3.7", "/package.tar.gz", "signature");
  const auto found = checkNow(*updater);
  ASSERT_TRUE(found.isOk()) << found.error().toStdString();
  ASSERT_TRUE(found.value().has_value());
  EXPECT_EQ(found.value()->version, "0.3.7");
  EXPECT_EQ(found.value()->notes, "Faster fades.");

  publish("0.3.6", "/package.tar.gz", "signature");
  const auto same = checkNow(*updater);
  ASSERT_TRUE(same.isOk());
  EXPECT_FALSE(same.value().has_value());

  publish("0.3.5", "/package.tar.gz", minisign_->sign("maker", package_, false, "ravelle-dmx 0.3.5 package.tar.gz"));
  EXPECT_EQ(checkNow(*updater).error(),
            "the update server offers version 0.3.5, which is older than this one (0.3.6); it is not installed");
  EXPECT_EQ(installNow(*updater, "0.3.5").error, "version 0.3.5 is not on offer; check for updates again");
  EXPECT_EQ(server_.requests("/package.tar.gz"), 0);
}

// All cases run on one updater, so after each failed check the next check must still work. The
// redirect target is plain http on another host; the expected message is about the scheme.
TEST_F(UpdaterTest, ACheckThatFailsSaysWhy) {
  const struct {
    const char* name;
    TestResponse manifest;
    const char* error;
  } cases[] = {
      {"not JSON", TestResponse::ok("<html>maintenance</html>"),
       "the update information is not readable (not a JSON object)"},
      {"no such file", TestResponse::failing(404, "gone"), "the update server answered 404 Not Found"},
      {"a server that stalls", TestResponse::ok("{\"version\": \"0.3.7\"}", TestResponse::Mode::StallAfterHeaders),
       "the update server stopped answering"},
      {"a redirect off this machine", TestResponse::redirect("http://updates.example.org/latest.json"),
       "the update server sent the request on to an address that is not HTTPS"},
  };
  auto updater = makeUpdater();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server_.serve(kManifestPath, c.manifest);
    EXPECT_EQ(checkNow(*updater).error(), c.error);
  }

  // Nothing listens on the port any more.
  const quint16 closed = [] {
    // Listening on port 0 and then destroying the probe at the end of the lambda leaves a port
    // that was free a moment ago and has no listener when the updater connects.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
  }();
  const auto key = parseMinisignPublicKey(*makerKey_);
  // Built directly, so the default limits apply instead of the short stall limit.
  Updater refused({QUrl(QStringLiteral("http://127.0.0.1:%1/latest.json").arg(closed)), key.value(), "linux-x86_64",
                   "0.3.6"},
                  platform::makePackageInstaller(root_ + "/bin"));
  EXPECT_EQ(checkNow(refused).error(), "could not reach the update server: Connection refused");
}

TEST_F(UpdaterTest, InstallDownloadsChecksAndSwapsTheFolders) {
  publishGoodPackage();
  auto updater = makeUpdater();
  QStringList restart;
  // The restart must be asked for exactly once, with the launcher script at the root of the
  // install rather than the program in bin.
  QObject::connect(updater.get(), &Updater::restartRequested, [&](const QString& program) { restart.append(program); });
  ASSERT_TRUE(checkNow(*updater).isOk());

  const Installed installed = installNow(*updater, "0.3.7");
  ASSERT_EQ(installed.error, QString());
  ASSERT_GE(installed.events.size(), 3);
  const qint64 size = QFileInfo(package_).size();
  // Events must run Started, carrying the package size as contentLength, then only Progress, then
  // Finished; a 3000-byte package received as 1000 and 2000 bytes gives two Progress events whose
  // chunkLength values sum to 3000.
  EXPECT_EQ(installed.events.first(), (QJsonObject{{"event", "Started"}, {"data", QJsonObject{{"contentLength", size}}}}));
  EXPECT_EQ(installed.events.last(), (QJsonObject{{"event", "Finished"}}));
  qint64 received = 0;
  for (const QJsonObject& event : installed.events.mid(1, installed.events.size() - 2)) {
    EXPECT_EQ(event["event"], "Progress");
    received += event["data"].toObject()["chunkLength"].toInteger();
  }
  EXPECT_EQ(received, size);

  EXPECT_EQ(testing::readAll(root_ + "/bin/ravelle-dmx"), "new program");
  ASSERT_EQ(restart.size(), 1);
  EXPECT_EQ(restart.first(), root_ + "/ravelle-dmx");

  // The copy that was replaced is kept through starts of the new one until
  // that has reached its page; the next start then clears it away.
  const auto listed = [&] {
    return QDir(dir_.filePath("apps")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  };
  // After the swap the replaced copy sits beside the new one as the hidden folder
  // .ravelle-dmx.previous.
  EXPECT_EQ(testing::readAll(dir_.filePath("apps/.ravelle-dmx.previous/bin/ravelle-dmx")), "old program");
  // Cleanup before any page-reached note keeps both hidden folders, a note for the old version
  // 0.3.6 still keeps them, and a note for 0.3.7 alone removes nothing; only the cleanup after
  // that note leaves ravelle-dmx by itself.
  platform::cleanUpAfterUpdate(root_ + "/bin");
  EXPECT_EQ(listed(), (QStringList{".ravelle-dmx.previous", ".ravelle-dmx.trial", "ravelle-dmx"}));
  platform::noteReachedPage(root_ + "/bin", "0.3.6");
  platform::cleanUpAfterUpdate(root_ + "/bin");
  EXPECT_EQ(listed(), (QStringList{".ravelle-dmx.previous", ".ravelle-dmx.trial", "ravelle-dmx"}))
      << "only the new version reaching its page counts";
  platform::noteReachedPage(root_ + "/bin", "0.3.7");
  EXPECT_TRUE(QFileInfo::exists(dir_.filePath("apps/.ravelle-dmx.previous")));
  platform::cleanUpAfterUpdate(root_ + "/bin");
  EXPECT_EQ(listed(), QStringList{"ravelle-dmx"});
}

// For each case a manifest with the case's signature is published, the body is served in the
// case's mode, and a fresh updater checks and installs; the error must match exactly, no restart
// may be asked for and the installed copy must stay as it was.
TEST_F(UpdaterTest, ABrokenOrTamperedDownloadIsRefusedAndTheRunningCopyStays) {
  const QByteArray good = testing::readAll(package_);
  const QByteArray signature = minisign_->sign("maker", package_);
  QByteArray flipped = good;
  // Flipping the lowest bit of the middle byte keeps the size, so only the signature check can
  // notice the change.
  flipped[flipped.size() / 2] = char(flipped[flipped.size() / 2] ^ 0x01);
  // An older release's genuine signature, its comment edited to name this one.
  QByteArray editedComment = minisign_->sign("maker", package_, false, "ravelle-dmx 0.3.5 package.tar.gz");
  // Only the text changes while the signature still covers the 0.3.5 comment, so this case expects
  // "altered" rather than "another release".
  editedComment.replace("trusted comment: ravelle-dmx 0.3.5 package.tar.gz",
                        "trusted comment: ravelle-dmx 0.3.7 package.tar.gz");
  const auto signedFor = [&](const char* comment) { return minisign_->sign("maker", package_, false, comment); };
  // The message expected for a genuine signature whose trusted comment names something else; the
  // three variants differ in version, file name, or a missing file name.
  const auto anotherRelease = [](const char* named) {
    return QStringLiteral("the signature is for another release (it names \"%1\", this update is \"ravelle-dmx 0.3.7 "
                          "package.tar.gz\")")
        .arg(QLatin1String(named))
        .toStdString();
  };
  // Held in named strings so the c_str pointers in the case table stay valid while the loop runs.
  const std::string olderVersion = anotherRelease("ravelle-dmx 0.3.5 package.tar.gz");
  const std::string otherFile = anotherRelease("ravelle-dmx 0.3.7 other.tar.gz");
  const std::string versionAlone = anotherRelease("ravelle-dmx 0.3.7");

  const QString escaping = dir_.filePath("escaping.tar.gz");
  // The app package plus an entry climbing two folders up; it is genuinely signed, so the refusal
  // must come from the path check, and the loop checks that nothing named escaped appears in the
  // test folder.
  auto hostile = testing::appPackage(kTop, "new program");
  hostile.append(testing::ArchiveEntry::file("../../escaped", "x"));
  ASSERT_TRUE(testing::writeTarGz(escaping, hostile));
  const QString notTheApp = dir_.filePath("other.tar.gz");
  ASSERT_TRUE(testing::writeTarGz(notTheApp, {testing::ArchiveEntry::file("something-else/readme", "hello")}));

  const struct {
    const char* name;
    QByteArray body;
    QByteArray signature;
    TestResponse::Mode mode;
    const char* error;
  } cases[] = {
      {"one flipped byte", flipped, signature, TestResponse::Mode::Whole, "the download does not match its signature"},
      {"signed with another key", good, minisign_->sign("other", package_), TestResponse::Mode::Whole,
       "the update was signed with another key"},
      {"a truncated signature", good, signature.left(signature.size() / 2), TestResponse::Mode::Whole,
       "the signature is not readable"},
      {"an edited trusted comment", good, editedComment, TestResponse::Mode::Whole,
       "the signature's trusted comment has been altered"},
      {"signed as an older version", good, signedFor("ravelle-dmx 0.3.5 package.tar.gz"), TestResponse::Mode::Whole,
       olderVersion.c_str()},
      {"signed for another file", good, signedFor("ravelle-dmx 0.3.7 other.tar.gz"), TestResponse::Mode::Whole,
       otherFile.c_str()},
      {"signed with the version alone", good, signedFor("ravelle-dmx 0.3.7"), TestResponse::Mode::Whole,
       versionAlone.c_str()},
      {"a legacy signature", good, minisign_->sign("maker", package_, true), TestResponse::Mode::Whole,
       "the signature is in minisign's legacy format"},
      {"a download cut off half-way", good, signature, TestResponse::Mode::CutOffHalfWay, "the download was cut off"},
      {"a server that stalls half-way", good, signature, TestResponse::Mode::StallMidway,
       "the update server stopped answering"},
      {"a signed package that reaches outside its folder", testing::readAll(escaping),
       minisign_->sign("maker", escaping), TestResponse::Mode::Whole,
       "the package holds a path outside its folder (../../escaped)"},
      {"a signed package without the app", testing::readAll(notTheApp), minisign_->sign("maker", notTheApp),
       TestResponse::Mode::Whole, "the package does not hold the app"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    publish("0.3.7", "/package.tar.gz", c.signature);
    server_.serve("/package.tar.gz", TestResponse::ok(c.body, c.mode));
    // A fresh updater for each case, so nothing from a refused install carries into the next.
    auto updater = makeUpdater();
    QStringList restart;
    QObject::connect(updater.get(), &Updater::restartRequested, [&](const QString& program) { restart.append(program); });
    ASSERT_TRUE(checkNow(*updater).isOk());
    EXPECT_EQ(installNow(*updater, "0.3.7").error, QString::fromUtf8(c.error));
    EXPECT_EQ(restart.size(), 0);
    expectUntouched();
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("escaped")));
  }
}

// Each case must be refused before any download starts, which the request count of zero shows, and
// must leave the installed copy as it was.
TEST_F(UpdaterTest, InstallsOnlyWhatWasFoundIntoACopyThatCanReplaceItself) {
  publishGoodPackage();
  const QString notFromArchive = dir_.filePath("build");
  // The build folder holds a program, but not in the layout that installApp gives an installed
  // copy.
  testing::writeFile(notFromArchive + "/ravelle-dmx", "program", true);
  const struct {
    const char* name;
    QString programDir;
    const char* version;
    const char* error;
  } cases[] = {
      {"a version that was not offered", {}, "0.3.8", "version 0.3.8 is not on offer; check for updates again"},
      {"a copy run from a build folder", notFromArchive, "0.3.7",
       "this copy was not installed from the app's .tar.gz package, so it cannot replace itself"},
      {"a copy from the Debian package", "/usr/bin", "0.3.7",
       "this copy was installed from the Debian package; update it with the system's package manager"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto updater = makeUpdater(c.programDir);
    ASSERT_TRUE(checkNow(*updater).isOk());
    EXPECT_EQ(installNow(*updater, c.version).error, QString::fromUtf8(c.error));
    EXPECT_EQ(server_.requests("/package.tar.gz"), 0) << "nothing is downloaded";
    expectUntouched();
  }
}

}  // namespace
}  // namespace rv
