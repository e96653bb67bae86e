// What the built programs carry for Windows: the application manifest, read
// as XML and as the system reads it before a program starts, and the
// version information Explorer shows.
#include <windows.h>

#include <msxml2.h>
#include <oleauto.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// One built program and what its resources should say. path is the file to open; fileName and
// description are the texts expected in its version information.
struct Program {
    const char* name;
    const wchar_t* path;
    const wchar_t* fileName;
    const wchar_t* description;
};

std::ostream& operator<<(std::ostream& out, const Program& program) {
    return out << program.name;
}

// UTF-8 to UTF-16. A length of -1 makes both calls count the terminating null, so the string is
// made one unit too long and then cut: "ab" gives size 3 and ends at 2.
std::wstring widened(const char* text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), size);
    wide.resize(static_cast<size_t>(size) - 1);
    return wide;
}

// The way back. Sizes are in bytes here: a lone ó gives 3, two bytes and the null, and ends at 2.
std::string narrowed(const std::wstring& text) {
    const int size =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string narrow(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, narrow.data(), size, nullptr, nullptr);
    narrow.resize(static_cast<size_t>(size) - 1);
    return narrow;
}

// The bytes of the program's manifest resource (resource 1 of type 24,
// RT_MANIFEST), empty when it carries none.
std::string manifestBytes(const wchar_t* path) {
    // Maps the file as data, so none of its code runs and a program for another processor can be
    // read as well.
    HMODULE image =
        LoadLibraryExW(path, nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (image == nullptr) {
        ADD_FAILURE() << "cannot load " << narrowed(path) << " as data: error " << GetLastError();
        return {};
    }
    std::string bytes;
    if (HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24))) {
        if (HGLOBAL loaded = LoadResource(image, found)) {
            // LockResource points into the mapped image, so the bytes are copied out before
            // FreeLibrary unmaps it.
            bytes.assign(static_cast<const char*>(LockResource(loaded)),
                         SizeofResource(image, found));
        }
    }
    FreeLibrary(image);
    return bytes;
}

// Parses the text with the system's XML parser: empty when it is well
// formed, else the parser's reason and place.
std::string xmlFault(const std::string& text) {
    // DOMDocument of MSXML 3, which every Windows and Wine carries.
    const CLSID domDocument = {
        0x2933BF90, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};
    IXMLDOMDocument* document = nullptr;
    // Needs COM on this thread; the suite's SetUpTestSuite starts it.
    if (FAILED(CoCreateInstance(domDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                reinterpret_cast<void**>(&document)))) {
        return "no XML parser in this system";
    }
    // The resource's declaration says UTF-8; the parser is given the
    // characters it stands for.
    std::string fault;
    std::string body = text;
    if (body.rfind("<?xml", 0) == 0) {
        body.erase(0, body.find("?>") + 2);
    }
    BSTR xml = SysAllocString(widened(body.c_str()).c_str());
    VARIANT_BOOL parsed = VARIANT_FALSE;
    // With async loading off, loadXML returns after the whole text is parsed, and its result can
    // be read at once.
    document->put_async(VARIANT_FALSE);
    document->loadXML(xml, &parsed);
    if (parsed != VARIANT_TRUE) {
        fault = "not well formed";
        IXMLDOMParseError* error = nullptr;
        if (SUCCEEDED(document->get_parseError(&error)) && error != nullptr) {
            // get_reason hands over a string the caller owns, hence the SysFreeString; without a
            // reason the fault stays at the bare "not well formed".
            BSTR reason = nullptr;
            long line = 0;
            error->get_reason(&reason);
            error->get_line(&line);
            if (reason != nullptr) {
                fault += ", line " + std::to_string(line + 1) + ": " + narrowed(reason);
                SysFreeString(reason);
            }
            error->Release();
        }
    }
    SysFreeString(xml);
    document->Release();
    return fault;
}

