// Windows guard: an 8-byte instance record (`TInstanceSlot`) in a named section backed by the
// paging file. The section's name is the executable's path with every backslash removed, so each
// path has its own record, and the section lives exactly as long as a process holds it: when the
// last instance ends, for whatever reason, the count is gone with it.
//
// The read-test-update of the record is done under a named mutex beside the section, so two
// starts at the same instant cannot both be admitted; the wait is bounded, and an abandoned mutex
// (a start that died inside it) is taken over.
#include "platform/UCheckPrevious.h"

#include "core/base/Exception.h"
#include "platform/windows/WinText.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace qv::platform {

namespace {

struct TInstanceSlot {
    std::uint32_t AppWindow; // window handles fit in 32 bits and are shared across processes
    std::int32_t RunCount;
};
static_assert(sizeof(TInstanceSlot) == 8);

/// The unit-level state, kept until the process ends; the exit hook is its destructor.
struct TGuardState {
    HANDLE Mapping = nullptr;
    TInstanceSlot* View = nullptr;
    std::wstring Name;    // the wide-character section name
    std::string AnsiName; // the 8-bit section name, when the 8-bit interfaces are used
    bool Ansi = false;
    bool InstanceCounted = true;
    ~TGuardState() { ReleaseInstance(); }
};

TGuardState& State() {
    static TGuardState state;
    return state;
}

template <typename TText>
TText WithoutBackslashes(TText text) {
    std::erase(text, static_cast<typename TText::value_type>('\\'));
    return text;
}

std::wstring ModuleFileNameW() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::string ModuleFileNameA() {
    std::string buffer(MAX_PATH, '\0');
    const DWORD length =
        GetModuleFileNameA(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    buffer.resize(length < buffer.size() ? length : buffer.size());
    return buffer;
}

HANDLE CreateSection(const TGuardState& state) {
    return state.Ansi ? CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(TInstanceSlot), state.AnsiName.c_str())
                      : CreateFileMappingW(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0,
                                           sizeof(TInstanceSlot), state.Name.c_str());
}

HANDLE OpenSection(const TGuardState& state) {
    return state.Ansi ? OpenFileMappingA(FILE_MAP_ALL_ACCESS, FALSE, state.AnsiName.c_str())
                      : OpenFileMappingW(FILE_MAP_ALL_ACCESS, FALSE, state.Name.c_str());
}

TInstanceSlot* MapSlot(HANDLE section) {
    return static_cast<TInstanceSlot*>(
        MapViewOfFile(section, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(TInstanceSlot)));
}

/// Holds the named mutex that makes the test-and-count atomic across processes.
class TSlotLock {
public:
    explicit TSlotLock(const std::wstring& sectionName)
        : fMutex(CreateMutexW(nullptr, FALSE, (sectionName + L" instance lock").c_str())) {
        if (fMutex != nullptr) {
            const DWORD waited = WaitForSingleObject(fMutex, 5000);
            fOwned = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
        }
    }
    ~TSlotLock() {
        if (fOwned) {
            ReleaseMutex(fMutex);
        }
        if (fMutex != nullptr) {
            CloseHandle(fMutex);
        }
    }
    TSlotLock(const TSlotLock&) = delete;
    TSlotLock& operator=(const TSlotLock&) = delete;

private:
    HANDLE fMutex;
    bool fOwned = false;
};

void BringForward(std::uint32_t window) {
    const HWND handle = win::WindowOf(window);
    if (handle == nullptr || !IsWindow(handle)) {
        return;
    }
    if (IsIconic(handle)) {
        ShowWindow(handle, SW_RESTORE);
    }
    SetForegroundWindow(handle);
}

bool Check(TGuardState& state, TWindowHandle appWindow, int maxInstances) {
    const TSlotLock lock(state.Name);
    const HANDLE created = CreateSection(state);
    if (created == nullptr) {
        state.InstanceCounted = false;
        throw Exception(win::ErrorText(GetLastError()));
    }
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const auto window = static_cast<std::uint32_t>(appWindow);
    if (!existed) {
        state.Mapping = created;
        state.View = MapSlot(created);
        if (state.View == nullptr) {
            state.InstanceCounted = false;
            throw Exception(win::ErrorText(GetLastError()));
        }
        state.View->AppWindow = window;
        state.View->RunCount = 1;
        return false;
    }
    CloseHandle(created);
    state.Mapping = OpenSection(state);
    state.View = state.Mapping != nullptr ? MapSlot(state.Mapping) : nullptr;
    if (state.View == nullptr) {
        state.InstanceCounted = false;
        return true;
    }
    if (state.View->RunCount < maxInstances) {
        state.View->AppWindow = window;
        ++state.View->RunCount;
        return false;
    }
    state.InstanceCounted = false;
    BringForward(state.View->AppWindow);
    return true;
}

} // namespace

std::filesystem::path ExecutablePath() {
    return ModuleFileNameW();
}

bool CheckPreviousInstance(TWindowHandle appWindow, int maxInstances, const std::string& key) {
    TGuardState& state = State();
    state.Ansi = false;
    state.Name = WithoutBackslashes(key.empty() ? ModuleFileNameW() : win::Wide(key));
    return Check(state, appWindow, maxInstances);
}

bool CheckPreviousInstanceAnsi(TWindowHandle appWindow, int maxInstances, const std::string& key) {
    TGuardState& state = State();
    state.Ansi = true;
    // The 8-bit path as the system reports it: characters outside the code page come out as the
    // code page's substitutes, so such a path names a different section than the wide variant.
    state.AnsiName =
        WithoutBackslashes(key.empty() ? ModuleFileNameA() : win::Narrow(win::Wide(key), CP_ACP));
    state.Name = win::Wide(state.AnsiName, CP_ACP); // names the lock only
    return Check(state, appWindow, maxInstances);
}

void SetInstanceWindow(TWindowHandle appWindow) {
    TGuardState& state = State();
    if (state.View != nullptr && state.InstanceCounted) {
        state.View->AppWindow = static_cast<std::uint32_t>(appWindow);
    }
}

int ActivationHandle() noexcept {
    // A refused start restores and raises the running window itself.
    return -1;
}

bool TakeActivationRequests() noexcept {
    return false;
}

bool SendInstanceRequest(const std::string& /*request*/, const std::string& /*key*/) {
    // The system's own hotkeys reach the running instance here; starts carry no requests.
    return false;
}

std::vector<std::string> TakeInstanceRequests() {
    return {};
}

void ReleaseInstance() noexcept {
    TGuardState& state = State();
    if (state.InstanceCounted && (state.View != nullptr || state.Mapping != nullptr)) {
        const TSlotLock lock(state.Name);
        const HANDLE section = OpenSection(state);
        if (TInstanceSlot* slot = section != nullptr ? MapSlot(section) : nullptr) {
            --slot->RunCount;
            UnmapViewOfFile(slot);
        }
        if (section != nullptr) {
            CloseHandle(section);
        }
    }
    state.InstanceCounted = false;
    if (state.View != nullptr) {
        UnmapViewOfFile(state.View);
        state.View = nullptr;
    }
    if (state.Mapping != nullptr) {
        CloseHandle(state.Mapping);
        state.Mapping = nullptr;
    }
    state.Name.clear();
    state.AnsiName.clear();
}

} // namespace qv::platform
