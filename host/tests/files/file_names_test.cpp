// The folder and name rules: every rule's text, in the order the rules are
// checked, and the temporary name that every accepted name can be written
// under.

#include "files/file_names.h"

#include "platform/durable_files.h"

#include <gtest/gtest.h>

namespace rv {
namespace {

QString repeat(const QString& unit, int times) { return unit.repeated(times); }

// Rows follow the order the rules are checked in, and a name breaking several rules gets the
// earliest rule's text: "" fails the extension rule, not emptiness. An empty error means the name
// is accepted.
TEST(FileNames, EachRuleRefusesWithItsOwnText) {
  struct Row {
    QString name;
    QString error;  // empty: accepted
  };
  // kMaxNameBytes - 5 letters plus the five bytes of ".json" is exactly kMaxNameBytes bytes;
  // oneOver is one byte more.
  const QString longest = repeat(QStringLiteral("a"), kMaxNameBytes - 5) + QStringLiteral(".json");
  const QString oneOver = repeat(QStringLiteral("a"), kMaxNameBytes - 4) + QStringLiteral(".json");
  // "é" is two bytes: 122 of them and ".json" make 249 bytes, 123 make 251.
  const QString wideFits = repeat(QStringLiteral("\u00E9"), 122) + QStringLiteral(".json");
  // With wideFits this straddles the limit in two-byte characters, so the length rule counts UTF-8
  // bytes, not characters.
  const QString wideOver = repeat(QStringLiteral("\u00E9"), 123) + QStringLiteral(".json");
  // comet, COM10 and console pass because a device name must match the whole part before the first
  // dot; con.backup.json fails because that part is "con". In ..\evil.json the character rule
  // fires before the edge rule would.
  const Row rows[] = {
      {"Main hall.json", ""},
      {"main hall (2).json", ""},
      {"Scène d’été 🎉.json", ""},
      {"v1.2 rig.json", ""},
      {"comet.json", ""},
      {"COM10.json", ""},
      {"console.json", ""},
      {longest, ""},
      {wideFits, ""},
      // 1: the extension, exactly.
      {"Main hall", "the file name must end in .json"},
      {"Main hall.JSON", "the file name must end in .json"},
      {"Main hall.json ", "the file name must end in .json"},
      {"", "the file name must end in .json"},
      // 2: something before it.
      {".json", "the file name is empty"},
      {"   .json", "the file name is empty"},
      // 3: characters no file name holds (checked before the edges).
      {"a/b.json", "\"a/b.json\" has a character a file name can't hold"},
      {"..\\evil.json", "\"..\\evil.json\" has a character a file name can't hold"},
      {"a:b.json", "\"a:b.json\" has a character a file name can't hold"},
      {"what?.json", "\"what?.json\" has a character a file name can't hold"},
      {"a*b.json", "\"a*b.json\" has a character a file name can't hold"},
      {"say \"hi\".json", "\"say \"hi\".json\" has a character a file name can't hold"},
      {"a<b>.json", "\"a<b>.json\" has a character a file name can't hold"},
      {"a|b.json", "\"a|b.json\" has a character a file name can't hold"},
      {"tab\there.json", "\"tab\there.json\" has a character a file name can't hold"},
      {QStringLiteral("nul") + QChar(0) + QStringLiteral(".json"),
       QStringLiteral("\"nul") + QChar(0) + QStringLiteral(".json\" has a character a file name can't hold")},
      {QStringLiteral("half") + QChar(0xD800) + QStringLiteral(".json"),
       QStringLiteral("\"half") + QChar(0xD800) + QStringLiteral(".json\" has a character a file name can't hold")},
      // 4: the edges of the part before the extension.
      {".hidden.json", "\".hidden.json\" can't start or end with a dot or a space"},
      {"...json", "\"...json\" can't start or end with a dot or a space"},
      {" lead.json", "\" lead.json\" can't start or end with a dot or a space"},
      {"trail .json", "\"trail .json\" can't start or end with a dot or a space"},
      {"trail..json", "\"trail..json\" can't start or end with a dot or a space"},
      // 5: device names, up to the first dot, any case.
      {"nul.json", "\"nul.json\" is a name Windows keeps for itself"},
      {"Com1.json", "\"Com1.json\" is a name Windows keeps for itself"},
      {"LPT9.json", "\"LPT9.json\" is a name Windows keeps for itself"},
      {"con.backup.json", "\"con.backup.json\" is a name Windows keeps for itself"},
      {"Aux.json", "\"Aux.json\" is a name Windows keeps for itself"},
      {"prn.json", "\"prn.json\" is a name Windows keeps for itself"},
      // 6: length in bytes of UTF-8.
      {oneOver, "the file name is too long"},
      {wideOver, "the file name is too long"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(checkFileName(row.name), row.error) << "name: " << row.name.toStdString();
  }
}

TEST(FileNames, FoldersMustBeChosenAndFull) {
  struct Row {
    QString folder;
    QString error;
  };
  // A folder that is empty or only whitespace is "not chosen"; "/" is accepted as a full path. A
  // relative path, or one holding a NUL, gets the full-path text.
  const Row rows[] = {
      {"/home/op/Documents/Ravelle DMX/Rigs", ""},
      {"/", ""},
      {"", "no folder chosen"},
      {"  \t ", "no folder chosen"},
      {"Rigs", "the folder \"Rigs\" is not a full path"},
      {"../../etc", "the folder \"../../etc\" is not a full path"},
      {QStringLiteral("/tmp/a") + QChar(0) + QStringLiteral("/b"),
       QStringLiteral("the folder \"/tmp/a") + QChar(0) + QStringLiteral("/b\" is not a full path")},
  };
  for (const Row& row : rows) EXPECT_EQ(checkFolder(row.folder), row.error) << row.folder.toStdString();
}

TEST(FileNames, ResolvingChecksTheFolderFirstThenJoins) {
  // The folder is checked before the name, so a bad folder hides a bad name.
  EXPECT_EQ(resolveNamedFile("", "bad").error(), "no folder chosen");
  EXPECT_EQ(resolveNamedFile("/r", "bad").error(), "the file name must end in .json");
  const auto file = resolveNamedFile("/home/op/Rigs", "Main hall.json");
  ASSERT_TRUE(file.isOk());
  EXPECT_EQ(file.value().path, "/home/op/Rigs/Main hall.json");
  // A trailing slash on the folder does not double the separator.
  EXPECT_EQ(resolveNamedFile("/home/op/Rigs/", "a.json").value().path, "/home/op/Rigs/a.json");
}

TEST(FileNames, EveryAcceptedNameHasATemporaryNameThatFitsAFolderEntry) {
  // A short name becomes a dot, the name and ".saving". The longer names below must be shortened
  // to fit.
  EXPECT_EQ(temporaryNameFor("Main hall.json"), ".Main hall.json.saving");

  const QString longest = repeat(QStringLiteral("r"), kMaxNameBytes - 5) + QStringLiteral(".json");
  // Three-byte characters, so a cut in the middle of one would show.
  const QString wide = repeat(QStringLiteral("\u20AC"), 81) + QStringLiteral("ab.json");
  // Each emoji is four UTF-8 bytes (a surrogate pair in QString): 61 × 4 + 5 = 249 bytes. The wide
  // name is 81 × 3 + 7 = 250 bytes.
  const QString emoji = repeat(QStringLiteral("🎉"), 61) + QStringLiteral(".json");
  // The same length as longest, differing only in the last letter before ".json", so a shortening
  // that kept only a prefix would give both the same temporary name.
  const QString longestAlike = repeat(QStringLiteral("r"), kMaxNameBytes - 6) + QStringLiteral("s.json");
  for (const QString& name : {longest, wide, emoji, longestAlike}) {
    ASSERT_TRUE(checkFileName(name).isEmpty()) << name.toStdString();
    const QString temp = temporaryNameFor(name);
    EXPECT_LE(temp.toUtf8().size(), platform::kMaxFileNameBytes) << temp.toStdString();
    EXPECT_TRUE(temp.startsWith('.')) << "hidden, and never listed as a named file";
    EXPECT_TRUE(temp.endsWith(".saving"));
    // A round trip through UTF-8 gives back the same text only if no character or surrogate pair
    // was split by the shortening.
    EXPECT_EQ(QString::fromUtf8(temp.toUtf8()), temp) << "whole characters only";
    EXPECT_NE(temp, name);
  }
  EXPECT_NE(temporaryNameFor(longest), temporaryNameFor(longestAlike)) << "long names that start alike";
}

}  // namespace
}  // namespace rv
