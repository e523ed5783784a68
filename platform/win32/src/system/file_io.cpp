// Bounded reads, atomic writes, lock files and damaged-file copies.
#include "file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>

namespace vx::win32 {
namespace {

// A single write may take fewer bytes than asked, so the loop drops the accepted part and offers
// the rest: 10 bytes with 4 accepted leaves 6. Empty input succeeds without any write call.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    // A count of 0 is treated as failure too; otherwise the loop could spin on a rest that never
    // shrinks.
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// Sets errno and reports true when an injected fault stops `step`.
bool Faulted(testing::WriteStep step) {
  int error = WriteStepFault(step);
  if (error == 0) return false;
  errno = error;
  return true;
}

bool WriteTemporary(int fd, std::string_view bytes) {
  if (int error = WriteStepFault(testing::WriteStep::Write)) {
    // A disk that fills up takes part of the data first.
    WriteAll(fd, bytes.substr(0, bytes.size() / 2));
    // Set after the partial write, which may have changed errno itself.
    errno = error;
    return false;
  }
  return WriteAll(fd, bytes);
}

// Removes "NAME.tmp-PID-N" files beside `path` whose writer no longer runs:
// what a kill between the steps of an earlier write left behind.
void SweepDeadTemporaries(const std::string& path) {
  std::string folder = FolderOf(path);
  // Cuts the bare file name out of the path. "/a/b" has folder "/a" and starts at 3, "/b" has
  // folder "/" with the slash already counted and starts at 1, and a bare name starts at 0.
  std::string prefix = path.substr(folder.empty() ? 0 : folder.size() + (folder == "/" ? 0 : 1));
  prefix += ".tmp-";
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (dirent* entry = ::readdir(dir)) {
    std::string_view name(entry->d_name);
    if (name.size() <= prefix.size() || name.substr(0, prefix.size()) != prefix) continue;
    std::string rest(name.substr(prefix.size()));
    char* end = nullptr;
    long pid = std::strtol(rest.c_str(), &end, 10);
    // The rest must read as a positive number followed by '-'. Our own pid is skipped because
    // another thread may still be writing that file.
    if (pid <= 0 || end == rest.c_str() || *end != '-' || pid == ::getpid()) continue;
    // Signal 0 only probes for the process. ESRCH alone proves the writer is gone; a permission
    // error means it exists, so the file stays.
    if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    std::string stale = folder.empty()  ? std::string(name)
                        : folder == "/" ? "/" + std::string(name)
                                        : folder + "/" + std::string(name);
    ::unlink(stale.c_str());
  }
  ::closedir(dir);
}

// Flushing a file does not cover its name in the folder, so renames and links need this second
// flush.
bool SyncFolder(const std::string& path) {
  std::string folder = FolderOf(path);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Together with the pid this gives concurrent writers in one process different temporary names for
// the same path.
std::atomic<unsigned> tempCounter{0};

}  // namespace

// "/a/b" gives "/a", "/a" gives "/" and "a" gives "". For "/" the result is "/" again, so code
// walking upwards must check for that.
std::string FolderOf(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {};
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

ReadStatus ReadWholeFile(const std::string& path, std::size_t limit, std::string& out) {
  out.clear();
  // Non-blocking open so that a FIFO in the file's place cannot hang us.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0)
    return errno == ENOENT || errno == ENOTDIR ? ReadStatus::Missing : ReadStatus::Unreadable;
  struct stat st {};
  // Checked on the open descriptor, not the path, so the file examined is the file that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return ReadStatus::Unreadable;
  }
  if (static_cast<unsigned long long>(st.st_size) > limit) {
    ::close(fd);
    return ReadStatus::TooLarge;
  }
  try {
    // The spare byte lets the final read report the end without growing the buffer: a 10-byte file
    // fills 10 of 11 bytes, then the next read returns 0.
    out.resize(static_cast<std::size_t>(st.st_size) + 1);
  } catch (...) {
    ::close(fd);
    return ReadStatus::Unreadable;
  }
  std::size_t used = 0;
  ReadStatus status = ReadStatus::Ok;
  while (true) {
    if (used == out.size()) {
      // The file grew past what fstat said: allow up to the limit.
      if (out.size() > limit) {
        status = ReadStatus::TooLarge;
        break;
      }
      // Growth stops at one byte past the limit, enough to detect excess. With a limit of 100 and
      // a reported size of 0, the buffer goes 1, 66, 101; filling all 101 means too large.
      out.resize(std::min(limit + 1, out.size() * 2 + 64));
    }
    ssize_t n = ::read(fd, out.data() + used, out.size() - used);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      status = ReadStatus::Unreadable;
      break;
    }
    if (n == 0) break;
    used += static_cast<std::size_t>(n);
  }
  ::close(fd);
  if (status == ReadStatus::Ok && used > limit) status = ReadStatus::TooLarge;
  // Any failure empties the output, so a partial read never reaches the caller.
  out.resize(status == ReadStatus::Ok ? used : 0);
  return status;
}

bool WriteFileAtomically(const std::string& path, std::string_view bytes, unsigned mode) {
  using testing::WriteStep;
  SweepDeadTemporaries(path);
  std::string temp =
      path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(tempCounter.fetch_add(1));
  if (Faulted(WriteStep::CreateTemporary)) return false;
  // O_EXCL refuses a name that already exists, and 0600 keeps the file private until its final
  // mode is set.
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The umask can strip bits from the mode given to open, but not from fchmod. The flush must
  // precede the rename, or a crash could leave the target name on incomplete data.
  bool ok = ::fchmod(fd, static_cast<mode_t>(mode & 07777)) == 0 && WriteTemporary(fd, bytes) &&
            !Faulted(WriteStep::Flush) && ::fsync(fd) == 0;
  ok = !Faulted(WriteStep::Close) && ok;
  // The close stands on the left of && so that it also runs after an earlier step failed.
  ok = (::close(fd) == 0) && ok;
  if (ok) ok = !Faulted(WriteStep::Rename) && ::rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) {
    // The cleanup may overwrite errno, so the cause of the failure is put back for the caller.
    int error = errno;
    ::unlink(temp.c_str());
    errno = error;
    return false;
  }
  // The target is replaced already; a folder that cannot be flushed only
  // makes the change less durable, so the write still counts as done.
  if (!Faulted(WriteStep::FlushFolder)) SyncFolder(path);
  return true;
}

