/* Preloaded into a test's child process: counts its calls of the system functions that
 * write a file (pwrite, write, ftruncate, fsync, rename, renameat2, unlink) and kills the
 * process with SIGKILL just before call number KILL_AT_CALL, so that a test can cut a save
 * short at each of its steps in turn. With APPEND_AT_CALL instead, it appends
 * APPEND_TEXT to APPEND_FILE just before that call, as another program that takes no lock
 * would at that moment. NO_RENAMEAT2 makes renameat2 fail as a file system without it
 * would. Test code only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static long calls;

/* dlsym gives an object pointer; POSIX lets it be read as the function it names. */
#define NEXT(name) (*(__typeof__(&name)*)(void*)&(void* [1]){dlsym(RTLD_NEXT, #name)})

static long Setting(const char* name) {
    const char* at = getenv(name);
    return at ? atol(at) : 0;
}

/* Appends APPEND_TEXT, with "%d" in it made the number of the call. */
static void AppendAsAnotherProgram(const char* before) {
    const char* file = getenv("APPEND_FILE");
    const char* format = getenv("APPEND_TEXT");
    if (!file || !format)
        return;
    char text[256];
    const int length = snprintf(text, sizeof text, format, (int)calls);
    const int fd = open(file, O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0 || length <= 0)
        return;
    if (NEXT(write)(fd, text, (size_t)length) < 0)
        perror("append");
    close(fd);
    /* Says where it came, for the test to tell. */
    char said[64];
    const int n = snprintf(said, sizeof said, "appended before %s\n", before);
    if (n > 0)
        (void)!NEXT(write)(2, said, (size_t)n);
}

/* APPEND_AT_CALL: one call number, or several separated by commas. */
static int AppendsAt(long call) {
    const char* at = getenv("APPEND_AT_CALL");
    while (at && *at) {
        char* end = NULL;
        if (strtol(at, &end, 10) == call)
            return 1;
        at = *end == ',' ? end + 1 : NULL;
    }
    return 0;
}

static void Count(const char* call) {
    static long killAt = -1;
    if (killAt < 0)
        killAt = Setting("KILL_AT_CALL");
    ++calls;
    if (calls == killAt)
        kill(getpid(), SIGKILL);
    if (AppendsAt(calls))
        AppendAsAnotherProgram(call);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    Count("pwrite");
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    Count("pwrite64");
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    Count("write");
    return NEXT(write)(fd, buffer, count);
}

int ftruncate(int fd, off_t length) {
    Count("ftruncate");
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off_t length) {
    Count("ftruncate64");
    return NEXT(ftruncate64)(fd, length);
}

int fsync(int fd) {
    Count("fsync");
    return NEXT(fsync)(fd);
}

int rename(const char* from, const char* to) {
    Count("rename");
    return NEXT(rename)(from, to);
}

int unlink(const char* path) {
    Count("unlink");
    return NEXT(unlink)(path);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
    Count("renameat2");
    /* As on a file system that cannot swap or refuse to replace. */
    if (getenv("NO_RENAMEAT2")) {
        errno = EINVAL;
        return -1;
    }
    return NEXT(renameat2)(fromDir, from, toDir, to, flags);
}
