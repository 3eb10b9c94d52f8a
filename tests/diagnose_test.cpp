// The reference host's account of a refused initialisation (host/diagnose.h):
// the module itself only returns 0, the host says which operation or key is
// missing and what to do about it.
#include <gtest/gtest.h>

#include <string>

#include "diagnose.h"
#include "nxhost.h"

namespace nxtest {
namespace {

#ifdef _WIN32
const std::string kHint = "export it from the host with __declspec(dllexport) or pass the HMODULE that exports it";
#else
const std::string kHint = "link the host with -rdynamic or pass a handle that exports it";
#endif

class DiagnoseTest : public ::testing::Test {
protected:
    void SetUp() override { nxhost::Reset(); }
    void TearDown() override {
        nxhost::Shutdown();
        nxhost::Reset();
    }
};

TEST_F(DiagnoseTest, RefusalNamesWhatIsMissing) {
    struct Case {
        const char* what;
        const char* hostPath;                  // a library passed as the host handle; null: the host's own
        nxhost::DataLibraryOptions data;
        int32_t result;
        std::string reason;
    };
    nxhost::DataLibraryOptions full;
    nxhost::DataLibraryOptions noIsNxData;
    noIsNxData.publishIsNxData = false;
    nxhost::DataLibraryOptions noneOfThem;
    noneOfThem.publishRegNxDataType = noneOfThem.publishIsNxData = false;
    noneOfThem.publishNewNxDataArray = noneOfThem.publishDelNxDataArray = false;
    const std::string refused = "NxDll32W refused to initialise: ";
    const Case cases[] = {
        {"everything there", nullptr, full, 1, ""},
        // Exports every operation but DeleteKey, which the module never calls.
        {"a host without DeleteKey", NXIO_PARTIAL_HOST_PATH, full, 0, refused + "DeleteKey not found: " + kHint},
        // The module exports only NxDll32W: the first name looked up is missing.
        {"a handle with no operation", NXIO_MODULE_PATH, full, 0, refused + "GetRunErr not found: " + kHint},
        {"one library key missing", nullptr, noIsNxData, 0,
         refused + "the data-object library is not loaded: no \"IsNxData\" in the key table (key type -256)"},
        {"no library at all", nullptr, noneOfThem, 0,
         refused + "the data-object library is not loaded: no \"RegNxDataType\" in the key table (key type -256)"},
    };
    for (const Case& c : cases) {
        nxhost::Shutdown();
        nxhost::Reset(c.data);
        std::string error;
        ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
        void* handle = nullptr;
        if (c.hostPath != nullptr) {
            handle = nxhost::OpenLibrary(c.hostPath, &error);
            ASSERT_NE(nullptr, handle) << c.what << ": " << error;
        }
        ::testing::internal::CaptureStderr();  // the module's own message about the library
        EXPECT_EQ(c.result, nxhost::Initialise(handle)) << c.what;
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(c.reason, nxhost::RefusalReason()) << c.what;
        if (c.result == 0) {
            EXPECT_EQ(1, nxhost::Terminate()) << c.what;
        }
        nxhost::CloseLibrary(handle);
    }
}

TEST_F(DiagnoseTest, RefusalWithNothingMissingSaysOnlyThat) {
    // The host refuses the "io::file" constant: every operation and key is
    // there, so there is nothing to name. A later success clears the reason.
    nxhost::Refuse(NX_KIND_INTEGER_CONSTANT, u"io::file");
    std::string error;
    ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
    EXPECT_EQ(0, nxhost::Initialise());
    EXPECT_EQ("NxDll32W refused to initialise", nxhost::RefusalReason());
    EXPECT_EQ("", nxhost::DiagnoseRefusal(nxhost::OwnHandle()));
    nxhost::Shutdown();
    nxhost::Reset();
    ASSERT_TRUE(nxhost::Load(NXIO_MODULE_PATH, &error)) << error;
    EXPECT_EQ(1, nxhost::Initialise());
    EXPECT_EQ("", nxhost::RefusalReason());
}

}  // namespace
}  // namespace nxtest
