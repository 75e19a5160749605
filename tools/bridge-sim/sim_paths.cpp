/*
 * Works out the sim's default folder and file paths and creates the ports folder. Paths built from
 * a given folder or from the environment go through absolutePath. As a result, the names written
 * into the registration and the start-up line are absolute and free of . and .. parts.
 */
#include "sim_paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace rv::sim {

namespace {

std::string sharedTmpRoot() { return "/tmp/ravelle-dmx-" + std::to_string(geteuid()); }

// Creates each prefix in turn, so "/a/b/c" tries "/", "/a", "/a/b" and "/a/b/c", skipping those
// that exist. The final stat is needed because mkdir also reports EEXIST when a plain file has
// that name.
Result<bool> makeDirs(const std::filesystem::path& dir) {
  std::filesystem::path sofar;
  for (const auto& part : dir) {
    sofar /= part;
    if (mkdir(sofar.c_str(), 0700) != 0 && errno != EEXIST) {
      return Error{"could not create " + sofar.string() + ": " + std::strerror(errno)};
    }
  }
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return Error{dir.string() + " is not a folder"};
  return true;
}

}  // namespace

std::string defaultPortsDir() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && runtime[0] != '\0') return absolutePath(std::string(runtime) + "/ravelle-dmx/ports");
  return sharedTmpRoot() + "/ports";
}

std::string defaultControlPath(const std::string& portsDir, int pid) {
  const std::filesystem::path parent = std::filesystem::path(absolutePath(portsDir)).parent_path();
  return (parent / ("bridge-sim-" + std::to_string(pid) + ".sock")).string();
}

std::string registrationPath(const std::string& portsDir, int pid) {
  return (std::filesystem::path(absolutePath(portsDir)) / ("bridge-sim-" + std::to_string(pid) + ".json")).string();
}

std::string absolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  if (ec) p = path;
  // "/home/u/x/../ports/" becomes "/home/u/ports"; the loop below leaves a lone "/" intact.
  p = p.lexically_normal();
  std::string text = p.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

Result<bool> ensurePortsDir(const std::string& portsDir) {
  const std::string root = sharedTmpRoot();
  const std::string dir = absolutePath(portsDir);
  // Checked only for folders inside the shared /tmp root. The trailing slash in the prefix keeps
  // "/tmp/ravelle-dmx-1000x" from counting as inside "/tmp/ravelle-dmx-1000", and lstat does not
  // follow links.
  if (dir == root || dir.rfind(root + "/", 0) == 0) {
    if (mkdir(root.c_str(), 0700) != 0 && errno != EEXIST) {
      return Error{"could not create " + root + ": " + std::strerror(errno)};
    }
    struct stat st {};
    if (lstat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) {
      return Error{"the folder " + root + " does not belong to this user"};
    }
    if ((st.st_mode & 077) != 0 && chmod(root.c_str(), 0700) != 0) {
      return Error{"could not make the folder " + root + " private: " + std::strerror(errno)};
    }
  }
  return makeDirs(dir);
}

}  // namespace rv::sim
