// tandry-text.com: the command line's front door on Windows.
//
// tandry-text.exe is a GUI-subsystem program, so that the tray application
// opens no console window when it starts from the Start menu or at login.
// Such a program gets no console of its own, and cmd does not wait for it.
// This small console program sits next to it; cmd and PowerShell pick it for
// `tandry-text ...` because .COM comes before .EXE in PATHEXT. It starts
// tandry-text.exe with the same arguments on its own standard input, output
// and error (a console, a pipe or a file alike), waits for it and ends with
// its exit code.
//
// The program runs in a job object that ends it when this launcher ends
// (Ctrl+C in the console, the window closed): a command cancelled at the
// prompt does not go on in the background. The programs it starts itself may
// leave the job silently, so that it can put them into jobs of its own.

#include <windows.h>

#include <cwchar>
#include <string>

namespace {

// The text of the command line after the program's own name, as Windows
// splits it: a quoted name ends at the next quote, an unquoted one at the
// first space or tab.
const wchar_t* argumentsOf(const wchar_t* commandLine) {
    const wchar_t* p = commandLine;
    if (*p == L'"') {
        ++p;
        while (*p && *p != L'"')
            ++p;
        if (*p == L'"')
            ++p;
    } else {
        while (*p && *p != L' ' && *p != L'\t')
            ++p;
    }
    while (*p == L' ' || *p == L'\t')
        ++p;
    return p;
}

// The path of tandry-text.exe: this program's own path with .exe for .com.
std::wstring programPath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()));
        if (length == 0)
            return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const std::wstring::size_type dot = path.find_last_of(L'.');
    const std::wstring::size_type slash = path.find_last_of(L"\\/");
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return path + L".exe";
    return path.substr(0, dot) + L".exe";
}

void writeError(const wchar_t* message) {
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    if (!error || error == INVALID_HANDLE_VALUE)
        return;
    DWORD mode = 0;
    DWORD written = 0;
    if (GetConsoleMode(error, &mode)) {
        WriteConsoleW(error, message, DWORD(std::wcslen(message)), &written, nullptr);
        return;
    }
    char buffer[1024];
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, message, -1, buffer, sizeof buffer, nullptr, nullptr);
    if (bytes > 1)
        WriteFile(error, buffer, DWORD(bytes - 1), &written, nullptr);
}

// The standard handles, made inheritable so that the program receives them.
HANDLE inheritableStdHandle(DWORD which) {
    const HANDLE handle = GetStdHandle(which);
    if (handle && handle != INVALID_HANDLE_VALUE)
        SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    return handle;
}

} // namespace

int main() {
    const std::wstring program = programPath();
    if (program.empty() || GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) {
        writeError(L"tandry-text: tandry-text.exe is missing next to tandry-text.com\r\n");
        return 1;
    }
    std::wstring commandLine = L"\"" + program + L"\"";
    const wchar_t* arguments = argumentsOf(GetCommandLineW());
    if (*arguments) {
        commandLine += L' ';
        commandLine += arguments;
    }

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = inheritableStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = inheritableStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = inheritableStdHandle(STD_ERROR_HANDLE);

    const HANDLE job = CreateJobObjectW(nullptr, nullptr);
    if (job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags =
            JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE | JOB_OBJECT_LIMIT_SILENT_BREAKAWAY_OK;
        SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits);
    }

    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED, nullptr, nullptr,
                        &startup, &process)) {
        writeError(L"tandry-text: tandry-text.exe could not be started\r\n");
        return 1;
    }
    if (job)
        AssignProcessToJobObject(job, process.hProcess);
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD exitCode = 1;
    GetExitCodeProcess(process.hProcess, &exitCode);
    CloseHandle(process.hProcess);
    if (job)
        CloseHandle(job);
    return int(exitCode);
}
