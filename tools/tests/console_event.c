/* Sends a console control event to a program once it is ready, as a person
 * at the console does with Ctrl-C or Ctrl-Break, for the interruption tests
 * of the Windows nxrun (tools/tests/interrupt.py).
 *
 * usage: console_event (c | break) READY_FILE PROGRAM [ARGUMENT...]
 *
 * Starts PROGRAM with the arguments on this console (it writes to this
 * program's standard output and error), waits until READY_FILE exists and is
 * not empty, sends the event and waits for the program to end. The exit
 * status is the program's; 120 when it was not ready or did not end within
 * 20 seconds (it is then ended), 121 when it could not be started, 122 when
 * the system cannot send the event.
 *
 * Ctrl-Break goes to the program's own process group. Ctrl-C cannot be sent
 * to a process group other than the whole console's (the system disables it
 * in a new group), so it goes to every process on the console; this program
 * handles it itself and goes on. */
#include <stdio.h>
#include <string.h>
#include <windows.h>

static BOOL WINAPI Ignore(DWORD event) {
    (void)event;
    return TRUE;
}

/* Appends one argument to a command line, quoted as the C run time parses it. */
static void Append(char* line, size_t room, const char* argument) {
    size_t at = strlen(line);
    if (at > 0 && at + 1 < room) line[at++] = ' ';
    if (at + 1 < room) line[at++] = '"';
    for (const char* c = argument; *c != '\0' && at + 2 < room; ++c) {
        if (*c == '"') line[at++] = '\\';
        line[at++] = *c;
    }
    if (at + 1 < room) line[at++] = '"';
    line[at] = '\0';
}

static int Ready(const char* path) {
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExA(path, GetFileExInfoStandard, &data) && (data.nFileSizeLow != 0 || data.nFileSizeHigh != 0);
}

int main(int argc, char** argv) {
    if (argc < 4 || (strcmp(argv[1], "c") != 0 && strcmp(argv[1], "break") != 0)) {
        fprintf(stderr, "usage: console_event (c | break) READY_FILE PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    int breakEvent = strcmp(argv[1], "break") == 0;
    static char line[8192];
    for (int i = 3; i < argc; ++i) Append(line, sizeof line, argv[i]);
    /* Run from a pipe (as the tests are), this program has no console that
     * takes events (Wine gives it one that refuses them): it makes a new one,
     * which the program inherits, and hands the program its own standard
     * handles (the pipes) explicitly. */
    HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE),
           error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    AllocConsole();
    SetConsoleCtrlHandler(Ignore, TRUE);

    STARTUPINFOA startup;
    PROCESS_INFORMATION process;
    memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = output;
    startup.hStdError = error;
    SetHandleInformation(input, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(output, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    SetHandleInformation(error, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    DWORD flags = breakEvent ? CREATE_NEW_PROCESS_GROUP : 0;
    if (!CreateProcessA(NULL, line, NULL, NULL, TRUE, flags, NULL, NULL, &startup, &process)) {
        fprintf(stderr, "console_event: cannot start %s (error %lu)\n", argv[3], (unsigned long)GetLastError());
        return 121;
    }
    int waited = 0;
    while (!Ready(argv[2]) && waited < 20000 && WaitForSingleObject(process.hProcess, 0) == WAIT_TIMEOUT) {
        Sleep(50);
        waited += 50;
    }
    if (!Ready(argv[2])) {
        fprintf(stderr, "console_event: %s did not become ready\n", argv[3]);
        TerminateProcess(process.hProcess, 120);
        return 120;
    }
    if (!GenerateConsoleCtrlEvent(breakEvent ? CTRL_BREAK_EVENT : CTRL_C_EVENT, breakEvent ? process.dwProcessId : 0)) {
        /* Wine 8 sends Ctrl-C only: the test is then skipped, not passed. */
        fprintf(stderr, "console_event: the system cannot send the event (GenerateConsoleCtrlEvent: error %lu)\n",
                (unsigned long)GetLastError());
        TerminateProcess(process.hProcess, 122);
        return 122;
    }
    if (WaitForSingleObject(process.hProcess, 20000) != WAIT_OBJECT_0) {
        fprintf(stderr, "console_event: %s did not end after the event\n", argv[3]);
        TerminateProcess(process.hProcess, 120);
        return 120;
    }
    DWORD status = 0;
    GetExitCodeProcess(process.hProcess, &status);
    return (int)status;
}
