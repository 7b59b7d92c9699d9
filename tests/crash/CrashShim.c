// Preloaded into the headless driver by the crash-safety tests: counts the file operations that change
// what is on the disk (writes, renames, syncs, truncations, removals) on files below one folder, and kills
// the process with SIGKILL just before a chosen one, as a phone kills an app without warning.
//
//   QUARLO_CRASH_ROOT   the folder whose files are counted (absolute)
//   QUARLO_CRASH_AT     the number of the operation that never happens: the process dies before it
//   QUARLO_CRASH_COUNT  a file that gets the number of operations counted when the process ends normally
//   QUARLO_CRASH_NOTE   a file that gets "<number> <operation> <path>" just before the kill
//
// The shim's own output goes through raw system calls, so that it never counts itself.

#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

static long long counted;
static long long killAt = -1;
static char root[4096];
static size_t rootLength;

__attribute__((constructor)) static void readSettings(void) {
    const char* folder = getenv("QUARLO_CRASH_ROOT");
    if (folder && folder[0] == '/' && strlen(folder) < sizeof root - 1) {
        strcpy(root, folder);
        rootLength = strlen(root);
        while (rootLength > 1 && root[rootLength - 1] == '/')
            root[--rootLength] = '\0';
    }
    const char* at = getenv("QUARLO_CRASH_AT");
    if (at && *at)
        killAt = atoll(at);
}

static void writeFile(const char* variable, const char* text) {
    const char* path = getenv(variable);
    if (!path)
        return;
    const int fd = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    syscall(SYS_write, fd, text, strlen(text));
    syscall(SYS_close, fd);
}

__attribute__((destructor)) static void writeCount(void) {
    char text[32];
    snprintf(text, sizeof text, "%lld\n", __atomic_load_n(&counted, __ATOMIC_SEQ_CST));
    writeFile("QUARLO_CRASH_COUNT", text);
}

static int isBelowRoot(const char* path) {
    return rootLength > 0 && path && strncmp(path, root, rootLength) == 0 &&
           (path[rootLength] == '/' || path[rootLength] == '\0');
}

// The path of a descriptor of a file or folder below the root; an empty text for any other descriptor
// (pipes, sockets, event descriptors, files elsewhere).
static int pathOf(int fd, char* path, size_t size) {
    struct stat info;
    if (rootLength == 0 || fstat(fd, &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return 0;
    char link[64];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t length = readlink(link, path, size - 1);
    if (length <= 0)
        return 0;
    path[length] = '\0';
    return isBelowRoot(path);
}

static void operation(const char* name, const char* path) {
    const long long number = __atomic_add_fetch(&counted, 1, __ATOMIC_SEQ_CST);
    if (number != killAt)
        return;
    char note[4200];
    snprintf(note, sizeof note, "%lld %s %s\n", number, name, path);
    writeFile("QUARLO_CRASH_NOTE", note);
    syscall(SYS_kill, getpid(), SIGKILL);
}

static void onDescriptor(const char* name, int fd) {
    char path[4096];
    if (pathOf(fd, path, sizeof path))
        operation(name, path);
}

static void onPaths(const char* name, const char* first, const char* second) {
    if (isBelowRoot(first))
        operation(name, first);
    else if (isBelowRoot(second))
        operation(name, second);
}

// The next definition of the function (the C library's), looked up once.
#define NEXT(name)                                             \
    ({                                                         \
        static __typeof__(&name) next;                         \
        if (!next)                                             \
            next = (__typeof__(&name))dlsym(RTLD_NEXT, #name); \
        next;                                                  \
    })

ssize_t write(int fd, const void* bytes, size_t count) {
    onDescriptor("write", fd);
    return NEXT(write)(fd, bytes, count);
}

ssize_t pwrite(int fd, const void* bytes, size_t count, off_t offset) {
    onDescriptor("pwrite", fd);
    return NEXT(pwrite)(fd, bytes, count, offset);
}

ssize_t pwrite64(int fd, const void* bytes, size_t count, off64_t offset) {
    onDescriptor("pwrite", fd);
    return NEXT(pwrite64)(fd, bytes, count, offset);
}

ssize_t writev(int fd, const struct iovec* parts, int count) {
    onDescriptor("writev", fd);
    return NEXT(writev)(fd, parts, count);
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset) {
    onDescriptor("pwritev", fd);
    return NEXT(pwritev)(fd, parts, count, offset);
}

int fsync(int fd) {
    onDescriptor("fsync", fd);
    return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
    onDescriptor("fdatasync", fd);
    return NEXT(fdatasync)(fd);
}

int ftruncate(int fd, off_t length) {
    onDescriptor("ftruncate", fd);
    return NEXT(ftruncate)(fd, length);
}

int ftruncate64(int fd, off64_t length) {
    onDescriptor("ftruncate", fd);
    return NEXT(ftruncate64)(fd, length);
}

int rename(const char* from, const char* to) {
    onPaths("rename", from, to);
    return NEXT(rename)(from, to);
}

int renameat(int fromFolder, const char* from, int toFolder, const char* to) {
    onPaths("rename", from, to);
    return NEXT(renameat)(fromFolder, from, toFolder, to);
}

int renameat2(int fromFolder, const char* from, int toFolder, const char* to, unsigned int flags) {
    onPaths("rename", from, to);
    return NEXT(renameat2)(fromFolder, from, toFolder, to, flags);
}

int unlink(const char* path) {
    onPaths("unlink", path, NULL);
    return NEXT(unlink)(path);
}

int unlinkat(int folder, const char* path, int flags) {
    onPaths("unlink", path, NULL);
    return NEXT(unlinkat)(folder, path, flags);
}
