/* A stand-in for the mail client as the Windows program it really is, for the tests that
 * start it through Wine (and, in the Windows build, directly).
 *
 * It writes what it was started with to the file named by STAND_IN_CLIENT_RECORD (a
 * Windows path): its command line as GetCommandLineA gives it, its argument, its working
 * folder, and the identity it reads with GetPrivateProfileStringA through its argument
 * (for a folder, the EUDORA.INI in it). Then it waits while the file named by
 * STAND_IN_CLIENT_WAIT_FILE exists, or until the one named by STAND_IN_CLIENT_STOP_FILE
 * appears (at most STAND_IN_CLIENT_RUN_MS, a minute when unset), and ends with the status
 * STAND_IN_CLIENT_EXIT_CODE (0 when unset). */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

static const char* Env(const char* name) {
    const char* value = getenv(name);
    return value ? value : "";
}

static void Identity(FILE* out, const char* settings) {
    static const char* const keys[] = {"RealName", "POPAccount", "ReturnAddress",
                                       "SavePasswordText"};
    for (int i = 0; i < 4; ++i) {
        char value[1024];
        GetPrivateProfileStringA("Settings", keys[i], "<absent>", value, sizeof value, settings);
        fprintf(out, "%s=%s\n", keys[i], value);
    }
}

int main(int argc, char* argv[]) {
    const char* record = Env("STAND_IN_CLIENT_RECORD");
    const char* argument = argc > 1 ? argv[1] : "";
    char settings[MAX_PATH * 2];
    snprintf(settings, sizeof settings, "%s%s", argument,
             *argument && argument[strlen(argument) - 1] == '\\' ? "EUDORA.INI" : "");
    char cwd[MAX_PATH * 2] = "";
    GetCurrentDirectoryA(sizeof cwd, cwd);

    if (*record) {
        /* Written whole, then renamed into place: a test never reads half a record. */
        char partial[MAX_PATH * 2];
        snprintf(partial, sizeof partial, "%s.partial", record);
        FILE* out = fopen(partial, "wb");
        if (out) {
            fprintf(out, "commandline=%s\n", GetCommandLineA());
            fprintf(out, "argc=%d\nargv1=%s\ncwd=%s\npid=%lu\n", argc, argument, cwd,
                    (unsigned long)GetCurrentProcessId());
            Identity(out, settings);
            fclose(out);
            MoveFileExA(partial, record, MOVEFILE_REPLACE_EXISTING);
        }
    }

    const char* waitFile = Env("STAND_IN_CLIENT_WAIT_FILE");
    const char* stopFile = Env("STAND_IN_CLIENT_STOP_FILE");
    const char* runMs = Env("STAND_IN_CLIENT_RUN_MS");
    const char* writeEvery = Env("STAND_IN_CLIENT_WRITE_EVERY_MS");
    const DWORD pause = *writeEvery ? (DWORD)atol(writeEvery) : 10;
    long calls = 0, failed = 0;
    long failedKeys[16];  /* the first ones whose call failed: their keys were never written */
    DWORD lastError = 0;
    const DWORD until = GetTickCount() + (DWORD)(*runMs ? atol(runMs) : 60000);
    while (((*waitFile && GetFileAttributesA(waitFile) != INVALID_FILE_ATTRIBUTES) ||
            (*stopFile && GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES)) &&
           (LONG)(until - GetTickCount()) > 0) {
        if (*writeEvery) {
            char key[32];
            snprintf(key, sizeof key, "Key%ld", ++calls);
            if (!WritePrivateProfileStringA("Settings", key, key + 3, settings)) {
                if (failed < 16)
                    failedKeys[failed] = calls;
                ++failed;
                lastError = GetLastError();
            }
        }
        Sleep(pause);
    }
    const char* tally = Env("STAND_IN_CLIENT_WRITE_TALLY");
    if (*tally) {
        FILE* out = fopen(tally, "wb");
        if (out) {
            fprintf(out, "calls=%ld failed=%ld error=%lu", calls, failed, (unsigned long)lastError);
            for (long i = 0; i < failed && i < 16; ++i) fprintf(out, " unwritten=%ld", failedKeys[i]);
            fprintf(out, "\n");
            fclose(out);
        }
    }
    return atoi(Env("STAND_IN_CLIENT_EXIT_CODE"));
}
