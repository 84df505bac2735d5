/* Preloaded into a test's child process: counts its calls of the system functions that
 * write a file (pwrite, write, ftruncate, fsync, rename, unlink) and kills the process
 * with SIGKILL just before call number KILL_AT_CALL, so that a test can cut a save short at
 * each of its steps in turn. Test code only. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/types.h>
#include <unistd.h>

static long calls;

static void Count(void) {
    static long killAt = -1;
    if (killAt < 0) {
        const char* at = getenv("KILL_AT_CALL");
        killAt = at ? atol(at) : 0;
    }
    if (++calls == killAt)
        kill(getpid(), SIGKILL);
}

/* dlsym gives an object pointer; POSIX lets it be read as the function it names. */
#define NEXT(name) (*(__typeof__(&name)*)(void*)&(void* [1]){dlsym(RTLD_NEXT, #name)})

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    Count();
    return NEXT(pwrite)(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off_t offset) {
    Count();
    return NEXT(pwrite64)(fd, buffer, count, offset);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    Count();
    return NEXT(write)(fd, buffer, count);
}

int ftruncate(int fd, off_t length) {
    Count();
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off_t length) {
    Count();
    return NEXT(ftruncate64)(fd, length);
}

int fsync(int fd) {
    Count();
    return NEXT(fsync)(fd);
}

int rename(const char* from, const char* to) {
    Count();
    return NEXT(rename)(from, to);
}

int unlink(const char* path) {
    Count();
    return NEXT(unlink)(path);
}
