// Shared by the fake system modules: one line per event appended to the file
// that VX_FAKE_MODULE_LOG names, so a test can read what happened and in
// which order, also across loading and unloading.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

inline void FakeLog(const char* line) {
  const char* path = std::getenv("VX_FAKE_MODULE_LOG");
  if (!path) return;
  int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, line, std::strlen(line));
  ignored = ::write(fd, "\n", 1);
  (void)ignored;
  ::close(fd);
}

#define VX_FAKE_MODULE_LIFETIME(name)                      \
  __attribute__((constructor)) static void FakeLoaded() {  \
    FakeLog("load " name);                                 \
  }                                                        \
  __attribute__((destructor)) static void FakeUnloaded() { \
    FakeLog("unload " name);                               \
  }