bool MakeFolders(const std::string& folder) {
  if (folder.empty()) return true;
  struct stat st {};
  if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  std::string parent = FolderOf(folder);
  // Recursion ends at the first existing ancestor: with only "/a" present, "/a/b/c" creates "/a/b"
  // first, then itself.
  if (!parent.empty() && parent != folder && !MakeFolders(parent)) return false;
  // Another process may create the folder after the check above; the second stat then confirms
  // that it is a folder and not a file.
  if (::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST) {
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  }
  return false;
}

// Blocks until the current holder releases the lock. Each object opens the file itself, so two
// locks on one path also exclude each other within a process.
FileLock::FileLock(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) return;
  while (::flock(fd_, LOCK_EX) != 0) {
    // Without locks on this file system, saves are still atomic, only not serialised.
    if (errno == ENOLCK || errno == EOPNOTSUPP) return;
    if (errno != EINTR) {
      ::close(fd_);
      fd_ = -1;
      return;
    }
  }
}

FileLock::~FileLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

bool KeepAside(const std::string& path, std::string_view bytes, bool haveBytes) {
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm parts{};
  ::gmtime_r(&now, &parts);
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &parts);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string aside = path + ".damaged-" + stamp;
    if (attempt > 0) aside += "-" + std::to_string(attempt);
    // A link fails rather than overwrites when the name is taken. It shares the file's data, so
    // renaming a new file over the path later leaves the old content under this name.
    if (::link(path.c_str(), aside.c_str()) == 0) {
      SyncFolder(path);
      return true;
    }
    // Copies made within the same second share a stamp, so later attempts add "-1", "-2" and so on
    // up to "-99".
    if (errno == EEXIST) continue;
    if (!haveBytes) return false;
    int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return false;
    }
    bool ok = WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok) SyncFolder(path);
    return ok;
  }
  return false;
}

}  // namespace vx::win32
