/* The floor for `brisko --use` on a small file: the same edit done by hand in C. Reads
 * the settings file, gives the four identity keys of [Settings] their new values, and
 * puts the result in place atomically: a temporary file in the same folder, written and
 * fsynced, renamed over the old one, then the folder fsynced.
 * Usage: use_floor FILE REALNAME POPACCOUNT RETURNADDRESS SAVEPASSWORDTEXT */
#define _GNU_SOURCE
#include <fcntl.h>
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

static const char *const kKeys[4] = {"RealName", "POPAccount", "ReturnAddress",
                                     "SavePasswordText"};

int main(int argc, char **argv) {
    if (argc != 6) return 2;
    const char *path = argv[1];
    const int in = open(path, O_RDONLY);
    struct stat st;
    if (in < 0 || fstat(in, &st) != 0) return 1;
    char *old = malloc((size_t)st.st_size + 1);
    if (read(in, old, (size_t)st.st_size) != st.st_size) return 1;
    close(in);
    old[st.st_size] = 0;

    size_t capacity = (size_t)st.st_size + 4096, length = 0;
    char *out = malloc(capacity);
    int inSettings = 0;
    for (char *line = old; *line;) {
        char *end = strchr(line, '\n');
        const size_t n = end ? (size_t)(end - line + 1) : strlen(line);
        if (line[0] == '[') inSettings = strncasecmp(line, "[Settings]", 10) == 0;
        int replaced = 0;
        for (int k = 0; inSettings && k < 4 && !replaced; ++k) {
            const size_t keyLength = strlen(kKeys[k]);
            if (strncasecmp(line, kKeys[k], keyLength) == 0 && line[keyLength] == '=') {
                length += (size_t)sprintf(out + length, "%s=%s\r\n", kKeys[k], argv[2 + k]);
                replaced = 1;
            }
        }
        if (!replaced) {
            memcpy(out + length, line, n);
            length += n;
        }
        line += n;
    }

    char temporary[4096];
    snprintf(temporary, sizeof temporary, "%s.XXXXXX", path);
    const int fd = mkstemp(temporary);
    if (fd < 0 || fchmod(fd, st.st_mode & 07777) != 0) return 1;
    if (write(fd, out, length) != (ssize_t)length || fsync(fd) != 0 || close(fd) != 0) return 1;
    if (rename(temporary, path) != 0) return 1;
    char folderPath[4096];
    snprintf(folderPath, sizeof folderPath, "%s", path);
    const int folder = open(dirname(folderPath), O_RDONLY | O_DIRECTORY);
    if (folder < 0 || fsync(folder) != 0) return 1;
    close(folder);
    return 0;
}
