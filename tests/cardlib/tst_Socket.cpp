// The library reaching the cardsim program's adapter through its local socket, chosen by
// ZKAC9286_TRANSPORT, as people use it without hardware.

#include "AdapterSim.h"
#include "CardImage.h"
#include "SimServer.h"

#include "cardlib/ZKAC9286.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <unistd.h>
#include <vector>

namespace {

// The library takes its transport setting once per process: one socket for every test here.
const std::string &socketPath()
{
    static QTemporaryDir dir;
    static const std::string path = [] {
        const std::string p = dir.filePath("cardsim.sock").toStdString();
        setenv("ZKAC9286_TRANSPORT", ("sim:" + p).c_str(), 1);
        return p;
    }();
    return path;
}

} // namespace

TEST(SocketTransport, CardPathsThroughTheSimulatorProgram)
{
    QTemporaryDir dir;
    const std::string &socketPath = ::socketPath();

    // Nothing listening yet: no adapter.
    int32_t bytes = -1;
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_ADAPTER);

    cardsim::AdapterSim adapter;
    adapter.setFirmwareVersion(0x0105);
    auto card = std::make_shared<cardsim::CardImage>(0x73);
    adapter.insert(card);
    cardsim::SimServer server(adapter, socketPath);
    ASSERT_TRUE(server.listen());
    std::atomic<bool> stop{false};
    std::thread thread([&] { server.run(stop); });

    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_OK);
    EXPECT_EQ(bytes, 16384);
    int32_t version = 0;
    EXPECT_EQ(zkaFirmVerGet(&version), ZKA_OK);
    EXPECT_EQ(version, 0x0105);
    ASSERT_EQ(zkaCardFormat('S'), ZKA_OK);

    std::vector<uint8_t> image(65536);
    for (size_t i = 0; i < image.size(); ++i)
        image[i] = uint8_t(i * 31 + 7);
    const std::string in = dir.filePath("Touroku.dat").toStdString();
    const std::string out = dir.filePath("back.dat").toStdString();
    std::FILE *f = std::fopen(in.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(image.data(), 1, image.size(), f);
    std::fclose(f);
    ASSERT_EQ(zkaWriteTouroku(OWNER_TOUROKU, in.c_str()), ZKA_OK);
    ASSERT_EQ(zkaReadTouroku(OWNER_TOUROKU, out.c_str()), ZKA_OK);
    std::vector<uint8_t> back(70000);
    f = std::fopen(out.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    back.resize(std::fread(back.data(), 1, back.size(), f));
    std::fclose(f);
    EXPECT_EQ(back, image);

    server.attached = false;
    EXPECT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_ADAPTER);
    server.attached = true;

    stop = true;
    thread.join();
    EXPECT_EQ(adapter.violations(), 0u);
}

// The operator's attach typed into the simulator program counts from the moment it is typed: the
// library's next call finds the adapter, even when its request reaches the simulator together
// with the command.
TEST(SocketTransport, FirstCallAfterTheAdapterComesBackFindsIt)
{
    const std::string &socketPath = ::socketPath();
    cardsim::AdapterSim adapter;
    adapter.insert(std::make_shared<cardsim::CardImage>(0x73));
    cardsim::SimServer server(adapter, socketPath);
    ASSERT_TRUE(server.listen());
    int input[2];
    ASSERT_EQ(pipe(input), 0);
    std::atomic<bool> stop{false};
    std::thread thread([&] {
        server.run(stop, input[0], [&](const std::string &line) {
            server.attached = line == "attach";
            return true;
        });
    });
    int32_t bytes = 0;
    for (int round = 0; round < 20; ++round) {
        ASSERT_EQ(write(input[1], "detach\n", 7), 7);
        // The detach has taken effect once a call misses the adapter.
        for (int i = 0; i < 1000 && zkaCardStatus(&bytes) != ZKA_ERR_NO_ADAPTER; ++i) {
        }
        ASSERT_EQ(zkaCardStatus(&bytes), ZKA_ERR_NO_ADAPTER);
        ASSERT_EQ(write(input[1], "attach\n", 7), 7);
        EXPECT_EQ(zkaCardStatus(&bytes), ZKA_OK) << "round " << round;
    }
    stop = true;
    thread.join();
    close(input[0]);
    close(input[1]);
}
