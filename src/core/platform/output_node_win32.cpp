#include "platform/output_node.h"

#include "platform/windows_api.h"

#include <string_view>

#include "platform/run_error.h"
#include "platform/text.h"
#include "platform/wide_text.h"

namespace tulvex {

namespace {

// The name's last component, without the spaces and dots Windows drops at
// its end.
std::string LastComponent(const std::string& internal) {
    const std::size_t slash = internal.find_last_of("\\/:");
    std::string name = slash == std::string::npos ? internal : internal.substr(slash + 1);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    return LowerCase(name);
}

// Names that Windows takes for one of its devices in any folder. NUL and
// CON are written through as a redirect writes to them; the others (and
// those names with an extension, which older systems take for the device
// too) are no place for a page.
bool IsReservedDeviceName(const std::string& lowerName) {
    const std::string stem = lowerName.substr(0, lowerName.find('.'));
    static const char* const kNames[] = {"con",  "prn",  "aux",  "nul",  "com1",   "com2",    "com3",  "com4", "com5",
                                         "com6", "com7", "com8", "com9", "lpt1",   "lpt2",    "lpt3",  "lpt4", "lpt5",
                                         "lpt6", "lpt7", "lpt8", "lpt9", "conin$", "conout$", "clock$"};
    for (const char* name : kNames)
        if (stem == name) return true;
    return false;
}

class Win32PassThrough final : public PassThroughOutput {
public:
    explicit Win32PassThrough(HANDLE handle) : m_handle(handle) {}
    ~Win32PassThrough() override {
        if (m_handle != INVALID_HANDLE_VALUE) ::CloseHandle(m_handle);
    }

    void write(std::string_view bytes) override {
        while (!bytes.empty()) {
            const DWORD chunk = bytes.size() > 0x10000000 ? 0x10000000 : static_cast<DWORD>(bytes.size());
            DWORD written = 0;
            if (!::WriteFile(m_handle, bytes.data(), chunk, &written, nullptr)) RaiseError(err::DeviceIo);
            if (written == 0) RaiseError(err::DeviceIo);
            bytes.remove_prefix(written);
        }
    }

    void close() override {
        const HANDLE handle = m_handle;
        m_handle = INVALID_HANDLE_VALUE;
        if (handle != INVALID_HANDLE_VALUE && !::CloseHandle(handle)) RaiseError(err::DeviceIo);
    }

private:
    HANDLE m_handle;
};

}  // namespace

// Windows names no descriptor of a process by a path; CON (the console) and
// NUL are devices, handled as such.
std::optional<int> OwnDescriptorOf(const std::string&) { return std::nullopt; }

OutputNodeKind OutputNodeKindOf(const std::string& internal) {
    if (internal.empty()) return OutputNodeKind::Missing;
    const std::string name = LastComponent(internal);
    if (name == "nul" || name == "con") return OutputNodeKind::Device;
    if (IsReservedDeviceName(name)) return OutputNodeKind::Other;
    const DWORD attributes = ::GetFileAttributesW(Utf8ToWide(internal).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return OutputNodeKind::Missing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return OutputNodeKind::Folder;
    if (attributes & FILE_ATTRIBUTE_DEVICE) return OutputNodeKind::Other;
    return OutputNodeKind::File;
}

std::unique_ptr<PassThroughOutput> PassThroughOutput::Open(const std::string& internal, bool& noReader) {
    noReader = false;
    const std::string name = LastComponent(internal);
    // The device itself, whatever folder the name was given in.
    const wchar_t* device = name == "nul" ? L"\\\\.\\NUL" : name == "con" ? L"CONOUT$" : nullptr;
    if (!device) RaiseError(err::PathFileAccess);
    const HANDLE handle = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                        nullptr, OPEN_EXISTING, 0, nullptr);
    if (handle == INVALID_HANDLE_VALUE) RaiseError(err::DeviceIo);
    return std::make_unique<Win32PassThrough>(handle);
}

}  // namespace tulvex