// The activation context Windows builds from the program's manifest when it
// starts the program.
class ProgramContext {
public:
    // lpSource names the program file itself, and the flag makes lpResourceName count: resource 1,
    // the one manifestBytes reads. The context is created but not activated, so the test process
    // keeps its own.
    explicit ProgramContext(const wchar_t* path) {
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = path;
        context.lpResourceName = MAKEINTRESOURCEW(1);
        handle_ = CreateActCtxW(&context);
        // CreateActCtxW reports failure as INVALID_HANDLE_VALUE, not null. The error code is kept
        // at once, before another call can replace it.
        error_ = handle_ == INVALID_HANDLE_VALUE ? GetLastError() : 0;
    }
    ~ProgramContext() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            ReleaseActCtx(handle_);
        }
    }
    // The destructor releases the handle, so a copy would release it twice.
    ProgramContext(const ProgramContext&) = delete;
    ProgramContext& operator=(const ProgramContext&) = delete;

    bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
    DWORD error() const { return error_; }

    // A setting of windowsSettings in namespace `space`; "(none)" when the
    // manifest gives none.
    std::string setting(const wchar_t* space, const wchar_t* name) const {
        // Room for 63 characters and the null. A longer value makes the query fail and reads as
        // "(none)" too.
        wchar_t value[64] = {};
        SIZE_T written = 0;
        if (!QueryActCtxSettingsW(0, handle_, space, name, value, std::size(value), &written)) {
            return "(none)";
        }
        return narrowed(value);
    }

    // Asks twice: the first call has no buffer and just reports the size needed, the second fills
    // one of that size. The result is empty on failure, so callers check its size before reading.
    std::vector<char> information(ULONG what) const {
        SIZE_T needed = 0;
        QueryActCtxW(0, handle_, nullptr, what, nullptr, 0, &needed);
        std::vector<char> buffer(needed);
        if (needed == 0 ||
            !QueryActCtxW(0, handle_, nullptr, what, buffer.data(), needed, &needed)) {
            buffer.clear();
        }
        return buffer;
    }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
    DWORD error_ = 0;
};

class ProgramResources : public testing::TestWithParam<Program> {
protected:
    static void SetUpTestSuite() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    static void TearDownTestSuite() { CoUninitialize(); }
};

TEST_P(ProgramResources, CarriesAWellFormedManifest) {
    const std::string manifest = manifestBytes(GetParam().path);
    ASSERT_FALSE(manifest.empty()) << "no manifest resource";
    // rfind with position 0 is a test for the beginning, since no later match is looked at. The
    // declaration is left open after the encoding, so more attributes may follow.
    EXPECT_EQ(manifest.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"", 0), 0u)
        << manifest.substr(0, 60);
    EXPECT_EQ(xmlFault(manifest), "");
}

TEST_P(ProgramResources, ManifestAsTheSystemReadsIt) {
    const ProgramContext context(GetParam().path);
    ASSERT_TRUE(context.valid()) << "the system refuses the manifest: error " << context.error();

    const wchar_t* const settings2005 = L"http://schemas.microsoft.com/SMI/2005/WindowsSettings";
    const wchar_t* const settings2016 = L"http://schemas.microsoft.com/SMI/2016/WindowsSettings";
    EXPECT_EQ(context.setting(settings2016, L"dpiAwareness"), "PerMonitorV2");
    // What a system before Windows 10's version 1607 reads instead.
    EXPECT_EQ(context.setting(settings2005, L"dpiAware"), "true/pm");
    EXPECT_EQ(context.setting(settings2016, L"longPathAware"), "true");

    const std::vector<char> runLevel = context.information(RunlevelInformationInActivationContext);
    ASSERT_GE(runLevel.size(), sizeof(ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION));
    ACTIVATION_CONTEXT_RUN_LEVEL_INFORMATION level;
    std::memcpy(&level, runLevel.data(), sizeof level);
    EXPECT_EQ(level.RunLevel, ACTCTX_RUN_LEVEL_AS_INVOKER);
    EXPECT_EQ(level.UiAccess, 0u);

    // Windows 10 and 11 share one identifier. Newer systems give each element
    // a further field (the highest version tested), so the elements are found
    // by the identifier and the type after it rather than by the struct of
    // the headers.
    const GUID windows10 = {
        0x8e0f7a12, 0xbfb3, 0x4fe8, {0xb9, 0xa5, 0x48, 0xfd, 0x50, 0xa1, 0x5a, 0x9a}};
    const std::vector<char> compatibility =
        context.information(CompatibilityInformationInActivationContext);
    ASSERT_GE(compatibility.size(), sizeof(DWORD));
    DWORD count = 0;
    std::memcpy(&count, compatibility.data(), sizeof count);
    bool declared = false;
    // The buffer begins with the count, so the scan starts at 4. Each try needs 20 bytes, 16 of
    // identifier and 4 of type: in a buffer of 24 just at = 4 fits. Moving on byte by byte makes
    // the size of an element irrelevant.
    for (size_t at = sizeof(DWORD); at + sizeof(GUID) + sizeof(DWORD) <= compatibility.size();
         ++at) {
        DWORD type = 0;
        std::memcpy(&type, compatibility.data() + at + sizeof(GUID), sizeof type);
        declared = declared ||
                   (std::memcmp(compatibility.data() + at, &windows10, sizeof windows10) == 0 &&
                    type == ACTCTX_COMPATIBILITY_ELEMENT_TYPE_OS);
    }
    EXPECT_TRUE(declared) << "Windows 10 is not among the " << count << " supported systems";
}

