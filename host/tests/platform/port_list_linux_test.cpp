// The port fingerprint on a folder tree laid out as sysfs's tty class and
// /dev/serial/by-id are: what moves it and what does not.

#include "platform/port_list_linux.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace rv {
namespace {

namespace fs = std::filesystem;

// A terminal, a pseudo-terminal master and a USB adapter with its stable name.
class PortTree {
 public:
  PortTree() {
    EXPECT_TRUE(dir_.isValid());
    root_ = dir_.path().toStdString();
    for (const char* folder : {"/class/tty", "/by-id", "/gone"}) fs::create_directories(root_ + folder);
    folders_ = {root_ + "/class/tty", root_ + "/by-id"};
    addTty("tty0", "virtual");
    addTty("ptmx", "virtual");
    addTty("ttyUSB0", "usb1/1-1/1-1:1.0/ttyUSB0");
    link("by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0");
  }

  // A tty's folder in sysfs, with an attribute file, and its link in the
  // class folder.
  void addTty(const std::string& name, const std::string& parent) {
    const std::string folder = root_ + "/devices/" + parent + "/tty/" + name;
    fs::create_directories(folder);
    std::ofstream(folder + "/dev") << "188:0\n";
    link("class/tty/" + name, fs::relative(folder, root_ + "/class/tty"));
  }
  // A link made in place of another: the old one is kept aside so that its
  // inode number cannot be handed straight back, as sysfs never does.
  void link(const std::string& at, const fs::path& target) {
    const fs::path path = root_ + "/" + at;
    if (fs::is_symlink(path)) fs::rename(path, root_ + "/gone/" + std::to_string(++gone_));
    fs::create_symlink(target, path);
  }
  void remove(const std::string& at) { fs::rename(root_ + "/" + at, root_ + "/gone/" + std::to_string(++gone_)); }
  void touch(const std::string& at) { std::ofstream(root_ + "/" + at, std::ios::app) << "x"; }

  std::optional<std::string> print() const { return platform::portFingerprint(folders_); }
  platform::PortFolders& folders() { return folders_; }

 private:
  QTemporaryDir dir_;
  std::string root_;
  platform::PortFolders folders_;
  int gone_ = 0;
};

TEST(PortFingerprint, MovesWhenAPortMayHaveChanged) {
  const char* const usb = "usb1/1-1/1-1:1.0/ttyUSB0";
  struct Row {
    const char* what;
    std::function<void(PortTree&)> change;
    bool moves;
  };
  const Row rows[] = {
      {"nothing changed", [](PortTree&) {}, false},
      {"an attribute of a device written", [usb](PortTree& t) { t.touch(std::string("devices/") + usb + "/tty/ttyUSB0/dev"); },
       false},
      {"an adapter came", [](PortTree& t) { t.addTty("ttyACM0", "usb1/1-2/1-2:1.0"); }, true},
      {"an adapter went", [](PortTree& t) { t.remove("class/tty/ttyUSB0"); }, true},
      {"an adapter came again under the same name, at the same place",
       [usb](PortTree& t) { t.link("class/tty/ttyUSB0", std::string("../../devices/") + usb + "/tty/ttyUSB0"); }, true},
      {"a stable name came", [](PortTree& t) { t.link("by-id/usb-Arduino-if00", "../../ttyACM0"); }, true},
      {"a stable name made again", [](PortTree& t) { t.link("by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB0"); },
       true},
      {"a stable name leads elsewhere",
       [](PortTree& t) { t.link("by-id/usb-FTDI_FT232R_A1-if00-port0", "../../ttyUSB1"); }, true},
      {"the stable names' folder went with the last adapter", [](PortTree& t) { t.remove("by-id"); }, true},
  };
  for (const Row& row : rows) {
    PortTree tree;
    const auto before = tree.print();
    ASSERT_TRUE(before.has_value()) << row.what;
    row.change(tree);
    const auto after = tree.print();
    ASSERT_TRUE(after.has_value()) << row.what;
    EXPECT_EQ(*after != *before, row.moves) << row.what << "\nbefore:\n" << *before << "after:\n" << *after;
  }
}

TEST(PortFingerprint, NoneWithoutTheTtyClass) {
  PortTree tree;
  tree.folders().ttyClass += "/no-such-folder";
  EXPECT_EQ(tree.print(), std::nullopt);
}

}  // namespace
}  // namespace rv
