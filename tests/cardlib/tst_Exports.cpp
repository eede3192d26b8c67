// The library as the program sees it: loaded by absolute path, every export found by name.

#include "cardlib/ZKAC9286.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace {

size_t threadCount()
{
    size_t n = 0;
    for ([[maybe_unused]] const auto &task : std::filesystem::directory_iterator("/proc/self/task"))
        ++n;
    return n;
}

} // namespace

TEST(Exports, LoadedByAbsolutePathResolvesAllNineteen)
{
    const char *path = ZKAC9286_LIBRARY_PATH;
    ASSERT_EQ(path[0], '/');
    const size_t threadsBefore = threadCount();
    void *lib = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    const char *names[] = {"zkaFirmVerGet",        "zkaCardStatus",         "zkaReadKanri",     "zkaWriteKanri",
                           "zkaCardFormat",        "zkaReadMessage",        "zkaReadMessageNaiyou",
                           "zkaWriteMessage",      "zkaWriteMessageNaiyou", "zkaReadTouroku",   "zkaWriteTouroku",
                           "zkaReadMessageData",   "zkaMessageReplace",     "zkaReadBlockData", "zkaWriteBlockData",
                           "zkaReadSyukei",        "zkaGetStatus",          "zkaCancel",        "zkaReadProgVer"};
    static_assert(sizeof names / sizeof names[0] == 19);
    for (const char *name : names)
        EXPECT_NE(dlsym(lib, name), nullptr) << name;
    EXPECT_NE(dlsym(lib, "zkaSetMessagePump"), nullptr);
    // Nothing of the library's inside is visible.
    EXPECT_EQ(dlsym(lib, "_ZN7cardlib8transferEhjPh"), nullptr);

    // Outside an operation the status is idle and a cancel does nothing.
    auto getStatus = reinterpret_cast<ZkaGetStatusFn>(dlsym(lib, "zkaGetStatus"));
    auto cancel = reinterpret_cast<ZkaCancelFn>(dlsym(lib, "zkaCancel"));
    int32_t total = -1, done = -1;
    EXPECT_EQ(getStatus(&total, &done), ZKA_OK);
    EXPECT_EQ(total, 0);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(cancel(), ZKA_OK);

    // The default transport is the real adapter over libusb; ids that match no device find none.
    unsetenv("ZKAC9286_TRANSPORT");
    setenv("ZKAC9286_USB_VID", "0xFFFE", 1);
    setenv("ZKAC9286_USB_PID", "FFFD", 1);
    auto cardStatus = reinterpret_cast<ZkaCardStatusFn>(dlsym(lib, "zkaCardStatus"));
    auto firmVer = reinterpret_cast<ZkaFirmVerGetFn>(dlsym(lib, "zkaFirmVerGet"));
    int32_t bytes = -1, version = -1;
    EXPECT_EQ(cardStatus(&bytes), ZKA_ERR_NO_ADAPTER);
    EXPECT_EQ(bytes, 0);
    EXPECT_EQ(firmVer(&version), ZKA_ERR_NO_ADAPTER);
    EXPECT_EQ(version, 0);
    // libusb's own thread ends with the library: left running, it crashes once its code is unmapped.
    ASSERT_EQ(dlclose(lib), 0);
    EXPECT_EQ(threadCount(), threadsBefore);
}