// The version information as Explorer's properties page reads it.
TEST_P(ProgramResources, VersionInformationReadsBack) {
    const Program& program = GetParam();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(program.path, &ignored);
    ASSERT_GT(size, 0u) << "no version information: error " << GetLastError();
    std::vector<char> info(size);
    ASSERT_TRUE(GetFileVersionInfoW(program.path, 0, size, info.data()));

    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
    ASSERT_GE(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
    // Each DWORD packs two 16-bit numbers, high word first: 0x00010002 and 0x00030000 read as
    // 1.2.3.0. The expected text ends in .0, so the fourth number must be 0.
    const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                                std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
                                std::to_string(LOWORD(fixed->dwFileVersionLS));
    EXPECT_EQ(numbers, VELUNOR_VERSION ".0");
    EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
    EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

    // Polish, in Unicode.
    ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
    // Four bytes are one pair of WORDs, language and code page, so exactly one translation is
    // declared.
    ASSERT_EQ(length, 4u);
    const auto* translation = static_cast<const WORD*>(value);
    EXPECT_EQ(translation[0], 0x0415);
    EXPECT_EQ(translation[1], 1200);

    // The key joins the pair checked above in hex: 0415 and 1200, which is 04B0. A missing string
    // comes back as "(none)", so the comparison fails with a readable value and the other strings
    // are still checked.
    const auto text = [&](const wchar_t* name) -> std::string {
        const std::wstring key = std::wstring(L"\\StringFileInfo\\041504B0\\") + name;
        void* found = nullptr;
        UINT chars = 0;
        if (!VerQueryValueW(info.data(), key.c_str(), &found, &chars) || found == nullptr) {
            return "(none)";
        }
        return narrowed(static_cast<const wchar_t*>(found));
    };
    EXPECT_EQ(text(L"ProductName"), "Velunor");
    EXPECT_EQ(text(L"ProductVersion"), VELUNOR_VERSION);
    EXPECT_EQ(text(L"FileVersion"), VELUNOR_VERSION);
    EXPECT_EQ(text(L"CompanyName"), "Korvitan");
    // narrowed returns UTF-8, so the expected literal has to be compiled as UTF-8 as well.
    EXPECT_EQ(text(L"LegalCopyright"),
              "© 2026 Korvitan. Licencja GNU GPL w wersji 3 lub późniejszej.");
    EXPECT_EQ(text(L"OriginalFilename"), narrowed(program.fileName));
    EXPECT_EQ(text(L"FileDescription"), narrowed(program.description));
}

// The empty L"" in front turns the path macro's narrow literal into a wide one by concatenation.
// The wizard is listed when the build defines its path.
const Program kPrograms[] = {
    {"converter", L"" VELUNOR_CONVERT_PROGRAM, L"velunor-convert.exe",
     L"Velunor – konwerter wyników FFTSES"},
#ifdef VELUNOR_WIZARD_PROGRAM
    {"wizard", L"" VELUNOR_WIZARD_PROGRAM, L"velunor.exe", L"Velunor – kreator FFTSES i EMTP-ATP"},
#endif
};

INSTANTIATE_TEST_SUITE_P(Programs, ProgramResources, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<Program>& info) {
                             // Becomes the test's suffix, so names must be unique and free of
                             // spaces and dashes.
                             return info.param.name;
                         });

} // namespace
