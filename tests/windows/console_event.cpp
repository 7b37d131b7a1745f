// Hands a console control event to every running process of one program, the
// way the console host does it: a thread started in the process at
// kernelbase's CtrlRoutine, with the event as its argument, which calls the
// process's handlers (SetConsoleCtrlHandler) one after another. Wine cannot
// send the console window's closing, log-off or shut-down
// (GenerateConsoleCtrlEvent sends Ctrl+C alone there), so its tests send them
// with this.
//
// usage: travik_console_event PROGRAM.exe c|break|close|logoff|shutdown
// Prints how many processes it reached; status 1 when none.

#ifndef NOMINMAX
 #define NOMINMAX
#endif
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace
{
struct NamedEvent
{
    const char* name;
    DWORD event;
};

constexpr NamedEvent namedEvents[] = {
    { "c", CTRL_C_EVENT },
    { "break", CTRL_BREAK_EVENT },
    { "close", CTRL_CLOSE_EVENT },
    { "logoff", CTRL_LOGOFF_EVENT },
    { "shutdown", CTRL_SHUTDOWN_EVENT },
};

bool sendTo (DWORD processId, LPTHREAD_START_ROUTINE ctrlRoutine, DWORD event)
{
    const auto process = ::OpenProcess (PROCESS_CREATE_THREAD | PROCESS_QUERY_INFORMATION | PROCESS_VM_OPERATION
                                            | PROCESS_VM_WRITE | PROCESS_VM_READ,
                                        FALSE,
                                        processId);

    if (process == nullptr)
        return false;

    // kernelbase sits at the same address in every process of a session.
    const auto thread = ::CreateRemoteThread (process, nullptr, 0, ctrlRoutine, (LPVOID) (ULONG_PTR) event, 0, nullptr);
    ::CloseHandle (process);

    if (thread == nullptr)
        return false;

    ::CloseHandle (thread);
    return true;
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 3)
    {
        std::fprintf (stderr, "usage: %s PROGRAM.exe c|break|close|logoff|shutdown\n", argv[0]);
        return 2;
    }

    const NamedEvent* chosen = nullptr;

    for (const auto& named : namedEvents)
        if (std::strcmp (argv[2], named.name) == 0)
            chosen = &named;

    if (chosen == nullptr)
    {
        std::fprintf (stderr, "unknown event: %s\n", argv[2]);
        return 2;
    }

    const auto ctrlRoutine = reinterpret_cast<LPTHREAD_START_ROUTINE> (
        reinterpret_cast<void*> (::GetProcAddress (::GetModuleHandleW (L"kernelbase.dll"), "CtrlRoutine")));

    if (ctrlRoutine == nullptr)
    {
        std::fprintf (stderr, "kernelbase.dll has no CtrlRoutine\n");
        return 2;
    }

    const auto snapshot = ::CreateToolhelp32Snapshot (TH32CS_SNAPPROCESS, 0);

    if (snapshot == INVALID_HANDLE_VALUE)
    {
        std::fprintf (stderr, "cannot list the processes\n");
        return 2;
    }

    const std::string programName (argv[1]);
    const std::wstring program (programName.begin(), programName.end()); // an ASCII name
    PROCESSENTRY32W entry {};
    entry.dwSize = sizeof (entry);
    int reached = 0;

    for (auto more = ::Process32FirstW (snapshot, &entry); more; more = ::Process32NextW (snapshot, &entry))
        if (::_wcsicmp (entry.szExeFile, program.c_str()) == 0 && sendTo (entry.th32ProcessID, ctrlRoutine, chosen->event))
            ++reached;

    ::CloseHandle (snapshot);
    std::printf ("%s: sent to %d process(es)\n", chosen->name, reached);
    return reached > 0 ? 0 : 1;
}
