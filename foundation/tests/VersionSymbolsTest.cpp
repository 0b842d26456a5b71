#include "foundation/Version.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstring>
#include <string>

// The version symbols are looked up by name in the loaded library, as an outside tool would.
TEST(VersionSymbols, ExportedByTheSharedLibrary) {
    // Loaded by its versioned name: the library carries its SONAME.
    void* library = ::dlopen("libZarvoFoundation.so.1", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << ::dlerror();

    const auto* number = static_cast<const double*>(::dlsym(library, "ZarvoFoundationVersionNumber"));
    ASSERT_NE(number, nullptr) << ::dlerror();
    EXPECT_EQ(*number, 1.0);

    const auto* text = static_cast<const char*>(::dlsym(library, "ZarvoFoundationVersionString"));
    ASSERT_NE(text, nullptr) << ::dlerror();
    EXPECT_STREQ(text, "@(#)PROGRAM:ZarvoFoundation  PROJECT:ZarvoFoundation-1");

    Dl_info info{};
    ASSERT_NE(::dladdr(number, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libZarvoFoundation.so"), std::string::npos) << info.dli_fname;

    // The same values through the header, for programs that link the library.
    EXPECT_EQ(ZarvoFoundationVersionNumber, 1.0);
    EXPECT_EQ(std::strcmp(ZarvoFoundationVersionString, text), 0);

    // Code the library uses internally stays hidden: lumivex::Date::toQDateTime() const.
    EXPECT_EQ(::dlsym(library, "_ZNK7lumivex4Date11toQDateTimeEv"), nullptr);
    ::dlclose(library);
}
