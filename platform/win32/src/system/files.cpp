// Opening files by Windows-style name. Sharing is kept between processes with
// advisory locks: an open that shares reading takes a shared lock, one that
// does not takes an exclusive one, and an open that cannot get its lock fails
// as a file held by another process does.
#include "win32/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "handle_table.h"

namespace {

vx::win32::HandleTable<int>& OpenFiles() {
  static vx::win32::HandleTable<int> table(0x46);
  return table;
}

int OpenFlags(DWORD access, DWORD creation, bool& ok) {
  ok = true;
  int flags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  bool read = access & GENERIC_READ, write = access & GENERIC_WRITE;
  if (read && write)
    flags |= O_RDWR;
  else if (write)
    flags |= O_WRONLY;
  else if (read)
    flags |= O_RDONLY;
  else
    ok = false;
  if (creation == CREATE_ALWAYS) {
    if (!write) ok = false;
    flags |= O_CREAT;  // cut only once the lock is held
  } else if (creation != OPEN_EXISTING) {
    ok = false;
  }
  return flags;
}

// False only when another holder's lock conflicts; a file system without
// locks lets every open through.
bool TakeShareLock(int fd, int lock) {
  while (::flock(fd, lock | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    return errno != EWOULDBLOCK;
  }
  return true;
}

}  // namespace

HANDLE CreateFileA(LPCSTR fileName, DWORD access, DWORD shareMode, void*, DWORD creation, DWORD,
                   HANDLE) {
  if (!fileName || !fileName[0]) return INVALID_HANDLE_VALUE;
  bool ok = false;
  int flags = OpenFlags(access, creation, ok);
  if (!ok) return INVALID_HANDLE_VALUE;
  std::string path;
  try {
    path = vx::win32::MapPath(fileName);
  } catch (const std::bad_alloc&) {
    return INVALID_HANDLE_VALUE;
  }
  // Non-blocking open: a FIFO must not hang the caller; only regular files count.
  int fd = ::open(path.c_str(), flags, 0644);
  if (fd < 0) return INVALID_HANDLE_VALUE;
  struct stat st {};
  int lock = (shareMode & FILE_SHARE_READ) ? LOCK_SH : LOCK_EX;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !TakeShareLock(fd, lock) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
      (creation == CREATE_ALWAYS && ::ftruncate(fd, 0) != 0)) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  std::uintptr_t handle = OpenFiles().Add(fd);
  if (!handle) {
    ::close(fd);
    return INVALID_HANDLE_VALUE;
  }
  return reinterpret_cast<HANDLE>(handle);
}

BOOL CloseHandle(HANDLE handle) {
  std::optional<int> fd = OpenFiles().Remove(reinterpret_cast<std::uintptr_t>(handle));
  if (!fd) return FALSE;
  ::close(*fd);
  return TRUE;
}
