// Start-up beside libjpeg-turbo's djpeg: the time from process start to the
// first presented frame of mirrorshot (the whole process, sample media, its
// default 1280x720 desktop) against djpeg decoding the same picture, each
// less the start of a process that does nothing (the same program exiting
// on a usage error or printing its version).
//
//   startup_bench --mirrorshot PATH [--djpeg PATH] [--media DIR] [--runs N]
//                 [--shape NAME.x]... [--picture NAME]
//
// Prints key: value lines; exits 77 when djpeg is missing.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// Runs argv with standard output on a pipe; returns the milliseconds until
// a line starting with `mark` arrives (or until exit when mark is empty),
// or a negative value when the program cannot run or fails.
double Run(const std::vector<std::string>& args, const std::string& mark, int expectStatus) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return -1;
  }
  double at = -1;
  std::string pending;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    if (!mark.empty() && at < 0 &&
        (pending.rfind(mark, 0) == 0 || pending.find("\n" + mark) != std::string::npos)) {
      at = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  const double total = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expectStatus) return -1;
  if (mark.empty()) return total;
  return at;
}

double Median(const std::vector<std::string>& args, const std::string& mark, int status, int runs) {
  std::vector<double> v;
  for (int i = 0; i < runs; ++i) {
    const double t = Run(args, mark, status);
    if (t < 0) return -1;
    v.push_back(t);
  }
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  std::string mirrorshot, djpeg = "/usr/bin/djpeg", media = VX_MEDIA_DIR, picture = "lake.jpg";
  std::vector<std::string> shapes;
  int runs = 11;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string k = argv[i], v = argv[i + 1];
    if (k == "--mirrorshot") {
      mirrorshot = v;
    } else if (k == "--djpeg") {
      djpeg = v;
    } else if (k == "--media") {
      media = v;
    } else if (k == "--runs") {
      runs = std::max(1, std::atoi(v.c_str()));
    } else if (k == "--shape") {
      shapes.push_back(v);
    } else if (k == "--picture") {
      picture = v;
    } else {
      mirrorshot.clear();
      break;
    }
  }
  if (mirrorshot.empty()) {
    std::fprintf(stderr,
                 "usage: startup_bench --mirrorshot PATH [--djpeg PATH] [--media DIR] [--runs N]"
                 " [--shape NAME.x]... [--picture NAME]\n");
    return 2;
  }
  if (access(djpeg.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "startup_bench: no djpeg at %s\n", djpeg.c_str());
    return 77;
  }
  if (shapes.empty()) shapes = {"oval.x", "sphere.x"};
  const std::string picturePath = media + "/" + picture;

  const double djpegStart = Median({djpeg, "-version"}, "", 0, runs);
  const double djpegTotal = Median({djpeg, "-outfile", "/dev/null", picturePath}, "", 0, runs);
  const double ourStart = Median({mirrorshot, "--no-such-option"}, "", 2, runs);
  if (djpegStart < 0 || djpegTotal < 0 || ourStart < 0) {
    std::fprintf(stderr, "startup_bench: a reference run failed\n");
    return 1;
  }
  const double decode = djpegTotal - djpegStart;
  std::printf(
      "picture: %s\ndjpeg_process_ms: %.2f\ndjpeg_start_ms: %.2f\ndjpeg_decode_ms: %.2f\n"
      "mirrorshot_start_ms: %.2f\n",
      picture.c_str(), djpegTotal, djpegStart, decode, ourStart);
  int status = 0;
  for (const std::string& shape : shapes) {
    const double first = Median(
        {mirrorshot, "--bench", "1", "--shape", media + "/" + shape, "--picture", picturePath},
        "ms_per_frame:", 0, runs);
    if (first < 0) {
      std::fprintf(stderr, "startup_bench: mirrorshot failed on %s\n", shape.c_str());
      status = 1;
      continue;
    }
    const double net = first - ourStart;
    std::printf("%s first_frame_ms: %.2f\n%s net_ms: %.2f\n%s ratio_to_decode: %.2f\n",
                shape.c_str(), first, shape.c_str(), net, shape.c_str(), net / decode);
  }
  return status;
}
