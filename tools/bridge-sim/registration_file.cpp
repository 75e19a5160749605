/*
 * Serializes a PortInfo as a single-line JSON object and places it at the registration path by
 * renaming a temporary file over it; remove() deletes the file only if this object wrote it.
 */
#include "registration_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "json_text.h"
#include "unique_fd.h"

namespace rv::sim {

std::string portInfoJson(const PortInfo& info) {
  return "{\"path\":" + jsonString(info.path) + ",\"usbVendorId\":" + std::to_string(info.usbVendorId) +
         ",\"usbProductId\":" + std::to_string(info.usbProductId) + ",\"name\":" + jsonString(info.name) + "}";
}

Result<bool> RegistrationFile::write(const PortInfo& info) {
  const std::filesystem::path target(path_);
  // Not ending in .json, so the host never lists the half-written file.
  const std::string temp = (target.parent_path() / ("." + target.filename().string() + ".tmp")).string();
  const std::string text = portInfoJson(info) + "\n";
  {
    UniqueFd fd(open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (!fd) return Error{"could not write " + temp + ": " + std::strerror(errno)};
    size_t done = 0;
    // Short writes and EINTR are retried until the whole text is written; on failure the temporary
    // file is removed.
    while (done < text.size()) {
      const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const std::string reason = std::strerror(errno);
        ::unlink(temp.c_str());
        return Error{"could not write " + temp + ": " + reason};
      }
      done += static_cast<size_t>(n);
    }
    // fsync runs before the rename so the renamed file has its contents on disk.
    fsync(fd.get());
  }
  if (std::rename(temp.c_str(), path_.c_str()) != 0) {
    const std::string reason = std::strerror(errno);
    ::unlink(temp.c_str());
    return Error{"could not write " + path_ + ": " + reason};
  }
  // This is set only after the rename, so remove() never deletes a file this object did not put in
  // place.
  written_ = true;
  return true;
}

void RegistrationFile::remove() {
  if (!written_) return;
  ::unlink(path_.c_str());
  written_ = false;
}

}  // namespace rv::sim
