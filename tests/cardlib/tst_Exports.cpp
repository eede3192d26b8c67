// The library as the program sees it: loaded by absolute path, every export found by name.

#include "cardlib/ZKAC9286.h"

#include <dlfcn.h>

#include <gtest/gtest.h>

TEST(Exports, LoadedByAbsolutePathResolvesAllNineteen)
{
    const char *path = ZKAC9286_LIBRARY_PATH;
    ASSERT_EQ(path[0], '/');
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
    dlclose(lib);
}
